/*
 * Lines up AI cars ahead of the player's car, and later re-aims or moves them as a group. Spawning
 * settles the catalog, the configuration and the controller kind once, then walks the grid slots:
 * a ray finds the ground, the factory builds the car, and looks, template values and per-index
 * settings go on in that order. The other two functions work on the returned list of base-class
 * pointers and cast back to the AI type where they need it.
 */
#include "race/opponents/OpponentSpawner.h"

#include <engine/Log.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/ContentOps.h"
#include "core/config/GameConfig.h"
#include "race/car/CarFactory.h"
#include "race/car/CarLayers.h"
#include "race/car/Tire.h"
#include "race/opponents/AutomatedCarController.h"
#include "race/opponents/FakeId.h"

namespace {

// Grid rays start 50 above the player's height and run 300 down, so ground is found from 50 above
// to 250 below the player's y.
constexpr float kRayHeight = 50.f;
constexpr float kRayLength = 300.f;

// Falls back to a stock entry both without a catalog and when the catalog holds nothing of this
// kind, so Init can be given four entries in either case.
const UnlockableContentScriptable& RandomEntry(ContentOps* ops, UnlockableContentType kind) {
    if (ops) {
        const auto& all = ops->GetUnlockableContentArray(kind);
        if (!all.empty()) return all[static_cast<std::size_t>(Random::Shared().Range(0, static_cast<int>(all.size())))];
    }
    eng::LogWarning("OpponentSpawner: no ", ToString(kind), " in the catalog; using the stock one");
    return car_factory::FallbackEntry(kind);
}

AutomatedCarController* CreateOfKind(OpponentKind kind, eng::Transform* parent, glm::vec2 at, float angle,
                                     ContentOps* ops, float depth) {
    switch (kind) {
        case OpponentKind::Tournament:
            return car_factory::Create<TournamentAutomatedCarController>(parent, at, angle, ops, depth);
        case OpponentKind::Newer:
            return car_factory::Create<NewAutomatedCarController>(parent, at, angle, ops, depth);
        case OpponentKind::Classic:
            break;
    }
    return car_factory::Create<AutomatedCarController>(parent, at, angle, ops, depth);
}

eng::Object* CreateStartLine(eng::Transform* parent, glm::vec2 at, float angle, float depth) {
    eng::Object* o = eng::Object::Create("StartLine", parent);
    o->transform().SetPosition({at.x, at.y, depth});
    o->transform().SetEulerAngles({0.f, 0.f, angle});
    auto mat = eng::Material::Create(eng::Color(0.95f, 0.95f, 0.95f, 1.f), false);
    o->AddComponent<eng::MeshRenderer>(eng::Mesh::Box({0.25f, 0.04f, 2.2f}), mat);
    return o;
}

}  // namespace

// The tournament flag wins: in a tournament the cohort value is not looked at.
OpponentKind ChooseOpponentKind(bool tournament, int cohortNewAI) {
    if (tournament) return OpponentKind::Tournament;
    return cohortNewAI != 0 ? OpponentKind::Newer : OpponentKind::Classic;
}

