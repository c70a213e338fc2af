// The race against opponents as a new player sees it: the grid, the ranks and the crown, the finish
// taken by an opponent, the checkpoint respawn moving everyone back.
#include <algorithm>

#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

#include "race/RaceFixture.h"
#include "race/car/CarLayers.h"
#include "race/camera/Podium.h"
#include "race/opponents/AutomatedCarController.h"
#include "race/opponents/FakeId.h"
#include "race/opponents/OpponentSpawner.h"
#include "track/pickups/Checkpoint.h"
#include "track/terrain/EnviroSpawner.h"

namespace {

class IORace : public race_test::RaceWorld {
protected:
    IORace() { config.game.cohortFakeMulti = 1; }
    // Writes the opponent count before loading, since the level is built from it, then runs three
    // frames so that the cars have spawned. The result is owned by gm and may be null; a later
    // Build replaces that level, so pointers into the earlier one must not be kept.
    Level* Build(int opponents, int index = 0) {
        config.game.opponentsCount = opponents;
        gm->LoadLevel(index);
        Frames(3);
        return gm->currentLevel.get();
    }
    static std::vector<CarController*> Opponents(const Level& level) {
        std::vector<CarController*> out;
        for (CarController* c : level.cars)
            if (c != level.vehicle.get()) out.push_back(c);
        return out;
    }
    // A missing car or a car without a crown object counts as not crowned, so callers needn't
    // check first.
    static bool Crowned(CarController* c) { return c && c->crown() && c->crown()->activeSelf(); }
    // Every tag in the level's label canvas, by the car it follows.
    static FakeId* TagOf(const Level& level, CarController* car) {
        // The match is by pointer, so a tag that still follows a replaced car isn't taken for the
        // new car's. Null means that no tag follows this car.
        for (FakeId* t : level.labelCanvas()->GetComponentsInChildren<FakeId>(true))
            if (t->target() == car) return t;
        return nullptr;
    }
    // Height works in the spawner's own units, so the world x is shifted and scaled back first:
    // with an offset of 10 and a scale of 2, x = 14 asks for Height(2).
    float GroundAt(const Level& level, float x) const {
        const EnviroSpawner& sp = *level.track().spawner;
        return sp.Height((x - sp.m_xOffset) / sp.m_xScale);
    }
};

TEST_F(IORace, TheConfiguredOpponentsStandSideBySideOnTheStartZone) {
    // Both counts run in one fixture, so the second round also shows that a rebuild takes its own
    // count and leaves no cars of the first level in the lists.
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        Level* level = Build(count);
        ASSERT_TRUE(level && level->carsSpawned());
        ASSERT_TRUE(level->IOActive());
        // The cars list holds the player as well, hence one more than the opponents.
        ASSERT_EQ(level->cars.size(), static_cast<std::size_t>(count + 1));
        ASSERT_EQ(level->automatedCars().size(), static_cast<std::size_t>(count));
        const float px = level->vehicle->position().x;
        const float step = config.game.opponentsOffset.x;
        std::vector<CarController*> opp = level->automatedCars();
        for (int d = 0; d < count; ++d) {
            CarController* c = opp[static_cast<std::size_t>(d)];
            EXPECT_TRUE(c->IsOpponent());
            // Slot d stands d + 1 steps from the player: with a step of 3, three opponents would
            // stand 3, 6 and 9 units away.
            EXPECT_NEAR(c->position().x, px + step * static_cast<float>(d + 1), 1.f) << "grid slot " << d;
            EXPECT_NEAR(c->transform().position().z, config.game.opponentsOffset.z, 0.01f);
            // Still on the start zone: the race starts left of the track's first point.
            EXPECT_LT(c->position().x, level->track().spawner->m_xOffset);
            ASSERT_TRUE(TagOf(*level, c)) << "every opponent carries a name tag";
            EXPECT_FALSE(TagOf(*level, c)->nickname().empty());
            // A higher slot is farther ahead. With three opponents, slots 0, 1 and 2 rank 3, 2 and
            // 1, which leaves rank 4 to the player.
            EXPECT_EQ(TagOf(*level, c)->m_rank, count - d) << "the farthest ahead leads";
        }
        ASSERT_TRUE(TagOf(*level, level->vehicle.get())) << "the player's car has its tag too";
        EXPECT_EQ(TagOf(*level, level->vehicle.get())->m_rank, count + 1) << "the player starts last";
        // The opponents drive in a lane of their own.
        EXPECT_TRUE(eng::Physics2D::GetIgnoreLayerCollision(car_layers::kPlayerCar, car_layers::kOpponentCar));
        EXPECT_TRUE(eng::Physics2D::GetIgnoreLayerCollision(car_layers::kOpponentCar, car_layers::kOpponentCar));
        // Ignoring other cars must not reach the ground layer, or the cars would fall through the
        // track.
        EXPECT_FALSE(eng::Physics2D::GetIgnoreLayerCollision(car_layers::kPlayerCar, car_layers::kGround));
        EXPECT_FALSE(eng::Physics2D::GetIgnoreLayerCollision(car_layers::kOpponentCar, car_layers::kGround));
    }
    EXPECT_EQ(LiveLevels(), 1);
}

