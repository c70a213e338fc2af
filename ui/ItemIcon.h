#pragma once
// A menu picture of a catalog item drawn from its own look: a flag's cloth, a paint's colours on a
// car-shaped plate, a wheel's tire, rim and hub, a trail's colour run.
struct UnlockableContentScriptable;
namespace eng {
class Object;
}

namespace item_icon {
// Replaces the children of `holder` (a rectangle) with the picture of `entry`.
void Paint(eng::Object* holder, const UnlockableContentScriptable& entry);
}  // namespace item_icon
