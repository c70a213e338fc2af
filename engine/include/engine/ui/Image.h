#pragma once
// A rectangle of the overlay UI: plain colour or a texture, stretched, nine-sliced (corners kept at
// their size) or filled to a fraction (progress bars).
#include <memory>

#include "engine/ui/Graphic.h"

namespace eng {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
public:
    std::shared_ptr<Texture> sprite;  // none = plain colour
    glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;      // 0: fills from the left (bottom); 1: from the right (top)
    float fillAmount = 1.f;  // 0..1, Filled only
    // Sliced: border widths in texels (left, bottom, right, top), drawn at borderScale canvas units
    // per texel.
    glm::vec4 border{0.f};
    float borderScale = 1.f;
    bool preserveAspect = false;

    // A plain rounded rectangle: a generated white rounded texture, nine-sliced.
    void SetRounded(float radiusCanvasUnits);
    void SetNativeSize();  // RectTransform size from the texture's pixels

    void Populate(UiDrawList& out, const glm::vec4& rect, float pixelsPerUnit, float alpha) override;
};

// A texture drawn through a free texture rectangle (scrolling patterns, glow overlays, video
// frames). uvRect may leave 0..1: the texture repeats when its wrap mode does.
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;  // none = plain colour
    glm::vec4 uvRect{0.f, 0.f, 1.f, 1.f};

    void Populate(UiDrawList& out, const glm::vec4& rect, float pixelsPerUnit, float alpha) override;
};

}  // namespace eng
