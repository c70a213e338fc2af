// The race level: building a campaign level behind the menu (track, ground, car), one frame of a
// running race (car physics, progress, ranking), and the ranking alone over a full grid.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

namespace {

struct RaceScene {
    GameConfig config;
    GameAssets assets;
    GameDatas datas;
    ContentOps ops{datas, assets, config};
    std::unique_ptr<eng::Engine> engine;
    GameManager* gm = nullptr;

    RaceScene() {
        eng::Log::SetConsole(false);
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Files::SetPersistentDataPath("/tmp/ridge_race_bench");
        config.Load(RIDGE_SOURCE_DATA_DIR);
        assets.Load(RIDGE_SOURCE_DATA_DIR);
        ops.WireHolder();
        ops.RepairSavedDatas();
        SetTrackAssets(&assets);
        SetTrackConfigOverride(&config);
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        gm = eng::Object::Create("GameManager")->AddComponent<GameManager>();
        gm->SetData(&datas, &config, &assets);
        engine->Frame(0);
    }
    ~RaceScene() {
        eng::Input::Reset();
        engine.reset();
        SetTrackAssets(nullptr);
        SetTrackConfigOverride(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
};

// From the load request to the car standing at the start: two frames of the load routine, the
// level's start (environment, ground mesh and collider, trees) and the spawn.
void BM_BuildCampaignLevel(benchmark::State& state) {
    RaceScene s;
    for (auto _ : state) {
        s.gm->LoadLevel(0);
        s.Frames(3);
        benchmark::DoNotOptimize(s.gm->currentLevel.get());
    }
}
BENCHMARK(BM_BuildCampaignLevel)->Unit(benchmark::kMillisecond);

// One frame of a running race with the touch held against the three opponents every player gets by
// default (budget: a small share of 16.7 ms).
void BM_RaceFrame(benchmark::State& state) {
    RaceScene s;
    s.config.game.cohortFakeMulti = 1;  // the remote default; the shipped file alone says 0
    s.gm->LoadLevel(0);
    s.Frames(3);
    s.gm->StartLevel();
    const Level* level = s.gm->currentLevel.get();
    if (!level || level->cars.size() != 4) {
        state.SkipWithError("the race does not have the player and three opponents");
        return;
    }
    state.counters["cars"] = static_cast<double>(level->cars.size());
    eng::Input::SetSimulatedHold(true);
    int frames = 0;
    for (auto _ : state) {
        s.engine->Frame(0);
        if (++frames == 600) {  // past the first stretch: start again so the car keeps driving
            state.PauseTiming();
            s.gm->LoadLevel(0);
            s.Frames(3);
            s.gm->StartLevel();
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

// The per-frame ranking of a full grid whose order changes every frame.
void BM_Rerank(benchmark::State& state) {
    std::vector<float> xs{10.f, 12.f, 8.f, 15.f, 11.f, 9.f};
    std::vector<int> cars{0, 1, 2, 3, 4, 5};
    int tick = 0;
    for (auto _ : state) {
        xs[static_cast<std::size_t>(tick % 6)] += 4.f;
        ++tick;
        benchmark::DoNotOptimize(Level::Rerank(cars, [&](int i) { return xs[static_cast<std::size_t>(i)]; }));
    }
}
BENCHMARK(BM_Rerank);

}  // namespace
