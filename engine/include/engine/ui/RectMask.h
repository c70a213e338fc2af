#pragma once
// Clips the drawing and the touches of everything under its object (itself included) to its
// rectangle. Nested masks intersect. A rotated mask clips to the screen-aligned box around it.
#include "engine/Component.h"

namespace eng {

class RectMask : public Component {};

}  // namespace eng
