#pragma once
// Physics layers and tags the cars use. The generated ground is layer 9; cars sit on layers that
// no ground mask contains, so their own probes and the tires' rays never see another car.
#include <engine/physics/Physics2D.h>

namespace car_layers {

inline constexpr int kGround = 9;
inline constexpr int kPlayerCar = 12;
inline constexpr int kOpponentCar = 13;

inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kEnemyTag = "Enemy";
inline constexpr const char* kBridgeTag = "Bridge";
inline constexpr const char* kLogBridgeTag = "LogBridge";

// A ground mask from the configuration; an unset (empty) mask falls back to the generated ground so
// a damaged configuration never leaves the car believing it flies forever. Logs the fallback once.
eng::LayerMask GroundMaskOr9(eng::LayerMask configured, const char* who);

}  // namespace car_layers
