#pragma once
// Internal: walks a canvas's hierarchy in draw order.
#include <functional>

#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Graphic.h"

namespace eng {
class Canvas;
namespace ui {

// Every visible graphic in draw order with its rect (local), matrix (into canvas units) and alpha.
// `raycastable` tells whether the enclosing groups let touches through to it.
struct VisitInfo {
    Graphic* graphic;
    glm::vec4 rect;
    glm::mat3 matrix;
    float alpha;
    bool raycastable;
    bool clipped;     // under a RectMask: only the part inside `clip` shows and takes touches
    glm::vec4 clip;   // canvas units: x0, y0, x1, y1
};
void VisitCanvas(const Canvas& c, const std::function<void(const VisitInfo&)>& fn);

// Screen-pixel quads of a canvas, batched by texture in draw order.
void CollectCanvas(const Canvas& c, UiDrawList& out);

// Appends the part of quad `q` (screen pixels, a parallelogram) inside the box x0, y0, x1, y1 as
// quads with interpolated texture coordinates (a clipped quad can become up to three quads).
void ClipQuad(const UiQuad& q, const glm::vec4& box, const std::shared_ptr<Texture>& tex, UiDrawList& out);

}  // namespace ui
}  // namespace eng
