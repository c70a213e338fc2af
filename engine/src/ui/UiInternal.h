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
};
void VisitCanvas(const Canvas& c, const std::function<void(const VisitInfo&)>& fn);

// Screen-pixel quads of a canvas, batched by texture in draw order.
void CollectCanvas(const Canvas& c, UiDrawList& out);

}  // namespace ui
}  // namespace eng
