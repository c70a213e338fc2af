// The race level's rules (environment, progress, ranking) and its spawning, coins and respawn on
// levels built from the shipped data.
#include <cmath>

#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/VirtualCamera.h>
#include <engine/ui/CanvasGroup.h>

#include "RaceFixture.h"
#include "race/camera/EndOfRaceCamera.h"
#include "race/car/CarFactory.h"
#include "track/pickups/Checkpoint.h"
#include "track/terrain/EnviroSpawner.h"

using race_test::RaceWorld;

namespace {

struct EnviroCase {
    int done;
    EnviroType expected;
};

class EnviroChoice : public ::testing::TestWithParam<EnviroCase> {};

// The rows fit done / 4 taken modulo 7: 27 / 4 = 6 gives Forest, and 28 / 4 = 7 wraps to 0, which
// is Green again. A negative count falls back to Green.
TEST_P(EnviroChoice, ChangesEveryFourWins) {
    EXPECT_EQ(Level::ChooseEnviro(GetParam().done), GetParam().expected);
}

// The counts sit on both sides of the block edges, 3 and 4, 7 and 8, 27 and 28, where an
// off-by-one in the division would show.
INSTANTIATE_TEST_SUITE_P(Counts, EnviroChoice,
                         ::testing::Values(EnviroCase{0, EnviroType::Green}, EnviroCase{3, EnviroType::Green},
                                           EnviroCase{4, EnviroType::Beach}, EnviroCase{7, EnviroType::Beach},
                                           EnviroCase{8, EnviroType::Snow}, EnviroCase{24, EnviroType::Forest},
                                           EnviroCase{27, EnviroType::Forest}, EnviroCase{28, EnviroType::Green},
                                           EnviroCase{31, EnviroType::Green}, EnviroCase{-5, EnviroType::Green}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "Done", c.done); });

struct ProgressCase {
    float x, base, finish, expected;
};

class ProgressRule : public ::testing::TestWithParam<ProgressCase> {};

// The share is (x - base) / (finish - base), held between 0 and 1. For x = 203, base 3 and finish
// 403 that is 200 / 400 = 0.5.
TEST_P(ProgressRule, IsClampedShareOfTheWay) {
    const ProgressCase c = GetParam();
    EXPECT_FLOAT_EQ(Level::Progress(c.x, c.base, c.finish), c.expected);
}

// The last two rows have base equal to finish, where the division has no meaning. A car at the
// finish then counts as 1 and a car behind it as 0.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressRule,
                         ::testing::Values(ProgressCase{3.f, 3.f, 403.f, 0.f}, ProgressCase{203.f, 3.f, 403.f, 0.5f},
                                           ProgressCase{-40.f, 3.f, 403.f, 0.f}, ProgressCase{900.f, 3.f, 403.f, 1.f},
                                           ProgressCase{5.f, 5.f, 5.f, 1.f}, ProgressCase{4.f, 5.f, 5.f, 0.f}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "X", c.x, "Base", c.base, "Finish", c.finish); });

// Rerank sorts the list in place by the x it gets from the accessor and returns whether the order
// changed. Positions 10, 5, 5, 7 put cars 1 and 2 first in their old order, then 3, then 0.
TEST(Ranking, SortsRearmostFirstAndKeepsTies) {
    std::vector<float> xs{10.f, 5.f, 5.f, 7.f};
    std::vector<int> cars{0, 1, 2, 3};
    // Captures xs by reference, so assigning new positions below changes what the same accessor
    // returns.
    auto x = [&](int i) { return xs[static_cast<std::size_t>(i)]; };
    EXPECT_TRUE(Level::Rerank(cars, x));
    EXPECT_EQ(cars, (std::vector<int>{1, 2, 3, 0}));
    // Same x for two cars: their order stays and nothing changes.
    xs = {5.f, 5.f, 5.f, 5.f};
    EXPECT_FALSE(Level::Rerank(cars, x));
    EXPECT_EQ(cars, (std::vector<int>{1, 2, 3, 0}));
    // Cars 2 and 1 are level but listed in descending order. A sort that broke ties by car number
    // would swap them and report a change.
    std::vector<int> reversed{2, 1};
    EXPECT_FALSE(Level::Rerank(reversed, x));
    EXPECT_EQ(reversed, (std::vector<int>{2, 1}));
}

