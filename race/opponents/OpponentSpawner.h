#pragma once
// Puts the opponents of an IO-mode race on the start grid: side by side ahead of the player's car on
// the wider start zone, each with random catalog looks, its index's pace settings, a floating name
// tag and a start line under it.
//
// The level, once the player's car stands on the grid:
//   OpponentSpawnContext ctx;
//   ctx.parent = &transform();  ctx.labels = &m_fakeIdContainer->transform();  ctx.content = m_content;
//   ctx.player = vehicle.get();  ctx.arrival = {finishX(), 0};  ctx.tournament = levelType() == Tournament;
//   for (CarController* c : SpawnOpponents(ctx)) { cars.push_back(c); m_automatedCars.push_back(c); }
//   ApplyRanks();
// and after every respawn of the player's car: RetargetOpponents(m_automatedCars, vehicle.get(), arrival).
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "race/opponents/OpponentTemplates.h"

class AutomatedCarController;
class CarController;
class ContentOps;
class FakeId;
namespace eng {
class Object;
class Transform;
}  // namespace eng


struct OpponentSpawnContext {
    eng::Transform* parent = nullptr;   // the level: opponents and start lines are its children
    eng::Transform* labels = nullptr;   // the label container (gets a canvas if it has none); null: no tags
    ContentOps* content = nullptr;      // null: the running application's catalog
    CarController* player = nullptr;    // the grid starts here; null: nothing is spawned
    glm::vec2 arrival{0.f};             // the finish
    bool tournament = false;
    int count = -1;                     // < 0: the configuration's opponentsCount
};

struct SpawnedOpponent {
    AutomatedCarController* car = nullptr;
    FakeId* tag = nullptr;
    eng::Object* startLine = nullptr;
};

// The controller a race uses: tournament races the tournament one, otherwise the newer one when the
// cohort asks for it, else the classic one.
OpponentKind ChooseOpponentKind(bool tournament, int cohortNewAI);

// Spawns the opponents, nearest the player first (opponent index 0). An opponent whose grid slot has
// no ground below it is skipped (logged). `details`, when given, receives every spawned opponent's
// parts in the same order.
std::vector<CarController*> SpawnOpponents(const OpponentSpawnContext& context,
                                           std::vector<SpawnedOpponent>* details = nullptr);

// Hands a new player car (respawn) to every opponent; their pace settings stay.
void RetargetOpponents(const std::vector<CarController*>& opponents, CarController* player, glm::vec2 arrival);

// Checkpoint respawn in IO mode: every opponent goes 1 unit above the ground below `point`, at
// `depth`, turned to the ground, stopped. False when no ground was found (nothing moved).
bool MoveOpponentsTo(const std::vector<CarController*>& opponents, glm::vec2 point, float depth);
