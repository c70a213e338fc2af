#pragma once
// Text drawn in the 3D scene (floating captions): centred on its object, `size` world units per
// em, optionally always facing the camera. Drawn with the transparent geometry.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Font.h"

namespace eng {

class TextRenderer : public Component {
public:
    std::string text;
    std::shared_ptr<Font> font;  // none = Font::Default()
    float size = 1.f;            // world units per line height
    int pixelSize = 64;          // rasterisation size
    Color color = Colors::White;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool billboard = true;
    int sortingOrder = 0;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
