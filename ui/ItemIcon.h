#pragma once
// A menu picture of a catalog item drawn from its own look: a paint on the car body it goes on, a
// wheel's tire with its lugs, rim, spokes and hub, a flag's cloth on its pole, a trail's colour and
// taper as a comet. Pictures are rasterised once per call into a small texture.
#include <memory>

struct UnlockableContentScriptable;
struct CarModelDatas;
namespace eng {
class Object;
class Texture;
}  // namespace eng

namespace item_icon {
// Replaces the children of `holder` (a rectangle) with the picture of `entry`.
void Paint(eng::Object* holder, const UnlockableContentScriptable& entry);
// The picture alone. `model` is the body a paint is shown on (the equipped car's when null).
std::shared_ptr<eng::Texture> Render(const UnlockableContentScriptable& entry, const CarModelDatas* model = nullptr);
}  // namespace item_icon
