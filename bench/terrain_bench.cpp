// Building a level's ground and pieces: the longest shipped level and a generated one.
#include <benchmark/benchmark.h>

#include <memory>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/physics/Physics2D.h>

#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"
#include "track/terrain/TrackBuilder.h"
#include "track/terrain/TrackEnviro.h"
#include "track/terrain/TrackLevel.h"

namespace {

// Level data shared by both benchmarks. ok stays false unless the catalog, the config, at least
// one level of positive length and the random level all loaded.
struct TerrainBenchData {
    GameAssets assets;
    GameConfig config;
    LevelDatas longest, random;
    bool ok = false;
    TerrainBenchData() {
        const std::string dir = RIDGE_SOURCE_DATA_DIR;
        eng::Files::SetAssetsPath(dir);
        std::string err;
        if (!assets.Load(dir, &err) || !config.Load(dir, &err)) return;
        // Starting at 0 with a strict comparison passes over levels without a positive xScale and
        // keeps the first of equals: lengths 300, 500, 500 select the second.
        float best = 0.f;
        std::vector<std::string> all = assets.shortLevels;
        all.insert(all.end(), assets.LongLevels.begin(), assets.LongLevels.end());
        for (const auto& f : all) {
            LevelDatas d;
            DataReport r;
            if (LoadLevelDatas(dir + "/" + f, f, d, r) && d.xScale > best) {
                best = d.xScale;
                longest = d;
            }
        }
        DataReport r;
        ok = best > 0.f && LoadLevelDatas(dir + "/" + assets.randomLevel, assets.randomLevel, random, r);
    }
};

// The function-local static loads on the first call and is reused afterwards. BuildOnce calls it
// ahead of its loop, so file reading is never timed.
TerrainBenchData& Data() {
    static TerrainBenchData d;
    return d;
}

void BuildOnce(benchmark::State& state, bool generated) {
    TerrainBenchData& d = Data();
    if (!d.ok) {
        state.SkipWithError("shipped data did not load");
        return;
    }
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    eng::Engine engine{cfg};
    auto* world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    // Both setters receive pointers into the static data, which outlives the run; they are set
    // back to null after the loop.
    SetTrackAssets(&d.assets);
    SetTrackConfigOverride(&d.config);
    engine.Frame(0);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        // Seeds run 1, 2, 3 and so on, restarting at 1 on each call, so repeated runs go through
        // the same sequence.
        Random::Shared().Seed(seed++);
        TrackBuildOptions o;
        BuiltTrack t = generated ? BuildRandomTrack(d.random, o) : BuildTrack(d.longest, o);
        // Collider pieces are cut when the physics world first steps with them: part of the build.
        world->Step(1.f / 90.f);
        benchmark::DoNotOptimize(t.root);
        // Teardown and the frame after it are untimed, leaving the build and one physics step in
        // the figure.
        state.PauseTiming();
        eng::Object::Destroy(t.root);
        engine.Frame(0);
        state.ResumeTiming();
    }
    SetTrackAssets(nullptr);
    SetTrackConfigOverride(nullptr);
}

void BM_TerrainBuildLongestLevel(benchmark::State& state) { BuildOnce(state, false); }
void BM_TerrainBuildGeneratedLevel(benchmark::State& state) { BuildOnce(state, true); }

}  // namespace

BENCHMARK(BM_TerrainBuildLongestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainBuildGeneratedLevel)->Unit(benchmark::kMillisecond);