class LevelTest : public RaceWorld {
protected:
    // The result may be null, so callers assert it before use. It is a plain pointer to the
    // manager's current level and must not be used after another load replaces that level.
    Level* Build(int index) {
        gm->LoadLevel(index);
        Frames(3);
        return gm->currentLevel.get();
    }
};

// The saved total and the subscription must both be in place before Build, because the environment
// is chosen and announced during loading. A total of 5 gives 5 / 4 = 1, the second environment,
// and it must be announced just once.
TEST_F(LevelTest, SpawnsThePlayerInTheChosenEnvironment) {
    datas.SetTotalLevelDoneCount(5);
    std::vector<EnviroType> announced;
    eng::Subscription sub(LevelEnviroTypeUpdate(), [&](EnviroType t) { announced.push_back(t); });
    Level* level = Build(0);
    ASSERT_TRUE(level);
    EXPECT_EQ(announced, std::vector<EnviroType>{EnviroType::Beach});
    EXPECT_EQ(level->GetEnviroType(), EnviroType::Beach);
    ASSERT_TRUE(level->carsSpawned());
    EXPECT_EQ(level->cars.size(), 1u);
    EXPECT_FALSE(level->IOActive());
    ASSERT_TRUE(level->vehicle->crown());
    EXPECT_FALSE(level->vehicle->crown()->activeSelf()) << "rank 2 outside IO mode: no crown";
    EXPECT_FLOAT_EQ(level->baseXPos(), level->vehicle->position().x);
    EXPECT_GT(level->finishX(), level->baseXPos() + 100.f);
    // Standing on the ground at the start.
    Frames(60);
    // Height works in the spawner's own x, so the world x has the offset taken off and is then
    // divided by the scale. The tolerance of 2 leaves room for the height of the car's origin
    // above the ground.
    const EnviroSpawner& sp = *level->track().spawner;
    const glm::vec2 p = level->vehicle->position();
    EXPECT_NEAR(p.y, sp.Height((p.x - sp.m_xOffset) / sp.m_xScale), 2.f);
}

// Three frames must give exactly three reports. The first value is the player's progress; the
// second is -1 here, with no opponent on the track.
TEST_F(LevelTest, ReportsProgressEveryFrameUntilTheEnd) {
    Level* level = Build(0);
    ASSERT_TRUE(level && level->carsSpawned());
    std::vector<std::pair<float, float>> got;
    eng::Subscription sub(Level::OnUpdateCarPos, [&](float p, float o) { got.emplace_back(p, o); });
    Frames(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got.back().first, 0.f, 0.01f);
    EXPECT_FLOAT_EQ(got.back().second, -1.f);
    gm->StartLevel();
    level->OnLevelWon();
    // Drops the reports gathered before the race ended, so only the two frames that follow are
    // judged.
    got.clear();
    Frames(2);
    EXPECT_TRUE(got.empty());
}

// The event carries the running total, not the amount added: 5 and then 15 are announced as 5 and
// 20.
TEST_F(LevelTest, CountsCoins) {
    Level* level = Build(0);
    ASSERT_TRUE(level);
    std::vector<int> totals;
    eng::Subscription sub(Level::OnCurrencyUpdate, [&](int v) { totals.push_back(v); });
    level->AddLevelCurrency(5);
    level->AddLevelCurrency(15);
    EXPECT_EQ(totals, (std::vector<int>{5, 20}));
    EXPECT_EQ(level->currencyCount, 20);
}

// A finish in the menu is ignored, and once the race is won neither a second finish nor a failure
// counts. The priority of 0 shows the race camera has given up the view.
TEST_F(LevelTest, FinishOnlyCountsWhileRacing) {
    Level* level = Build(0);
    ASSERT_TRUE(level);
    int endEvents = 0;
    eng::Subscription sub(Level::OnEndLevel, [&] { ++endEvents; });
    level->OnLevelWon();  // still in the menu
    EXPECT_EQ(endEvents, 0);
    EXPECT_EQ(datas.totalLevelDoneCount(), 0);
    gm->StartLevel();
    level->OnLevelWon();
    level->OnLevelWon();
    level->OnLevelFailed();
    EXPECT_EQ(endEvents, 1);
    EXPECT_EQ(datas.totalLevelDoneCount(), 1);
    EXPECT_EQ(level->gameCamera()->priority(), 0);
}