TEST_F(IORace, RanksAndTheCrownFollowThePlaces) {
    Level* level = Build(2);
    ASSERT_TRUE(level && level->carsSpawned());
    CarController* player = level->vehicle.get();
    std::vector<CarController*> opp = level->automatedCars();
    ASSERT_EQ(opp.size(), 2u);
    EXPECT_EQ(TagOf(*level, player)->m_rank, 3);
    EXPECT_EQ(TagOf(*level, opp[0])->m_rank, 2);
    EXPECT_EQ(TagOf(*level, opp[1])->m_rank, 1);
    EXPECT_TRUE(Crowned(opp[1]));
    EXPECT_FALSE(Crowned(opp[0]));
    EXPECT_FALSE(Crowned(player));

    // The player jumps ahead of everyone: first, crowned; the former leader loses the crown.
    const float x = opp[1]->position().x + 15.f;
    // The target is 15 units past the leader and 20 above the ground, far enough ahead that one
    // frame of driving can't change the order.
    player->rigidBody->SetPosition({x, GroundAt(*level, x) + 20.f});
    Frames(1);
    // The list is ordered from last place to first, so the leader is at the back. One frame is
    // enough to sort it again after the jump.
    EXPECT_EQ(level->cars.back(), player);
    EXPECT_EQ(TagOf(*level, player)->m_rank, 1);
    // The others keep their order and each drop one place: opp[1] goes from 1 to 2 and opp[0] from
    // 2 to 3.
    EXPECT_EQ(TagOf(*level, opp[1])->m_rank, 2);
    EXPECT_EQ(TagOf(*level, opp[0])->m_rank, 3);
    EXPECT_TRUE(Crowned(player));
    EXPECT_FALSE(Crowned(opp[1]));
}

TEST_F(IORace, AnOpponentAtTheFinishFirstFailsTheRace) {
    Level* level = Build(1);
    ASSERT_TRUE(level && level->carsSpawned());
    gm->StartLevel();
    Frames(30);
    ASSERT_TRUE(ends.empty()) << "nobody is near the finish yet";
    const float fx = level->finishX();
    // Drops the opponent just above the finish, in the opponents' own lane by its z. The player
    // stays far behind, so the first result can only come from the opponent.
    ASSERT_TRUE(MoveOpponentsTo(level->automatedCars(), {fx, GroundAt(*level, fx) + 10.f}, config.game.opponentsOffset.z));
    // Waits for the first result but no longer than 120 frames, so a finish that never triggers
    // fails the next check and doesn't hang.
    for (int i = 0; i < 120 && ends.empty(); ++i) Frames(1);
    // Comparing the whole list checks two things at once: the race ended exactly once, and it was
    // lost.
    EXPECT_EQ(ends, std::vector<bool>{false}) << "the opponent took the finish";
    EXPECT_TRUE(level->lostToOpponent());
    EXPECT_EQ(datas.totalLevelDoneCount(), 0);
    // The player reaching it afterwards changes nothing.
    level->OnLevelWon();
    // A second entry here would mean that a late win had been reported on top of the loss.
    EXPECT_EQ(ends, std::vector<bool>{false});
}

TEST_F(IORace, TheCheckpointRespawnBringsTheOpponentsBackAndRetargetsThem) {
    Level* level = Build(2);
    ASSERT_TRUE(level && level->carsSpawned());
    ASSERT_FALSE(level->checkpointList().empty());
    Checkpoint* cp = level->checkpointList().front().get();
    // Raises the trigger event by hand, so the checkpoint is reached without driving there. This
    // has to come before the respawn, which uses the checkpoint.
    Checkpoint::OnCheckpointTrigger.Raise(cp);
    gm->StartLevel();
    level->SpawnVehicleAtCheckpoint();
    // Read only after the respawn, because the respawn replaces the player's car and an earlier
    // pointer would be stale.
    CarController* fresh = level->vehicle.get();
    ASSERT_TRUE(fresh);
    const float cx = cp->transform().position().x;
    // The player and two opponents: the old car must already be out of the list, even though its
    // object is given two more frames to disappear.
    ASSERT_EQ(level->cars.size(), 3u);
    for (CarController* c : level->automatedCars()) {
        EXPECT_NEAR(c->position().x, cx, 1.5f);
        auto* ai = dynamic_cast<AutomatedCarController*>(c);
        ASSERT_TRUE(ai);
        EXPECT_EQ(ai->playerCar(), fresh) << "the opponents pace themselves on the new car";
    }
    Frames(2);
    EXPECT_EQ(eng::Object::FindObjectsOfType<CarController>().size(), 3u) << "the old car is gone";
    EXPECT_TRUE(TagOf(*level, fresh));
}

TEST_F(IORace, ATournamentRaceHasItsPodiumAndTournamentOpponents) {
    config.game.cohortFakeMulti = 0;  // a tournament is a race against opponents anyway
    config.game.opponentsCount = 2;
    ASSERT_FALSE(assets.listNationInfos.empty());
    // This overload takes the level and its type directly in place of a list index. The tournament
    // type alone must switch the opponents on, with the cohort setting at 0.
    gm->LoadLevel(LevelTemplate{assets.listNationInfos.front().level, Level::LevelType::Tournament},
                  GameManager::kTournamentLevelIndex);
    Frames(3);
    Level* level = gm->currentLevel.get();
    ASSERT_TRUE(level && level->carsSpawned());
    EXPECT_TRUE(level->IOActive());
    EXPECT_TRUE(GameManager::isInTournament());
    ASSERT_EQ(level->automatedCars().size(), 2u);
    for (CarController* c : level->automatedCars())
        EXPECT_TRUE(dynamic_cast<TournamentAutomatedCarController*>(c)) << "tournament pace";
    ASSERT_TRUE(level->podium);
    // The podium has to stand clear of the finish line, more than 20 units beyond it.
    EXPECT_GT(level->podium->transform().position().x, level->finishX() + 20.f);
}

}  // namespace
