#pragma once
// An anchored rectangle of the overlay UI, on an object under a Canvas object. Units are canvas
// units (the canvas's reference resolution), origin at the bottom-left, y up.
//
// The parent rectangle (the parent's RectTransform, or the whole canvas) gives the anchor box:
// from parent min + parent size * anchorMin to parent min + parent size * anchorMax. The rectangle is
// the anchor box grown by sizeDelta, and its pivot sits at the anchor box's point `pivot`, moved by
// anchoredPosition. The object's Transform scale and z rotation apply around the pivot (press
// bounces, spins); its position is not used.
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/Component.h"

namespace eng {

class Canvas;

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.f, 100.f};
    glm::vec2 anchoredPosition{0.f, 0.f};

    // Fills the parent: anchors 0..1, no size delta, no offset.
    void SetStretch();
    // Fixed size at an anchor point of the parent (anchorMin = anchorMax = anchor, pivot = anchor).
    void SetAnchored(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = {0.f, 0.f});

    // The rectangle relative to the pivot: x, y (bottom-left), width, height.
    glm::vec4 rect() const;
    glm::vec2 size() const { glm::vec4 r = rect(); return {r.z, r.w}; }

    // Canvas units of this rectangle's local space (pivot at 0,0) into canvas space.
    glm::mat3 CanvasMatrix() const;
    // The four corners in screen pixels (bottom-left, top-left, top-right, bottom-right).
    void GetScreenCorners(glm::vec2 out[4]) const;
    bool ContainsScreenPoint(glm::vec2 screenPixels) const;

    Canvas* canvas() const;  // nearest canvas above (or on) this object
    RectTransform* parentRect() const;

    // Given the parent's rect (x, y, w, h in its own local space) and matrix (into canvas space),
    // this rectangle's local rect and matrix.
    void Resolve(const glm::vec4& parentRect, const glm::mat3& parentMatrix, glm::vec4& outRect,
                 glm::mat3& outMatrix) const;
};

}  // namespace eng
