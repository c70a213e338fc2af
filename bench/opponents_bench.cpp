// Opponents: the pace tables alone, and a whole race frame with five opponents and the player on a
// 1000-point hilly track (their probes, decisions, physics, name tags and the ranking).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Camera.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/Level.h"
#include "race/car/CarController.h"
#include "race/car/CarFactory.h"
#include "race/car/CarTestTrack.h"
#include "race/opponents/OpponentRules.h"
#include "race/opponents/OpponentSpawner.h"

namespace {

// Times the opponents' speed tables alone and a full race frame with a player and the opponents.
// The scene loads configuration and catalog, creates the engine and its systems, builds a track
// and spawns the cars into one list; the frame benchmark then advances the engine and reranks that
// list each iteration. Console logging, simulated input and the input gate on CarController are
// global, so the destructor resets them.
struct OpponentScene {
    GameConfig config;
    GameAssets assets;
    GameDatas datas;
    ContentOps ops{datas, assets, config};
    std::unique_ptr<eng::Engine> engine;
    CarController* player = nullptr;
    std::vector<CarController*> cars;

    explicit OpponentScene(int cohortNewAI) {
        eng::Log::SetConsole(false);
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Files::SetPersistentDataPath("/tmp/ridge_opponents_bench");
        config.Load(RIDGE_SOURCE_DATA_DIR);
        assets.Load(RIDGE_SOURCE_DATA_DIR);
        // Set after Load, which could otherwise overwrite them, and before the opponents are
        // spawned.
        config.game.cohortFakeMulti = 1;
        config.game.cohortNewAI = cohortNewAI;
        ops.WireHolder();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        CarController::raceAllowsInput = [] { return true; };
        CarTestTrackOptions o;
        o.length = 3000.f;
        o.pointCount = 1000;
        o.hillHeight = 3.f;
        o.ramp = false;
        CarTestTrack::Build(o);
        eng::Object::Create("MainCamera")->AddComponent<eng::Camera>();
        player = car_factory::SpawnPlayerCar(&ops, nullptr, {0.f, 3.f});
        OpponentSpawnContext ctx;
        ctx.labels = &eng::Object::Create("Labels")->transform();
        ctx.content = &ops;
        ctx.player = player;
        ctx.arrival = {2900.f, 0.f};
        ctx.count = 5;
        cars.push_back(player);
        for (CarController* c : SpawnOpponents(ctx)) cars.push_back(c);
        // The touch is held through 60 untimed frames, so measuring does not begin at the spawn.
        eng::Input::SetSimulatedHold(true);
        for (int i = 0; i < 60; ++i) engine->Frame(0);
    }
    void Rank() {
        // Ranks are handed out only when Rerank returns true. They count down from 6, index 0
        // getting 6 and index 5 getting 1, so this relies on six cars in ascending order of x.
        if (Level::Rerank(cars, [](CarController* c) { return c->position().x; }))
            for (int i = 0; i < static_cast<int>(cars.size()); ++i) cars[static_cast<size_t>(i)]->UpdateRank(6 - i);
    }
    ~OpponentScene() {
        // The engine goes first, while the content its objects point to is alive and the input
        // gate is still set.
        engine.reset();
        eng::Input::Reset();
        CarController::raceAllowsInput = nullptr;
        eng::Log::SetConsole(true);
    }
};

}  // namespace

static void BM_OpponentSpeedTables(benchmark::State& state) {
    float x = 10.f, acc = 0.f;
    for (auto _ : state) {
        // The input changes on every iteration and wraps above 400, which keeps the third argument
        // between 0.025 and 1. The sum is used after the loop so the calls cannot be optimised
        // away.
        x += 0.37f;
        if (x > 400.f) x = 10.f;
        acc += opponent_rules::Classic(x, 200.f, x / 400.f, 2).speed;
        acc += opponent_rules::Newer(x, 200.f, x / 400.f, 2, 1.f, true, 0.7f).speed;
    }
    benchmark::DoNotOptimize(acc);
}
BENCHMARK(BM_OpponentSpeedTables);

// One race frame with five opponents (arg 0: classic, 1: newer controller).
static void BM_RaceFrameFiveOpponents(benchmark::State& state) {
    OpponentScene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.engine->Frame(0);
        s.Rank();
    }
    benchmark::DoNotOptimize(s.cars.back()->position());
}
// The count is fixed because the cars advance with every frame: both controllers are timed over
// the same 1500 frames after the warm-up.
BENCHMARK(BM_RaceFrameFiveOpponents)->Arg(0)->Arg(1)->Iterations(1500);
