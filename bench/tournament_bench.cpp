// Drawing the tournament map at its first showing: the sea, every nation's land with its borders and
// markers, from the shipped nation list (the frame of the first showing pays it).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/catalog/GameAssets.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/render/Screen.h"
#include "tournament/FederationTerritory.h"
#include "ui/UiFactory.h"

namespace {

void BM_DrawTournamentMap(benchmark::State& state) {
    eng::Log::SetConsole(false);
    eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    eng::Screen::SetSize(1920, 1080);
    GameAssets assets;
    std::string error;
    if (!assets.Load(RIDGE_SOURCE_DATA_DIR, &error)) state.SkipWithError(error.c_str());
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    auto engine = std::make_unique<eng::Engine>(cfg);
    eng::Object* canvas = UiFactory::MakeCanvas("Canvas", 0);
    for (auto _ : state) {
        eng::Object* map = UiFactory::MakeRect("WorldMap", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {600.f, 400.f});
        auto nations = tournament_map::Build(map, assets.listNationInfos);
        benchmark::DoNotOptimize(nations.data());
        state.PauseTiming();
        eng::Object::Destroy(map);
        engine->Frame(0);
        state.ResumeTiming();
    }
    engine.reset();
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_DrawTournamentMap)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
