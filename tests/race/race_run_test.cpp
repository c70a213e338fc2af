// Unattended races: the printed line, the report, the pilot's rule, and a whole race through the real
// scenes (start-up, main scene, level, autoplay) without a display.
#include <nlohmann/json.hpp>

#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/render/Display.h>

#include "RaceFixture.h"
#include "core/ApplicationManager.h"
#include "app/GameScenes.h"
#include "app/MainSceneManager.h"
#include "ui/MainPanel.h"
#include "ui/PushButton.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/camera/Podium.h"
#include "race/car/CarController.h"
#include "race/RaceRun.h"
#include "services/MDRemoteConfig.h"

namespace {

TEST(RaceLine, MatchesThePrintedFormat) {
    RaceRecord r{1, 0, "Green", true, 41.34, 12, 2};
    EXPECT_EQ(FormatRaceLine(r), "race 1 level 0 Green won 41.3s coins 12 flips 2");
    RaceRecord f{3, -2, "Mars", false, 7.06, 0, 0};
    EXPECT_EQ(FormatRaceLine(f), "race 3 level -2 Mars failed 7.1s coins 0 flips 0");
}

TEST(RaceReport, HoldsOneRecordPerRace) {
    const std::string text = RaceReportJson({{1, 0, "Green", true, 41.34, 12, 2}, {2, 1, "Green", false, 9.0, 3, 0}});
    const auto j = nlohmann::json::parse(text);
    ASSERT_EQ(j.at("races").size(), 2u);
    const auto& a = j["races"][0];
    EXPECT_EQ(a["race"], 1);
    EXPECT_EQ(a["level"], 0);
    EXPECT_EQ(a["environment"], "Green");
    EXPECT_EQ(a["result"], "won");
    EXPECT_DOUBLE_EQ(a["seconds"].get<double>(), 41.3);
    EXPECT_EQ(a["coins"], 12);
    EXPECT_EQ(a["flips"], 2);
    EXPECT_EQ(j["races"][1]["result"], "failed");
}

struct HoldCase {
    float angle, angularVelocity;
    bool grounded, hold;
};

class PilotRule : public ::testing::TestWithParam<HoldCase> {};

TEST_P(PilotRule, LetsGoWhenAFlipWouldLandOnTheRoof) {
    const HoldCase c = GetParam();
    EXPECT_EQ(AutoplayHold(c.angle, c.angularVelocity, c.grounded), c.hold);
}

INSTANTIATE_TEST_SUITE_P(Cases, PilotRule,
                         ::testing::Values(HoldCase{0.f, 0.f, true, true}, HoldCase{30.f, 50.f, true, true},
                                           HoldCase{80.f, 50.f, true, false},     // tipping over backwards
                                           HoldCase{175.f, 0.f, true, true},      // on its back: rock it over
                                           HoldCase{-150.f, 0.f, true, true},
                                           HoldCase{10.f, 30.f, false, true},     // level in the air
                                           HoldCase{10.f, 200.f, false, false},   // level but spinning up
                                           HoldCase{60.f, 200.f, false, false},   // nose up
                                           HoldCase{-40.f, -200.f, false, true},  // nose down: right it
                                           HoldCase{170.f, 300.f, false, true},   // finishing a backflip
                                           HoldCase{170.f, -100.f, false, false}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "Angle", c.angle, "Spin", c.angularVelocity, c.grounded ? "Grounded" : "InTheAir"); });

