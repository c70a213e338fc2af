#pragma once
// Contact feedback in a race: the pieces a car can hit (rocks, boulders, logs, planks) sound and
// raise dust when a car strikes them, and a car's body sounds a crash when it hits the ground (a
// roll, a nose-dive). Attached by the level once its track and cars exist.
#include <string>
#include <string_view>

#include "core/catalog/Enviro.h"

namespace eng {
class Object;
}
class CarController;

namespace contact_effects {

// The impact sound of a piece by its object name ("Rock Impact", "Wood Impact"); empty: none.
std::string_view ImpactSoundFor(std::string_view pieceName);
// Sound and dust on every piece below `trackRoot` that has an impact sound and a body; returns how
// many were fitted. Pieces already fitted are left alone.
int AttachToPieces(eng::Object& trackRoot, const ParticleDatas& dust);
// "Car Crash" when the car's body (not a wheel) hits the ground tagged `groundTag` on layer 9.
void AttachToCar(CarController& car, const std::string& groundTag);

}  // namespace contact_effects
