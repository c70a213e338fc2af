// The race HUD: its title and marker rules, the progress bar following the car and the crown
// following the leader, and whole IO-mode races through the real scenes with the result popups.
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "app/GameScenes.h"
#include "core/Random.h"
#include "race/RaceFixture.h"
#include "race/RaceRun.h"
#include "race/opponents/OpponentSpawner.h"
#include "services/MDRemoteConfig.h"
#include "track/terrain/EnviroSpawner.h"
#include "ui/GamePanel.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"

namespace {

// One title case: done is the number of levels already finished, so the level shown is done + 1.
struct TitleCase {
    bool tournament;
    int nation;
    int done;
    std::string expected;
};
class TitleRule : public ::testing::TestWithParam<TitleCase> {};
TEST_P(TitleRule, NamesTheLevelOrTheCup) {
    GameAssets assets;
    // Two nations make 0 and 1 the only valid indices; -1, -5 and 7 in the cases below all lie
    // outside the list.
    assets.listNationInfos.resize(2);
    assets.listNationInfos[0].name = "France";
    assets.listNationInfos[1].name = "south korea";
    const TitleCase& c = GetParam();
    EXPECT_EQ(GamePanel::LevelTitle(c.tournament, c.nation, &assets, c.done), c.expected);
}
// With 9 levels done the title is LEVEL 10, and nation 1 is ignored because that case is no
// tournament. A tournament with a valid nation gives the upper-cased name plus CUP, whatever the
// done count.
INSTANTIATE_TEST_SUITE_P(Cases, TitleRule,
                         ::testing::Values(TitleCase{false, -1, 0, "LEVEL 1"}, TitleCase{false, 1, 9, "LEVEL 10"},
                                           TitleCase{true, 0, 4, "FRANCE CUP"}, TitleCase{true, 1, 4, "SOUTH KOREA CUP"},
                                           TitleCase{true, -1, 4, "LEVEL 5"},
                                           // A damaged saved nation index falls back to the level number.
                                           TitleCase{true, 7, 2, "LEVEL 3"}, TitleCase{true, -5, 2, "LEVEL 3"}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, c.expected); });

// The expected share is (checkpoint - vehicle) / (arrival - vehicle), held to 0..1. For -25, -50
// and 50 that is 25 / 100 = 0.25. When all three are equal the length is zero and the marker
// belongs at the end, 1.
struct MarkerCase {
    float checkpoint, vehicle, arrival, expected;
};
class MarkerRule : public ::testing::TestWithParam<MarkerCase> {};
TEST_P(MarkerRule, SitsOnTheBar) {
    const MarkerCase& c = GetParam();
    EXPECT_NEAR(GamePanel::MarkerShare(c.checkpoint, c.vehicle, c.arrival), c.expected, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Cases, MarkerRule,
                         ::testing::Values(MarkerCase{50.f, 0.f, 100.f, 0.5f}, MarkerCase{-20.f, 0.f, 100.f, 0.f},
                                           MarkerCase{150.f, 0.f, 100.f, 1.f}, MarkerCase{-25.f, -50.f, 50.f, 0.25f},
                                           MarkerCase{10.f, 10.f, 10.f, 1.f}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "Checkpoint", c.checkpoint, "Vehicle", c.vehicle); });

class HudRace : public race_test::RaceWorld {
protected:
    // The opponent settings are written before any level is loaded, so the races here run with two
    // opponents. The panel is given pointers to the fixture's own data, config and assets, so
    // later changes to them are what it reads.
    HudRace() {
        config.game.cohortFakeMulti = 1;
        config.game.opponentsCount = 2;
        canvas = UiFactory::MakeCanvas("UICanvas", 10);
        panel = GamePanel::Build(canvas);
        panel->SetSources(gm, &datas, &config, &assets);
    }
    // Loads level 0, gives it three frames to build and returns null if there is still no level.
    // The panel is switched on only after StartLevel, and one more frame lets it place its icons
    // before a test reads them. The level stays owned by gm.
    Level* StartRace() {
        gm->LoadLevel(0);
        Frames(3);
        Level* level = gm->currentLevel.get();
        if (!level) return nullptr;
        gm->StartLevel();
        panel->object().SetActive(true);
        Frames(1);
        return level;
    }
    float PlayerIconX() const { return panel->m_carImagePos->anchoredPosition.x; }
    // Turns the world x into the spawner's own coordinate to look up the ground height, then puts
    // the car 20 units above it so that it doesn't start inside the terrain. Only the position is
    // set, and the HUD needs a frame afterwards to follow.
    void Teleport(CarController* car, const Level& level, float x) {
        const EnviroSpawner& sp = *level.track().spawner;
        car->rigidBody->SetPosition({x, sp.Height((x - sp.m_xOffset) / sp.m_xScale) + 20.f});
    }
    eng::Object* canvas = nullptr;
    GamePanel* panel = nullptr;
};