// The runner's set-up, reduced to what a race needs: shipped data, the engine with physics, tweens
// and silent audio, a display that draws nothing, and the two game scenes.
class WholeRace : public ::testing::Test {
protected:
    WholeRace() {
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(race_test::kDataDir);
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
        MDAnalytics::SetRecorderEnabled(false);
        eng::Input::Reset();
        Random::Shared().Seed(20261223);  // the same ground noise and trees on every run
    }
    ~WholeRace() override {
        engine.reset();
        ResetRaceRun();
        MDRemoteConfig::ClearOverrides();
        ApplicationManager::ResetStatics();
        eng::Scenes::ClearRegistry();
        eng::Input::Reset();
    }
    // Runs until the game asks to quit or `maxFrames` pass; returns the frames run.
    int Run(int maxFrames) {
        std::string error;
        EXPECT_TRUE(shared.Load(race_test::kDataDir, &error)) << error;
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        display = eng::Display::Create(*engine, {eng::DisplayMode::None, 640, 360, "race"});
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
    eng::Display* display = nullptr;
};

TEST_F(WholeRace, AutoplayWinsTheFirstCampaignLevelAndTheSaveRecordsIt) {
    MDRemoteConfig::SetOverride("FakeMulti", "0");
    RaceRunOptions o;
    o.autoplay = true;
    o.races = 1;
    o.reportPath = dir.File("report.json");
    ConfigureRaceRun(o);
    const int frames = Run(60 * 200);
    ASSERT_TRUE(engine->quitRequested()) << "the race did not end in " << frames << " frames";
    ASSERT_EQ(RaceRunRecords().size(), 1u);
    const RaceRecord& r = RaceRunRecords().front();
    EXPECT_TRUE(r.won) << FormatRaceLine(r);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.environment, "Green");
    EXPECT_GT(r.seconds, 5.0);
    EXPECT_EQ(shared.config->game.cohortFakeMulti, 0);
    const GameDatas& d = *shared.datas;
    EXPECT_EQ(d.levelProgression(), 1);
    EXPECT_EQ(d.totalLevelDoneCount(), 1);
    EXPECT_EQ(d.playerRank(), 2u);
    EXPECT_EQ(d.postGameLevelDoneCount(), 0);
    EXPECT_EQ(d.softCurrency(), static_cast<std::uint64_t>(r.coins)) << "the win flow paid the race's coins before the run quit";
    auto report = eng::Files::ReadAll(o.reportPath);
    ASSERT_TRUE(report);
    const nlohmann::json first = nlohmann::json::parse(*report)["races"][0];
    EXPECT_EQ(first["result"], "won");
    EXPECT_EQ(first["cause"], "finish");
    EXPECT_FALSE(first.contains("gap")) << "no opponents, no gap";
}

// A tournament cup: the campaign level waiting for its tap is swapped for the nation's cup, and a
// win puts the leaders on the podium before the result shows.
TEST_F(WholeRace, TournamentRunRacesTheNationsCupAndAWinEndsOnThePodium) {
    RaceRunOptions o;
    o.autoplay = true;
    o.tournament = 1;
    ConfigureRaceRun(o);
    Run(60 * 2);
    auto* gm = eng::Object::FindObjectOfType<GameManager>();
    ASSERT_TRUE(gm);
    // Until the cup has been won, or lost.
    int frames = 0;
    while (RaceRunRecords().empty() && frames++ < 60 * 130) engine->Frame(0);
    ASSERT_EQ(RaceRunRecords().size(), 1u) << "the cup never ended";
    const RaceRecord& r = RaceRunRecords().front();
    EXPECT_EQ(r.level, GameManager::kTournamentLevelIndex);
    EXPECT_EQ(shared.datas->lastRndOpponentNationIndex(), 1);
    EXPECT_TRUE(GameManager::isInTournament());
    ASSERT_TRUE(r.hasGap) << "a cup is raced against opponents";
    Level* level = gm->currentLevel.get();
    ASSERT_TRUE(level);
    // The fixture's seed gives a cup the autopilot wins; after a change of balance that loses it,
    // pick another nation here rather than dropping the podium checks.
    ASSERT_TRUE(r.won) << FormatRaceLine(r) << " cause " << r.cause;
    EXPECT_EQ(r.cause, "finish");
    ASSERT_TRUE(level->podium);
    for (int i = 0; i < 60 * 5; ++i) engine->Frame(0);
    EXPECT_EQ(level->podium->landedCount(), std::min<int>(3, static_cast<int>(level->cars.size())));
    // The winner stands on the top step.
    ASSERT_TRUE(level->vehicle);
    const glm::vec3 top = level->podium->RestPosition(0);
    EXPECT_NEAR(level->vehicle->transform().position().x, top.x, 0.1f);
    EXPECT_NEAR(level->vehicle->transform().position().y, top.y, 0.1f);
}

