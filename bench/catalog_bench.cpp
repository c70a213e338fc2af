// Start-up cost of the shipped configuration and catalog, and of the random item pick the win flow
// and the daily gift make.
#include <benchmark/benchmark.h>

#include <engine/Files.h>
#include <engine/Log.h>

#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"

namespace {

const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;

void BM_LoadShippedCatalog(benchmark::State& state) {
    // Messages below Error would add logging time to the measured load. Info is set again after
    // the loop, since the level is shared with the benchmarks that follow.
    eng::Log::SetMinLevel(eng::LogLevel::Error);
    for (auto _ : state) {
        // A fresh object per iteration makes each pass a full load; its construction and
        // destruction are timed with it.
        GameAssets assets;
        std::string error;
        // SkipWithError marks the run as failed, and the loop ends after this pass.
        if (!assets.Load(kDataDir, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(assets.cars.data());
    }
    eng::Log::SetMinLevel(eng::LogLevel::Info);
}
BENCHMARK(BM_LoadShippedCatalog)->Unit(benchmark::kMillisecond);

void BM_LoadShippedConfig(benchmark::State& state) {
    eng::Log::SetMinLevel(eng::LogLevel::Error);
    for (auto _ : state) {
        GameConfig config;
        std::string error;
        if (!config.Load(kDataDir, &error)) state.SkipWithError(error.c_str());
        // Using a loaded field keeps the compiler from dropping the load as unused.
        benchmark::DoNotOptimize(config.game.carUpgradeCount);
    }
    eng::Log::SetMinLevel(eng::LogLevel::Info);
}
BENCHMARK(BM_LoadShippedConfig)->Unit(benchmark::kMicrosecond);

void BM_SelectRandomUnlockableContent(benchmark::State& state) {
    eng::Log::SetMinLevel(eng::LogLevel::Error);
    GameAssets assets;
    GameConfig config;
    std::string error;
    assets.Load(kDataDir, &error);
    GameDatas datas;
    ContentOps ops(datas, assets, config);
    ops.WireHolder();
    // The fixed seed gives the same sequence of random numbers in each run. Loading, wiring and
    // seeding stay outside the loop, so only the pick is timed.
    Random rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(ops.SelectRandomUnlockableContent(&rng));
    eng::Log::SetMinLevel(eng::LogLevel::Info);
}
BENCHMARK(BM_SelectRandomUnlockableContent);

}  // namespace