TEST_F(HudRace, ShowsTheTitleTheMarkersAndFollowsTheCar) {
    // Set before the race starts, so the title is built from it: 4 done gives LEVEL 5.
    datas.SetTotalLevelDoneCount(4);
    Level* level = StartRace();
    ASSERT_TRUE(level && level->carsSpawned());
    EXPECT_EQ(panel->m_textLevel->text, "LEVEL 5");
    EXPECT_EQ(panel->checkpointMarkerCount(), static_cast<int>(level->checkpointList().size()));
    EXPECT_TRUE(panel->m_firstAIImagePos->object().activeSelf()) << "the opponents are on the bar";
    EXPECT_TRUE(panel->m_backBarBlackGO->activeSelf());
    const float startX = PlayerIconX();
    EXPECT_NEAR(startX, panel->m_baseImageLocalPos.x, 1.f);
    // Leader ahead: its crown.
    EXPECT_TRUE(panel->m_firstAICrownGO->activeSelf());
    EXPECT_FALSE(panel->m_carCrownGO->activeSelf());

    // Half way along: the icon moves to about half the bar, ahead of everyone: the player's crown.
    const float base = level->baseXPos();
    Teleport(level->vehicle.get(), *level, base + 0.5f * (level->finishX() - base));
    Frames(1);
    const float flagX = panel->m_flagImagePos->anchoredPosition.x;
    const float w = panel->m_carImagePos->sizeDelta.x;
    const float b = panel->m_baseImageLocalPos.x;
    // The icon travels from b to half its own width short of the flag. With b = 0, flagX = 400 and
    // w = 40, half way would be 0.5 * (400 - 20) = 190. The tolerance of 15 leaves room for the
    // frame that runs after the jump.
    EXPECT_NEAR(PlayerIconX(), b + 0.5f * (flagX - b - w * 0.5f), 15.f);
    EXPECT_GT(PlayerIconX(), startX + 100.f);
    EXPECT_TRUE(panel->m_carCrownGO->activeSelf());
    EXPECT_FALSE(panel->m_firstAICrownGO->activeSelf());
    // The opponent is still near the start, so its icon must stay on the bar, behind the player's
    // and not left of the bar's beginning.
    EXPECT_GE(panel->m_firstAIImagePos->anchoredPosition.x, b);
    EXPECT_LT(panel->m_firstAIImagePos->anchoredPosition.x, PlayerIconX());
}

TEST_F(HudRace, CountsCoinsAndGoesInertAtTheEnd) {
    Level* level = StartRace();
    ASSERT_TRUE(level && level->carsSpawned());
    level->AddLevelCurrency(15);
    // No frame runs in between: the counter's text has to change within the AddLevelCurrency call
    // itself.
    EXPECT_EQ(panel->m_levelCurrencyText->text, "15");
    Frames(30);
    EXPECT_GT(panel->m_levelCurrencyGroup->alpha, 0.9f) << "the counter fades in with the race";
    level->OnLevelWon();
    EXPECT_TRUE(panel->m_levelIsFinished);
    Frames(30);
    EXPECT_LT(panel->m_topCanvasGroup->alpha, 0.05f) << "the top bar fades out at the end";
    // Home after the finish does nothing.
    const GameState before = gm->gameState;
    // The state is kept from before the click, so the test holds whichever state a won level
    // leaves; the same level object must survive too.
    panel->OnClickHomeButton();
    EXPECT_EQ(gm->gameState, before);
    EXPECT_TRUE(gm->currentLevel.get() == level);
}