std::vector<CarController*> SpawnOpponents(const OpponentSpawnContext& ctx, std::vector<SpawnedOpponent>* details) {
    std::vector<CarController*> out;
    if (!ctx.player) {
        eng::LogWarning("OpponentSpawner: no player car; no opponents");
        return out;
    }
    ContentOps* ops = ctx.content;
    // A catalog given by the caller comes first. The application is only asked once it is
    // initialized, so spawning also works without one, with stock looks.
    if (!ops && ApplicationManager::isInitialized()) ops = ApplicationManager::datas().content();
    const GameConfig* cfg = ops ? &ops->config() : (ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr);
    const GameSettings defaults;
    // `g` may refer to `defaults`, so that local has to live as long as `g` is used.
    const GameSettings& g = cfg ? cfg->game : defaults;
    // Zero is a real count and spawns nothing; only a negative one defers to the configuration.
    const int count = ctx.count >= 0 ? ctx.count : g.opponentsCount;
    const glm::vec3 offset = g.opponentsOffset;
    const eng::LayerMask ground = car_layers::GroundMaskOr9(g.groundLayerMask, "OpponentSpawner");
    const OpponentKind kind = ChooseOpponentKind(ctx.tournament, g.cohortNewAI);
    const glm::vec2 base = ctx.player->position();

    // Slots count from 1 so that even the nearest is a full offset.x from the player: with
    // offset.x = 3 the cars stand 3, 6 and 9 away. A skipped slot still uses up its index, so the
    // settings of the opponents behind it do not shift.
    for (int d = 1; d <= count; ++d) {
        const glm::vec2 origin = base + glm::vec2(offset.x * static_cast<float>(d), kRayHeight);
        const eng::RaycastHit2D hit = eng::Physics2D::Raycast(origin, {0.f, -1.f}, kRayLength, ground);
        if (!hit) {
            eng::LogWarning("OpponentSpawner: no ground below x ", origin.x, "; opponent ", d - 1, " skipped");
            continue;
        }
        const float angle = eng::Mathf::SignedAngle({0.f, 1.f}, hit.normal);
        AutomatedCarController* car =
            CreateOfKind(kind, ctx.parent, hit.point + glm::vec2(0.f, 1.f), angle, ops, offset.z);
        // Random looks from the whole catalog; the physics are the player's car's (Init sees to it).
        car->Init(RandomEntry(ops, UnlockableContentType::CAR), RandomEntry(ops, UnlockableContentType::BODY),
                  RandomEntry(ops, UnlockableContentType::WHEEL), RandomEntry(ops, UnlockableContentType::FLAG));
        // The controller's template values, before its Start (the newer one works its top speed out there).
        opponent_templates::Apply(opponent_templates::Tuning(kind), *car);
        // Apply assigns the top speed outright, so anything set per opponent has to come after it.
        car->SetAISpecificSettings(ctx.player, ctx.arrival, d - 1);
        out.push_back(car);

        SpawnedOpponent parts;
        parts.car = car;
        if (ctx.labels) {
            parts.tag = FakeId::Create(ctx.labels, ops);
            parts.tag->Init(car);
        }
        // The line gets its own ray 1.5 to the right of the slot, where height and slope may
        // differ from those under the car. With no ground on layer 9 there, the opponent stays and
        // its startLine is null.
        const eng::RaycastHit2D line =
            eng::Physics2D::Raycast(origin + glm::vec2(1.5f, 0.f), {0.f, -1.f}, kRayLength, eng::Physics2D::MaskOf(9));
        if (line)
            parts.startLine = CreateStartLine(ctx.parent, line.point, eng::Mathf::SignedAngle({0.f, 1.f}, line.normal), offset.z);
        if (details) details->push_back(parts);
    }
    return out;
}

// The cast yields null for a null entry as well as for a car that is not an AI car, so both are
// passed over.
void RetargetOpponents(const std::vector<CarController*>& opponents, CarController* player, glm::vec2 arrival) {
    for (CarController* c : opponents)
        if (auto* ai = dynamic_cast<AutomatedCarController*>(c)) ai->SetPlayerCar(player, arrival);
}

bool MoveOpponentsTo(const std::vector<CarController*>& opponents, glm::vec2 point, float depth) {
    // The same ground search as the player's respawn: cars and triggers are not ground.
    const car_factory::GroundPose pose = car_factory::FindGroundBelow(point, kRayLength);
    // Decided before the first car is touched, which is why false means nothing moved. The one
    // pose serves the whole list, so all the cars land on the same spot.
    if (!pose.found) return false;
    const glm::vec2 at = pose.position;
    const float angle = pose.angle;
    for (CarController* c : opponents) {
        if (!c) continue;
        c->PlaceStopped(at, angle, depth);
        if (auto* ai = dynamic_cast<AutomatedCarController*>(c)) ai->ResetStranded();
    }
    eng::Physics2D::SyncTransforms();  // the bodies (and position()) follow at once
    return true;
}
