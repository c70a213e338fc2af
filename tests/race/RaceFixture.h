/*
 * Builds a complete game around each test and takes it apart afterwards. The shipped data is
 * loaded once per process and shared, while paths, saved record, engine and manager are set up
 * anew for each test. Several of the hooks are global and point into the fixture, so the
 * destructor has to clear them. Tests drive the game with Frames and then read the collected
 * events and level ends.
 */
#pragma once
// A running engine with physics and tweens, the shipped catalog and configuration, a fresh saved
// record and a game manager working on them, with the progression events it sends collected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/Vibration.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarController.h"
#include "services/MDAnalytics.h"
#include "support/TestSupport.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

namespace race_test {

inline const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;

struct Shipped {
    GameConfig config;
    GameAssets assets;
    // Loads on the first call and keeps the object until the process ends. A failed load is
    // reported in the test that happens to come first, and the object is returned all the same.
    static Shipped& Get() {
        static Shipped* s = [] {
            auto* p = new Shipped;
            std::string error;
            EXPECT_TRUE(p->config.Load(kDataDir, &error)) << error;
            EXPECT_TRUE(p->assets.Load(kDataDir, &error)) << error;
            return p;
        }();
        return *s;
    }
};

struct Progression {
    LevelStatus status;
    std::string level;
};

class RaceWorld : public ::testing::Test {
protected:
    RaceWorld() {
        // Comes before the saved record is repaired, so that files written from here on land in
        // the temporary directory.
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(kDataDir);
        Shipped& s = Shipped::Get();
        // These sections are copied, so a test can change its configuration without affecting the
        // next one.
        config.application = s.config.application;
        config.game = s.config.game;
        config.randomGenerator = s.config.randomGenerator;
        ops.WireHolder();
        ops.RepairSavedDatas();
        eng::Input::Reset();
        Vibration::SetBackend(std::make_unique<RecordingHapticsBackend>());
        Vibration::SetHapticsActive(true);
        SetTrackAssets(&assets);
        SetTrackConfigOverride(&config);
        trackLevelDoneCountOverride = [this] { return datas.totalLevelDoneCount(); };
        MDAnalytics::SetRecorderEnabled(false);
        // Subscribed before the manager exists, so events sent during its start are collected too.
        progressionSub = eng::Subscription(MDAnalytics::ProgressionEvent,
                                           [this](LevelStatus st, const std::string& level, const std::string&, int) {
                                               events.push_back({st, level});
                                           });
        endSub = eng::Subscription(GameManager::OnLevelEnd, [this](bool won) { ends.push_back(won); });
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        gm = eng::Object::Create("GameManager")->AddComponent<GameManager>();
        // The data must be in place before the first frame below, in which the manager starts to
        // run.
        gm->SetData(&datas, &config, &assets);
        engine->Frame(0);
    }
    ~RaceWorld() override {
        // The engine goes first, so its objects are torn down while assets and configuration are
        // still registered. Afterwards the global hooks are cleared, since they refer to members
        // that are about to be destroyed.
        engine.reset();
        SetTrackAssets(nullptr);
        SetTrackConfigOverride(nullptr);
        trackLevelDoneCountOverride = nullptr;
        eng::Input::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    int LiveLevels() const { return static_cast<int>(eng::Object::FindObjectsOfType<Level>(true).size()); }
    // Keeps the order of arrival and any duplicates, so a level reported complete twice appears
    // twice.
    std::vector<std::string> Completes() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.status == LevelStatus::Complete) out.push_back(e.level);
        return out;
    }

    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameConfig config;
    // A reference to the shared catalog, not a copy: a change made in one test stays for the
    // following ones.
    GameAssets& assets = Shipped::Get().assets;
    GameDatas datas;
    // Holds on to the three members above, so it must be declared after them.
    ContentOps ops{datas, assets, config};
    std::vector<Progression> events;
    std::vector<bool> ends;
    // Declared after events and ends, and therefore destroyed before the vectors that their
    // handlers fill.
    eng::Subscription progressionSub, endSub;
    std::unique_ptr<eng::Engine> engine;
    GameManager* gm = nullptr;
};

}  // namespace race_test
