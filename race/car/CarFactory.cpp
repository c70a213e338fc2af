/*
 * Places the player's car on the ground and fits it out from the catalog. SpawnPlayerCar casts a
 * ray down for a starting pose, creates the controller there, then passes Init one entry each for
 * car, body, wheel and flag. A kind the catalog can't supply comes from a built-in stock entry, so
 * a car can be spawned with no catalog at all.
 */
#include "race/car/CarFactory.h"

#include <engine/Log.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "race/car/CarLayers.h"
#include "race/car/FlipModule.h"

namespace car_factory {

GroundPose FindGroundBelow(glm::vec2 origin, float distance) {
    GroundPose pose;
    pose.position = origin;
    for (const eng::RaycastHit2D& hit : eng::Physics2D::RaycastAll(origin, {0.f, -1.f}, distance)) {
        // Triggers and cars, known by layer or by tag, are passed over, so the ray can start
        // inside or above a car and still reach the ground.
        if (!hit.collider || hit.collider->isTrigger()) continue;
        const int layer = hit.layer;
        if (layer == car_layers::kPlayerCar || layer == car_layers::kOpponentCar) continue;
        if (hit.tag() == car_layers::kPlayerTag || hit.tag() == car_layers::kEnemyTag) continue;
        pose.found = true;
        // One unit straight up, whatever the slope: a hit at (10, 3) gives (10, 4). Level ground
        // gives angle 0.
        pose.position = hit.point + glm::vec2(0.f, 1.f);
        pose.angle = eng::Mathf::SignedAngle({0.f, 1.f}, hit.normal);
        return pose;
    }
    // On a miss, found keeps its default and the position is the origin, which SpawnPlayerCar uses
    // as it is.
    return pose;
}

const UnlockableContentScriptable& FallbackEntry(UnlockableContentType kind) {
    static const auto make = [](UnlockableContentType k) {
        UnlockableContentScriptable e;
        e.id = std::string("stock_") + ToString(k);
        e.name = e.id;
        e.contentType = k;
        e.index = 0;
        e.carDatas.listCarStats = {CarStats{}, CarStats{}};
        e.carModel.bodyOutline = {{-1.75f, -0.35f}, {1.8f, -0.35f}, {1.85f, 0.15f}, {1.2f, 0.3f},
                                  {0.55f, 0.95f}, {-1.1f, 0.95f}, {-1.7f, 0.4f}};
        e.carModel.collider = e.carModel.bodyOutline;
        e.carModel.cabinOutline = {{-0.95f, 0.45f}, {0.5f, 0.45f}, {0.42f, 0.82f}, {-0.98f, 0.82f}};
        return e;
    };
    // Static, because callers receive references that must outlive the call. The enum's value is
    // the index, so the order here has to follow the enum.
    static const UnlockableContentScriptable entries[] = {
        make(UnlockableContentType::BODY), make(UnlockableContentType::WHEEL), make(UnlockableContentType::FLAG),
        make(UnlockableContentType::FX), make(UnlockableContentType::CAR)};
    const int i = static_cast<int>(kind);
    // An out-of-range kind gets the BODY entry.
    return entries[i >= 0 && i < 5 ? i : 0];
}

CarController* SpawnPlayerCar(ContentOps* content, eng::Transform* parent, glm::vec2 at) {
    if (!content && ApplicationManager::isInitialized()) content = ApplicationManager::datas().content();
    const GroundPose pose = FindGroundBelow(at);
    CarController* car = Create<CarController>(parent, pose.position, pose.angle, content);
    auto entry = [&](UnlockableContentType kind) -> const UnlockableContentScriptable& {
        if (content && !content->GetUnlockableContentArray(kind).empty()) return content->GetCurrentUnlockableContent(kind);
        eng::LogWarning("PlayerCar: no ", ToString(kind), " in the catalog; using the stock one");
        return FallbackEntry(kind);
    };
    car->Init(entry(UnlockableContentType::CAR), entry(UnlockableContentType::BODY), entry(UnlockableContentType::WHEEL),
              entry(UnlockableContentType::FLAG));
    car->object().AddComponent<FlipModule>(car);
    return car;
}

}  // namespace car_factory
