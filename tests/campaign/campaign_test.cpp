// Every shipped short-list campaign level is won by the autopilot: the real scenes, no display, no
// opponents (FakeMulti 0), one race per level started at that campaign index with a fresh save. A
// level the pilot cannot finish within the runner's 120 simulated seconds is a level to fix.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/render/Display.h>
#include <engine/tween/Tween.h>

#include "core/ApplicationManager.h"
#include "app/GameScenes.h"
#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "race/RaceRun.h"
#include "services/MDAnalytics.h"
#include "services/MDRemoteConfig.h"
#include "support/TestSupport.h"

namespace {

const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;
constexpr double kRaceLimit = 120.0;  // simulated seconds
// A race that has not ended after this many frames has hung (the runner's own timeout is 7200).
constexpr int kMaxFrames = 60 * 140;

struct Outcome {
    bool ended = false;
    bool recorded = false;
    RaceRecord record;
};

// One autoplay race from a fresh save at campaign index `level`, seeded as `ridgerun --seed` seeds it,
// so a failure here replays with:
//   ridgerun --no-render --fixed-dt --remote FakeMulti=0 --autoplay --races 1 --level K --seed S
Outcome RaceAt(int level, std::uint64_t seed) {
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    eng::Files::SetPersistentDataPath(dir.path());
    eng::Files::SetAssetsPath(kDataDir);
    eng::Prefs::Reload();
    ApplicationManager::ResetStatics();
    MDAnalytics::SetRecorderEnabled(false);
    eng::Input::Reset();
    Random::Shared().Seed(seed);
    MDRemoteConfig::SetOverride("FakeMulti", "0");
    Outcome out;
    {
        GameSharedData shared;
        std::string error;
        EXPECT_TRUE(shared.Load(kDataDir, &error)) << error;
        RaceRunOptions o;
        o.autoplay = true;
        o.races = 1;
        o.level = level;
        ConfigureRaceRun(o);
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        eng::Engine engine(cfg);
        eng::Display::Create(engine, {eng::DisplayMode::None, 640, 360, "campaign"});
        engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine.AddSystem(std::make_unique<eng::TweenManager>());
        eng::AudioSystem::Install(engine);
        RegisterGameScenes(shared);
        eng::Scenes::Load(0);
        for (int f = 0; f < kMaxFrames && !engine.quitRequested(); ++f) engine.Frame(0);
        out.ended = engine.quitRequested();
        if (!RaceRunRecords().empty()) {
            out.recorded = true;
            out.record = RaceRunRecords().front();
        }
    }
    ResetRaceRun();
    MDRemoteConfig::ClearOverrides();
    ApplicationManager::ResetStatics();
    eng::Scenes::ClearRegistry();
    eng::Input::Reset();
    return out;
}

std::vector<std::string> ShortLevels() {
    GameAssets assets;
    std::string error;
    EXPECT_TRUE(assets.Load(kDataDir, &error)) << error;
    return assets.shortLevels;
}

class ShortCampaign : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(ShortCampaign, AutoplayWinsEveryLevelInTime) {
    const std::uint64_t seed = GetParam();
    const std::vector<std::string> levels = ShortLevels();
    ASSERT_FALSE(levels.empty());
    for (int k = 0; k < static_cast<int>(levels.size()); ++k) {
        SCOPED_TRACE("level " + std::to_string(k) + " (" + levels[static_cast<std::size_t>(k)] + "), seed " +
                     std::to_string(seed));
        const Outcome o = RaceAt(k, seed);
        ASSERT_TRUE(o.ended) << "the race did not end";
        ASSERT_TRUE(o.recorded);
        const RaceRecord& r = o.record;
        EXPECT_EQ(r.level, k);
        EXPECT_TRUE(r.won) << FormatRaceLine(r);
        EXPECT_LT(r.seconds, kRaceLimit) << FormatRaceLine(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShortCampaign, ::testing::Values(1u, 2u));

}  // namespace
