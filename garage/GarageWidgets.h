#pragma once
// Small pieces the garage and the shop share: a coin price (the coin and its amount, centred as a
// pair), a car's picture drawn from its own proportions, and the free-coins reward.
#include <cstdint>

#include <glm/vec2.hpp>

#include <engine/render/Color.h>

struct UnlockableContentScriptable;
struct PaintDatas;
namespace eng {
class Object;
class Text;
}  // namespace eng

namespace garage_widgets {

struct CoinPrice {
    eng::Object* coin = nullptr;
    eng::Text* amount = nullptr;
};
// A coin and an amount centred in `parent` (a rectangle), `height` canvas units tall.
CoinPrice MakeCoinPrice(eng::Object* parent, float height, eng::Color textColor);
// Writes the amount and centres the pair again.
void SetPrice(const CoinPrice& price, std::int64_t amount);

// Replaces the children of `holder` with the car seen from the side: body, cabin and wheels in the
// car's own proportions, in the paint's colours.
void PaintCar(eng::Object* holder, const UnlockableContentScriptable& car, const PaintDatas& paint);

// The free-coins video's reward: the configured coins, on disk at once.
void PayFreeCoins();

}  // namespace garage_widgets
