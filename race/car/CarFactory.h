#pragma once
// Builds cars the way the level spawns them: the car's object tree (what the car template holds) with
// its controller, placed on the ground found below a point.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Object.h>

#include "race/car/CarController.h"

class ContentOps;
class FlipModule;

namespace car_factory {

struct GroundPose {
    bool found = false;
    glm::vec2 position{0.f};  // 1 unit above the ground hit (or the point itself when none)
    float angle = 0.f;        // degrees, the car's up along the ground normal
};

// The ground below `origin` for a spawn: the nearest hit of a downward ray over every layer that is
// neither a trigger (checkpoints, gems, the finish) nor a car (a car about to be replaced, an
// opponent). Without a hit the point itself, unturned.
GroundPose FindGroundBelow(glm::vec2 origin, float distance = 300.f);

// A car of controller type T (CarController or a computer driver deriving from it) at a pose, not yet
// initialised: call Init on it.
template <class T = CarController>
T* Create(eng::Transform* parent, glm::vec2 position, float angleDegrees, ContentOps* content, float depth = 0.f) {
    eng::Object* o = eng::Object::Create(T::kObjectName, parent);
    o->transform().SetPosition({position.x, position.y, depth});
    o->transform().SetEulerAngles({0.f, 0.f, angleDegrees});
    T* car = o->AddComponent<T>();
    car->SetContent(content);
    return car;
}

// The player's car as the level spawns it: ground search below `at`, the equipped car, paint, wheel
// and flag, the flip module. `content` null means the running application's catalog.
CarController* SpawnPlayerCar(ContentOps* content, eng::Transform* parent, glm::vec2 at);

// Registers the car's components with the object templates, so a car template in JSON reads
//   {"components": [{"type": "CarController"}, {"type": "FlipModule", "bonusDuration": 1.5}]}
// ("CarController" builds the whole rig; "FlipModule" and "MeshDeformer" take their tuning fields).
// Safe to call more than once.
void RegisterTemplates();

// Entries used when a catalog is missing (logged by the caller): the stock looks.
const UnlockableContentScriptable& FallbackEntry(UnlockableContentType kind);

}  // namespace car_factory