// At the end the view stops where it was and turns to watch the car run out.
TEST_F(LevelTest, TheEndOfRaceCameraTakesOverWhereTheRaceCameraStood) {
    eng::Camera* cam = eng::Object::Create("Main Camera")->AddComponent<eng::Camera>();
    // With no blend the switch between virtual cameras is immediate, so the single step after the
    // win shows the end camera's own position and not a mixture of both.
    cam->blendTime = 0.f;
    Level* level = Build(0);
    ASSERT_TRUE(level && level->carsSpawned() && level->endCamera());
    gm->StartLevel();
    // The test has no display, so it must update the camera itself after each frame. Updating it
    // before the frame would show the car's previous position.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            cam->UpdateBrain(1.f / 60.f);  // what the display does after the frame's updates
        }
    };
    step(30);
    EXPECT_EQ(cam->liveVirtualCamera(), level->gameCamera());
    const glm::vec3 raceView = cam->transform().position();

    level->OnLevelWon();
    step(1);
    ASSERT_EQ(cam->liveVirtualCamera(), level->endCamera()->virtualCamera());
    const glm::vec3 at = cam->transform().position();
    EXPECT_LT(glm::length(at - raceView), 3.f) << "no jump: it starts where the race view was";
    const glm::vec3 lookBefore = cam->transform().forward();
    // The car runs on: the camera stays and turns after it.
    CarController& car = *level->vehicle;
    const glm::vec3 p = car.transform().position();
    // The car is moved by hand, 12 along and 2 up, so the view has to turn by a clear amount
    // whatever speed the car had at the finish.
    car.transform().SetPosition(p + glm::vec3(12.f, 2.f, 0.f));
    step(60);
    EXPECT_LT(glm::length(cam->transform().position() - at), 1e-3f);
    EXPECT_GT(glm::length(cam->transform().forward() - lookBefore), 0.05f);
}

// The event is raised directly, so the test covers the level's reaction and not the detection of a
// stuck car.
TEST_F(LevelTest, StuckPlayerCarFailsTheRace) {
    Level* level = Build(0);
    ASSERT_TRUE(level && level->carsSpawned());
    gm->StartLevel();
    CarController::onStuckFailed.Raise(*level->vehicle);
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_FALSE(level->lostToOpponent()) << "stuck, not beaten";
}

TEST_F(LevelTest, RespawnAtCheckpointStandsOnTheGroundNotOnTheOldCar) {
    Level* level = Build(0);
    ASSERT_TRUE(level && level->carsSpawned());
    ASSERT_FALSE(level->checkpointList().empty()) << "the first level has a checkpoint";
    Checkpoint* cp = level->checkpointList().front().get();
    ASSERT_TRUE(cp);
    int retries = 0;
    eng::Subscription sub(Level::onRetry, [&] { ++retries; });
    // Raising the trigger stands in for driving through the checkpoint; checkpointSet shows that
    // the level took it as the respawn point.
    Checkpoint::OnCheckpointTrigger.Raise(cp);
    EXPECT_TRUE(level->checkpointSet);

    // The old car sits right under the respawn point: the ground search must look through it.
    const EnviroSpawner& sp = *level->track().spawner;
    const float x = cp->transform().position().x;
    const float ground = sp.Height((x - sp.m_xOffset) / sp.m_xScale);
    CarController* old = level->vehicle.get();
    old->transform().SetPosition({x, ground + 1.f, 0.f});
    Frames(1);
    gm->StartLevel();
    level->SpawnVehicleAtCheckpoint();
    CarController* fresh = level->vehicle.get();
    ASSERT_TRUE(fresh);
    // The old car is compared by address only and must not be dereferenced after the respawn.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(level->cars.size(), 1u);
    // A ground search that hit the old car would place the new one on top of it, higher than the
    // 0.8 tolerance is meant to allow.
    EXPECT_NEAR(fresh->position().y, ground + 1.f, 0.8f);
    Frames(2);
    // The level's list holds one car straight after the respawn, but the old object is only
    // checked for after two frames, which gives its removal time to take effect.
    EXPECT_EQ(eng::Object::FindObjectsOfType<CarController>().size(), 1u);
}