TEST_F(HudRace, TheHintShowsAtOnceOnTheFirstLevelAndLeavesOnTouch) {
    Level* level = StartRace();
    ASSERT_TRUE(level);
    Frames(40);
    EXPECT_TRUE(panel->tutoShown());
    eng::Input::SetSimulatedHold(true);
    Frames(40);
    EXPECT_FALSE(panel->tutoShown());
    // The simulated hold is set through a static call and not on the fixture, so it is released
    // before the test ends.
    eng::Input::SetSimulatedHold(false);
}

// Whole IO-mode races through the real scenes: the menus start each race and take its end.
class IOWholeRace : public ::testing::Test {
protected:
    // Puts the process-wide state at a known start. The data paths come before Prefs::Reload, so
    // the reload takes place with the temporary folder already set, and the fixed seed makes the
    // shared random draws repeatable.
    IOWholeRace() {
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(race_test::kDataDir);
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
        MDAnalytics::SetRecorderEnabled(false);
        eng::Input::Reset();
        Random::Shared().Seed(7);
    }
    // The engine goes first, while the shared data and the statics its objects may use still
    // exist. Left to member destruction it would outlive the resets below, since members are
    // destroyed after this body.
    ~IOWholeRace() override {
        engine.reset();
        ResetRaceRun();
        MDRemoteConfig::ClearOverrides();
        ApplicationManager::ResetStatics();
        eng::Scenes::ClearRegistry();
        eng::Input::Reset();
    }
    // Builds an engine without a window, loads scene 0 and steps it until the game asks to quit or
    // maxFrames is reached. Both endings return the frame count, so the caller must check
    // quitRequested to tell them apart. Systems and scenes are registered before the load, which
    // needs them in place.
    int Run(int maxFrames) {
        std::string error;
        EXPECT_TRUE(shared.Load(race_test::kDataDir, &error)) << error;
        eng::EngineConfig cfg;
        // A fixed time step keeps the simulation independent of how fast the machine runs the
        // loop.
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Display::Create(*engine, {eng::DisplayMode::None, 640, 360, "race"});
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        eng::AudioSystem::Install(*engine);
        RegisterGameScenes(shared);
        eng::Scenes::Load(0);
        int frames = 0;
        while (!engine->quitRequested() && frames < maxFrames) {
            engine->Frame(0);
            ++frames;
        }
        return frames;
    }
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameSharedData shared;
    std::unique_ptr<eng::Engine> engine;
};

TEST_F(IOWholeRace, AutoplayPlaysThreeRacesAgainstOpponents) {
    RaceRunOptions o;
    o.autoplay = true;
    o.races = 3;
    ConfigureRaceRun(o);
    // The cap is 60 * 420 = 25200 frames for all three races together; a run that stalls ends
    // there and fails on the next line.
    const int frames = Run(60 * 420);
    ASSERT_TRUE(engine->quitRequested()) << "stalled after " << RaceRunRecords().size() << " races, " << frames << " frames";
    ASSERT_EQ(RaceRunRecords().size(), 3u);
    EXPECT_EQ(shared.config->game.cohortFakeMulti, 1) << "a new player races opponents";
    int won = 0;
    for (const RaceRecord& r : RaceRunRecords()) won += r.won ? 1 : 0;
    // Only a win counts as a level done: two wins and one loss must leave a total of 2, not 3.
    EXPECT_EQ(shared.datas->totalLevelDoneCount(), won);
    Level* level = eng::Object::FindObjectsOfType<Level>(true).empty() ? nullptr : eng::Object::FindObjectsOfType<Level>(true).front();
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->IOActive());
    EXPECT_EQ(level->automatedCars().size(), static_cast<std::size_t>(shared.config->game.opponentsCount));
    // One level in total means that the levels of the earlier races were removed and not just left
    // behind.
    EXPECT_EQ(eng::Object::FindObjectsOfType<Level>(true).size(), 1u);
    // Nothing failed to load or to spawn on the way.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
        EXPECT_EQ(line.find("no ground"), std::string::npos) << line;
    }
}

}  // namespace
