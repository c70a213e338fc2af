#pragma once
// A text label of the overlay UI, laid out in its RectTransform.
#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Text : public Graphic {
public:
    std::string text;
    std::shared_ptr<Font> font;  // none = Font::Default()
    float fontSize = 36.f;       // canvas units per em
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1.f;

    Text() { raycastTarget = false; }
    // Size the text needs at the current scale, in canvas units (no wrapping).
    glm::vec2 PreferredSize() const;

    void Populate(UiDrawList& out, const glm::vec4& rect, float pixelsPerUnit, float alpha) override;
    bool pixelSnap() const override { return true; }
};

}  // namespace eng
