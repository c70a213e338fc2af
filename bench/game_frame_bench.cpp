// One frame of the game itself at 1280x720, headless: the shipped first campaign level with the
// player and the three default opponents, their name tags, the HUD, trails and dust, the autopilot
// driving. Reports the median and p99 frame times (counters "median_ms", "p99_ms") and the draw calls.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/render/Display.h>
#include <engine/tween/Tween.h>

#include "app/GameScenes.h"
#include "core/ApplicationManager.h"
#include "core/Random.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/RaceRun.h"
#include "services/MDRemoteConfig.h"

namespace {

constexpr int kMeasuredFrames = 300;

void RaceFrame720p(benchmark::State& state, float sceneScale) {
    using namespace eng;
    Log::SetConsole(false);
    char tmpl[] = "/tmp/ridge-frame-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Files::SetPersistentDataPath(dir);  // a scratch save, never the player's
    Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    Prefs::Reload();
    ApplicationManager::ResetStatics();
    MDRemoteConfig::ClearOverrides();
    Input::Reset();
    Random::Shared().Seed(1);
    {
        GameSharedData shared;
        std::string error;
        if (!shared.Load(RIDGE_SOURCE_DATA_DIR, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        RaceRunOptions run;
        run.autoplay = true;
        ConfigureRaceRun(run);
        EngineConfig cfg;
        cfg.fixedDt = true;
        auto engine = std::make_unique<Engine>(cfg);
        Display* display = Display::Create(*engine, {DisplayMode::Headless, 1280, 720, "bench"});
        if (!display) {
            state.SkipWithError("headless display unavailable");
            return;
        }
        display->SetRenderScale(sceneScale);
        engine->AddSystem(std::make_unique<PhysicsWorld>());
        engine->AddSystem(std::make_unique<TweenManager>());
        AudioSystem::Install(*engine);
        RegisterGameScenes(shared);
        Scenes::Load(0);
        // Until the race runs and the cars are away from the grid.
        GameManager* gm = nullptr;
        int frames = 0;
        for (; frames < 60 * 30; ++frames) {
            engine->Frame(0);
            gm = Object::FindObjectOfType<GameManager>();
            if (gm && gm->gameState == GameState::InGame) break;
        }
        for (int i = 0; i < 60; ++i) engine->Frame(0);
        display->Finish();
        const Level* level = gm ? gm->currentLevel.get() : nullptr;
        if (!level || gm->gameState != GameState::InGame || level->cars.size() != 4) {
            state.SkipWithError("no race with the player and three opponents under way");
        } else {
            std::vector<double> ms;
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                engine->Frame(0);
                display->Finish();
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                state.SetIterationTime(s);
                ms.push_back(s * 1000.0);
            }
            if (const char* shot = std::getenv("RIDGE_BENCH_SCREENSHOT")) display->SaveScreenshot(shot);
            std::sort(ms.begin(), ms.end());
            if (!ms.empty()) {
                state.counters["median_ms"] = ms[ms.size() / 2];
                state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
            }
            state.counters["draw_calls"] = display->lastDrawCalls();
            state.counters["cars"] = static_cast<double>(level->cars.size());
        }
        engine.reset();
    }
    ResetRaceRun();
    ApplicationManager::ResetStatics();
    Scenes::ClearRegistry();
    Input::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    Log::SetConsole(true);
}
void BM_GameRaceFrame720p(benchmark::State& state) { RaceFrame720p(state, 1.f); }
// The same frame with the 3D scene at half the resolution each way, stretched, the HUD at full.
void BM_GameRaceFrame720pHalfScene(benchmark::State& state) { RaceFrame720p(state, 0.5f); }
BENCHMARK(BM_GameRaceFrame720p)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);
BENCHMARK(BM_GameRaceFrame720pHalfScene)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);

}  // namespace