TEST_F(LevelTest, LabelsFadeInWithTheRaceAndCaptionsComeAndGo) {
    Level* level = Build(0);
    ASSERT_TRUE(level && level->labelCanvas());
    auto* group = level->labelCanvas()->GetComponent<eng::CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    gm->StartLevel();
    // At 60 frames a second this is halfway through the fade. The wide bounds only ask that the
    // fade is under way, so the test does not depend on its exact curve.
    Frames(12);  // 0.2 s of the 0.4 s fade
    EXPECT_GT(group->alpha, 0.2f);
    EXPECT_LT(group->alpha, 0.8f);
    // That makes 32 frames, about 0.53 s, which is past the end of the fade.
    Frames(20);
    EXPECT_FLOAT_EQ(group->alpha, 1.f);

    Checkpoint::OnCheckpointShowTxt.Raise();
    Frames(1);
    ASSERT_EQ(level->labelCanvas()->transform().childCount(), 1);
    Frames(60);  // shown: grown to full size, not faded yet
    eng::Transform* caption = level->labelCanvas()->transform().GetChild(0);
    EXPECT_NEAR(caption->localScale().x, 1.f, 1e-3f);
    EXPECT_FLOAT_EQ(caption->object().GetComponent<eng::CanvasGroup>()->alpha, 1.f);
    Frames(60);  // 2 s in all: faded out and gone
    EXPECT_EQ(level->labelCanvas()->transform().childCount(), 0);
}

TEST_F(LevelTest, FakeMultiKeepsTheWiderStartZone) {
    // Set before Build, since the mode decides during loading how the start zone is laid out and
    // which cars take part.
    config.game.cohortFakeMulti = 1;
    Level* level = Build(0);
    ASSERT_TRUE(level && level->carsSpawned());
    EXPECT_TRUE(level->IOActive());
    // The player starts at the back of the start zone, left of the track's first point.
    EXPECT_LT(level->vehicle->position().x, level->track().spawner->m_xOffset - 20.f);
}

}  // namespace

namespace {

TEST_F(LevelTest, ATournamentWinTurnsTheLightAndTheNextRaceIsLitAsBefore) {
    // The light is shared by all levels, so its direction is noted before this test loads one and
    // serves as the reference for both passes.
    const glm::vec3 base = eng::Lighting().direction;
    struct Case {
        bool tournament;
        bool turns;
    };
    // The campaign pass comes first and must leave the light alone. The tournament pass then
    // starts from the same direction, as the check at the end of each pass confirms.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.tournament ? "tournament" : "campaign");
        if (c.tournament) {
            ASSERT_FALSE(assets.listNationInfos.empty());
            gm->LoadLevel(LevelTemplate{assets.listNationInfos[0].level, Level::LevelType::Tournament},
                          GameManager::kTournamentLevelIndex);
            Frames(3);
        } else {
            Build(0);
        }
        Level* level = gm->currentLevel.get();
        ASSERT_TRUE(level && level->carsSpawned());
        gm->StartLevel();
        level->OnLevelWon();
        // 75 frames are 1.25 s, so the turn is complete and the direction can be compared with its
        // final value.
        Frames(75);  // the turn takes 1 s
        EXPECT_EQ(level->lightTurned(), c.turns);
        const glm::vec3 expected = c.turns ? Level::WinLightTurn() * base : base;
        EXPECT_LT(glm::length(eng::Lighting().direction - expected), 1e-3f);
        // The next level is lit as before.
        Build(0);
        // The tolerance is tighter than the one for the turned light: the original direction has
        // to come back, with no remainder of the turn adding up from race to race.
        EXPECT_LT(glm::length(eng::Lighting().direction - base), 1e-6f);
    }
}

}  // namespace