TEST_F(WholeRace, PlaysRacesBackToBackThenQuits) {
    RaceRunOptions o;
    o.autoplay = true;
    o.races = 2;
    ConfigureRaceRun(o);
    Run(60 * 400);
    ASSERT_TRUE(engine->quitRequested());
    ASSERT_EQ(RaceRunRecords().size(), 2u);
    EXPECT_EQ(RaceRunRecords()[0].level, 0);
    EXPECT_EQ(RaceRunRecords()[1].race, 2);
    // After a win the next campaign level is built; after a failure the same one again.
    EXPECT_EQ(RaceRunRecords()[1].level, RaceRunRecords()[0].won ? 1 : 0);
    int won = 0;
    for (const RaceRecord& r : RaceRunRecords()) won += r.won ? 1 : 0;
    EXPECT_EQ(shared.datas->totalLevelDoneCount(), won);
    EXPECT_EQ(eng::Object::FindObjectsOfType<Level>(true).size(), 1u) << "one level at a time";
}

// Same seed, same touches, same race: the autopilot's runs can be compared from build to build.
TEST(WholeRaceReplay, SameSeedSameRace) {
    auto once = [] {
        ridge::test::TempDir dir;
        ridge::test::LogCapture log;
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(race_test::kDataDir);
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
        MDAnalytics::SetRecorderEnabled(false);
        MDRemoteConfig::ClearOverrides();  // the default opponents, whatever an earlier test set
        eng::Input::Reset();
        Random::Shared().Seed(99);
        GameSharedData shared;
        std::string error;
        EXPECT_TRUE(shared.Load(race_test::kDataDir, &error)) << error;
        RaceRunOptions o;
        o.autoplay = true;
        o.races = 1;
        o.level = 2;
        ConfigureRaceRun(o);
        RaceRecord r;
        {
            eng::EngineConfig cfg;
            cfg.fixedDt = true;
            eng::Engine engine(cfg);
            eng::Display::Create(engine, {eng::DisplayMode::None, 640, 360, "race"});
            engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
            engine.AddSystem(std::make_unique<eng::TweenManager>());
            eng::AudioSystem::Install(engine);
            RegisterGameScenes(shared);
            eng::Scenes::Load(0);
            for (int f = 0; f < 60 * 200 && !engine.quitRequested(); ++f) engine.Frame(0);
            EXPECT_TRUE(engine.quitRequested());
            if (!RaceRunRecords().empty()) r = RaceRunRecords().front();
        }
        ResetRaceRun();
        ApplicationManager::ResetStatics();
        eng::Scenes::ClearRegistry();
        return r;
    };
    const RaceRecord a = once();
    const RaceRecord b = once();
    EXPECT_EQ(a.level, 2);
    EXPECT_EQ(FormatRaceLine(a), FormatRaceLine(b));
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds);
    // The opponents too end where they ended the first time.
    EXPECT_TRUE(a.hasGap);
    EXPECT_DOUBLE_EQ(a.gap, b.gap);
}

TEST_F(WholeRace, StartsAtTheRequestedCampaignLevel) {
    RaceRunOptions o;
    o.level = 3;
    ConfigureRaceRun(o);
    Run(240);
    auto* gm = eng::Object::FindObjectOfType<GameManager>();
    ASSERT_TRUE(gm);
    EXPECT_EQ(gm->currentLevelIndex(), 3);
    EXPECT_EQ(gm->gameState, GameState::InMenu) << "without autoplay the level waits for a tap";
    EXPECT_EQ(shared.datas->levelProgression(), 3);
    // Play on the main menu starts it.
    auto* menu = eng::Object::FindObjectOfType<MainPanel>();
    ASSERT_TRUE(menu && menu->m_startButton);
    menu->m_startButton->InvokeOnClick();
    for (int i = 0; i < 3; ++i) engine->Frame(0);
    EXPECT_EQ(gm->gameState, GameState::InGame);
}

}  // namespace
