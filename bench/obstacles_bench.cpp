// Track content: spawning the biggest shipped obstacle pattern (meshes, colliders, joints), with the
// physics bodies built, as the terrain does for every pattern of a generated track.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/physics/Physics2D.h>

#include "core/catalog/GameAssets.h"
#include "track/obstacles/ObstacleSO.h"

namespace {

// Measures how long obstacle patterns take to spawn and how long a spawned bridge takes to
// simulate. Each benchmark builds its own fixed-timestep engine with a physics world, and sets the
// assets path before it loads a pattern. The two spawning benchmarks time SpawnPatternPieces
// together with the world's Flush and keep the teardown off the clock, while the bridge one spawns
// once and times steps alone. The recursive count here, which includes the starting transform,
// decides which catalog pattern is the biggest.
int CountObjects(const eng::Transform& t) {
    int n = 1;
    for (const eng::Transform* c : t.children()) n += CountObjects(*c);
    return n;
}

void BM_SpawnBiggestPattern(benchmark::State& state) {
    eng::Log::SetConsole(false);
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    eng::Engine engine{cfg};
    auto* world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    GameAssets assets;
    if (!assets.Load(RIDGE_SOURCE_DATA_DIR)) {
        state.SkipWithError("catalog did not load");
        return;
    }
    // Everything hangs under a fresh root, so destroying that one object removes the pattern. The
    // flush belongs to the spawn: without it the cost of building the bodies would slip out of the
    // timed section.
    auto spawn = [&](const ObstacleSO& so) {
        eng::Object* root = eng::Object::Create("Spawner");
        SpawnContext ctx;
        ctx.origin = {50.f, 10.f};
        ctx.parent = &root->transform();
        SpawnPatternPieces(so, ctx);
        world->Flush();
        return root;
    };
    const ObstacleSO* biggest = nullptr;
    int most = 0;
    for (const auto& rel : assets.obstacles) {
        const ObstacleSO* so = ObstacleLibrary::Get(rel);
        if (!so) continue;
        eng::Object* root = spawn(*so);
        const int n = CountObjects(root->transform());
        // The strict comparison keeps the first of equals: counts of 12, 30 and 30 pick the second
        // pattern. The root counts too, so even a pattern that spawns nothing scores 1 and beats
        // the initial 0.
        if (n > most) most = n, biggest = so;
        eng::Object::Destroy(root);
        engine.Frame(0);
    }
    if (!biggest) {
        state.SkipWithError("no pattern loaded");
        return;
    }
    for (auto _ : state) {
        eng::Object* root = spawn(*biggest);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        eng::Object::Destroy(root);
        engine.Frame(0);
        state.ResumeTiming();
    }
    // The label names the chosen pattern, so a change in the data that makes another one the
    // biggest shows in the results.
    state.SetLabel(biggest->name + ", " + std::to_string(most) + " objects");
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_SpawnBiggestPattern)->Unit(benchmark::kMicrosecond);

// One physics step of a spawned bridge pattern with its planks and hinges awake.
void BM_StepBridgePattern(benchmark::State& state) {
    eng::Log::SetConsole(false);
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    eng::Engine engine{cfg};
    auto* world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    const ObstacleSO* so = ObstacleLibrary::Get("patterns/breakable_log_bridge.json");
    if (!so) {
        state.SkipWithError("pattern did not load");
        return;
    }
    SpawnContext ctx;
    SpawnPatternPieces(*so, ctx);
    // Steps continue from one iteration to the next on the same bridge, so 90 iterations simulate
    // one second of it.
    for (auto _ : state) world->Step(1.f / 90.f);
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_StepBridgePattern)->Unit(benchmark::kMicrosecond);

}  // namespace

// Building a pattern must stay linear in its pieces: N loose boulders (a body and a collider each)
// spawned and built. Time per piece should not grow with N.
void BM_SpawnPatternOfNPieces(benchmark::State& state) {
    eng::Log::SetConsole(false);
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    eng::Engine engine{cfg};
    auto* world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    GameAssets assets;
    if (!assets.Load(RIDGE_SOURCE_DATA_DIR)) {
        state.SkipWithError("catalog did not load");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // The pattern goes through the real parser, but once and before the loop, so parsing is not
    // timed. The curve reaches past the last boulder: with 1000 pieces that one stands at x =
    // 1998.
    std::string text = R"({"curve": [[0, 0], [2000, 0]], "objectsDatas": [)";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::string(R"({"template": "Boulder", "position": [)") + std::to_string(i * 2) + ", 1]}";
    text += "]}";
    ObstacleSO so;
    std::string error;
    if (!ParseObstacleSO(text, "many.json", so, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        eng::Object* root = eng::Object::Create("Spawner");
        SpawnContext ctx;
        ctx.origin = {50.f, 10.f};
        ctx.parent = &root->transform();
        SpawnPatternPieces(so, ctx);
        world->Flush();
        state.PauseTiming();
        eng::Object::Destroy(root);
        engine.Frame(0);
        state.ResumeTiming();
    }
    // Counting pieces as items makes the three sizes comparable: 100 pieces in 1 ms and 1000 in 10
    // ms both give 100,000 a second.
    state.SetItemsProcessed(state.iterations() * n);
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_SpawnPatternOfNPieces)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);
