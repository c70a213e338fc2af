// Cost of one 1280x720 frame of the sandbox scene on the headless renderer, GPU completion included,
// over the 600 frames of the headless run (the car driven from the start over the bridge into the
// pond). Reports the median and the 99th percentile of the frame times and the draw calls.
// Run with LP_NUM_THREADS=2; targets: median under 10 ms, p99 under 16.6 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Display.h"
#include "engine/tween/Tween.h"
#include "sandbox/SandboxScene.h"

namespace {
using namespace eng;

constexpr int kRunFrames = 600;
constexpr int kWarmFrames = 3;  // shader compilation and glyph rasterisation

void BM_SandboxFrame720p(benchmark::State& state) {
    Log::SetConsole(false);
    Files::SetAssetsPath(std::string(RIDGE_SOURCE_DATA_DIR));
    Input::Reset();
    EngineConfig cfg;
    cfg.fixedDt = true;
    auto engine = std::make_unique<Engine>(cfg);
    Display* display = Display::Create(*engine, {DisplayMode::Headless, 1280, 720, "bench"});
    if (!display) {
        state.SkipWithError("headless display unavailable");
        Log::SetConsole(true);
        return;
    }
    engine->AddSystem(std::make_unique<PhysicsWorld>());
    engine->AddSystem(std::make_unique<TweenManager>());
    RegisterSandboxScene();
    Scenes::Load(kSandboxSceneIndex);
    Input::SetSimulatedHold(true);
    for (int i = 0; i < kWarmFrames; ++i) engine->Frame(0);
    display->Finish();

    std::vector<double> ms;
    ms.reserve(kRunFrames);
    int maxDraws = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine->Frame(0);
        display->Finish();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1000.0);
        maxDraws = std::max(maxDraws, display->lastDrawCalls());
    }
    if (const char* shot = std::getenv("RIDGE_BENCH_SCREENSHOT")) display->SaveScreenshot(shot);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
    }
    state.counters["draw_calls"] = display->lastDrawCalls();
    state.counters["max_draw_calls"] = maxDraws;
    engine.reset();
    Input::Reset();
    Log::SetConsole(true);
}
// One iteration per frame of the headless run after the warm-up frames.
BENCHMARK(BM_SandboxFrame720p)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRunFrames - kWarmFrames)
    ->Repetitions(1);

}  // namespace
