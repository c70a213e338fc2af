// The player's car: one frame of driving (its physics steps, the tires' probes and mesh rewrites,
// the ground probes) on a 1000-point hilly ground, and the tire deformation alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/car/CarController.h"
#include "race/car/CarFactory.h"
#include "race/car/CarTestTrack.h"
#include "race/car/Tire.h"

namespace {

struct CarScene {
    GameConfig config;
    GameAssets assets;
    GameDatas datas;
    ContentOps ops{datas, assets, config};
    std::unique_ptr<eng::Engine> engine;
    eng::PhysicsWorld* world = nullptr;
    CarController* car = nullptr;

    CarScene() {
        eng::Log::SetConsole(false);
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Files::SetPersistentDataPath("/tmp/ridge_car_bench");
        config.Load(RIDGE_SOURCE_DATA_DIR);
        assets.Load(RIDGE_SOURCE_DATA_DIR);
        config.game.cohortPlayerFlip = 1;
        ops.WireHolder();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        world = engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        CarController::raceAllowsInput = [] { return true; };
        CarTestTrackOptions o;
        o.startX = -20.f;
        o.length = 2000.f;
        o.pointCount = 1000;
        o.hillHeight = 3.f;
        o.ramp = false;
        CarTestTrack::Build(o);
        car = car_factory::SpawnPlayerCar(&ops, nullptr, {0.f, 3.f});
        eng::Input::SetSimulatedHold(true);
        for (int i = 0; i < 60; ++i) engine->Frame(0);
    }
    // Back to the start, still, so a long run never drives off the end of the track.
    void Rewind() {
        car->transform().SetPosition({0.f, 1.f, car->transform().position().z});
        car->transform().SetEulerAngles({0.f, 0.f, 0.f});
        for (eng::Rigidbody2D* rb : {car->rigidBody, car->frontTire()->rigidBody, car->backTire()->rigidBody}) {
            rb->SetVelocity({0.f, 0.f});
            rb->SetAngularVelocity(0.f);
        }
    }
    ~CarScene() {
        engine.reset();
        eng::Input::Reset();
        CarController::raceAllowsInput = nullptr;
        eng::Log::SetConsole(true);
    }
};

}  // namespace

// One physics step of the driven car with its tires: the controller's drive and the world step.
static void BM_CarFixedStep(benchmark::State& state) {
    CarScene s;
    const float dt = 1.f / 90.f;
    int n = 0;
    for (auto _ : state) {
        if (++n % 900 == 0) s.Rewind();  // 10 s of driving, then back to the start
        s.car->FixedUpdate();
        s.world->Step(dt);
    }
    benchmark::DoNotOptimize(s.car->position());
}
BENCHMARK(BM_CarFixedStep);

// One whole frame (1.5 steps, the car's probes, both tires' 20 rays and mesh rewrites, trails).
static void BM_CarFrame(benchmark::State& state) {
    CarScene s;
    int n = 0;
    for (auto _ : state) {
        if (++n % 600 == 0) s.Rewind();
        s.engine->Frame(0);
    }
    benchmark::DoNotOptimize(s.car->position());
}
BENCHMARK(BM_CarFrame);

// The deformation of one tire resting on the ground: 20 probes, some of them hitting it, and the
// vertex rewrite. A tire in the air would measure only misses, so the benchmark refuses to run then.
static void BM_TireDeform(benchmark::State& state) {
    CarScene s;
    Tire* tire = s.car->frontTire();
    tire->Deform();
    if (!(tire->lastMinPressure() < 1.f)) {
        state.SkipWithError("no probe of the tire reaches the ground");
        return;
    }
    for (auto _ : state) tire->Deform();
    state.counters["pressure"] = tire->lastMinPressure();
}
BENCHMARK(BM_TireDeform);
