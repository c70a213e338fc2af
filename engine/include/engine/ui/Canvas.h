#pragma once
// Root of an overlay UI drawn over the 3D scene in screen space. Its children (objects with a
// RectTransform) are drawn in hierarchy order, parents before children; canvases draw in increasing
// sortingOrder. The canvas maps its reference resolution onto the screen.
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "engine/Component.h"

namespace eng {

class Graphic;

enum class ScreenMatchMode {
    Expand,              // the whole reference area fits the screen (scale = min of the ratios)
    Shrink,              // the reference area covers the screen (max of the ratios)
    MatchWidthOrHeight,  // blend between width (0) and height (1) in log space
    ConstantPixelSize,   // one canvas unit = one pixel times scaleFactor
};

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1920.f, 1080.f};
    ScreenMatchMode matchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1.f;  // ConstantPixelSize only
    int sortingOrder = 0;

    // Pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    // Canvas size in canvas units (the screen divided by the scale factor).
    glm::vec2 size() const;
    glm::vec2 ScreenToCanvas(glm::vec2 screenPixels) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasUnits) const;

    // Graphics under a screen point that take raycasts (raycastTarget, every enclosing CanvasGroup
    // blocking raycasts, visible object), topmost first.
    std::vector<Graphic*> RaycastAll(glm::vec2 screenPixels) const;

    // Enabled canvases by increasing sortingOrder (ties: enable order).
    static std::vector<Canvas*> AllSorted();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
