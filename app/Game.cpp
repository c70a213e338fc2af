#include "app/Game.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/Time.h>
#include <engine/audio/Audio.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/tween/Tween.h>
#include <engine/render/Display.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "app/FrameStats.h"
#include "app/GameScenes.h"
#include "core/Random.h"
#include "app/MainSceneManager.h"
#include "core/config/GameConfig.h"
#include "core/sound/Vibration.h"
#include "race/RaceRun.h"
#include "sandbox/SandboxScene.h"
#include "services/MDRemoteConfig.h"
#include "track/TrackView.h"

namespace {
eng::DisplayMode ToDisplayMode(RenderMode m) {
    switch (m) {
        case RenderMode::Window: return eng::DisplayMode::Window;
        case RenderMode::Headless: return eng::DisplayMode::Headless;
        case RenderMode::None: return eng::DisplayMode::None;
    }
    return eng::DisplayMode::None;
}
const char* RenderModeName(RenderMode m) {
    return m == RenderMode::Window ? "window" : m == RenderMode::Headless ? "headless" : "none";
}

#ifdef RIDGE_SOURCE_DATA_DIR
constexpr const char* kSourceData = RIDGE_SOURCE_DATA_DIR;
#else
constexpr const char* kSourceData = "";
#endif
}  // namespace

int RunGame(const GameOptions& opt) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    if (!opt.logFile.empty() && !eng::Log::OpenFile(opt.logFile)) {
        std::fprintf(stderr, "ridgerun: cannot open log file %s\n", opt.logFile.c_str());
        return 2;
    }
    if (!opt.dataDir.empty()) {
        if (!eng::Files::MakeDirs(opt.dataDir)) {
            std::fprintf(stderr, "ridgerun: cannot create data folder %s\n", opt.dataDir.c_str());
            return 2;
        }
        eng::Files::SetPersistentDataPath(opt.dataDir);
    }
    if (!opt.assetsDir.empty()) eng::Files::SetAssetsPath(opt.assetsDir);
    else if (*kSourceData && eng::Files::Exists(kSourceData)) eng::Files::SetAssetsPath(kSourceData);
    eng::Prefs::Reload();

    if (!opt.trackView.empty()) {
        // A level that cannot be shown is a bad argument: say so before anything else starts.
        TrackViewOptions tv;
        tv.level = opt.trackView;
        tv.from = opt.trackFrom;
        tv.to = opt.trackTo;
        std::string err;
        eng::Log::SetConsole(false);  // the check's own log lines would bury the one-line answer
        const int scene = RegisterTrackViewScene(tv, &err);
        eng::Log::SetConsole(true);
        if (scene < 0) {
            std::fprintf(stderr, "ridgerun: --track-view %s: %s (see --help)\n", opt.trackView.c_str(), err.c_str());
            return 2;
        }
    }
    if (opt.seed) Random::Shared().Seed(*opt.seed);
    for (const std::string& kv : opt.remote) {
        std::string err;
        if (!MDRemoteConfig::AddOverride(kv, &err)) {
            std::fprintf(stderr, "ridgerun: --remote %s: %s (see --help)\n", kv.c_str(), err.c_str());
            return 2;
        }
    }

    GameSharedData shared;
    std::string error;
    if (!shared.Load(eng::Files::AssetsPath(), &error)) {
        eng::LogError("Cannot start: ", error);
        return 1;
    }

    eng::EngineConfig cfg;
    cfg.fixedDt = opt.fixedDt;
    eng::Engine engine(cfg);
    eng::Display* display = eng::Display::Create(engine, {ToDisplayMode(opt.render), opt.width, opt.height, "Ridgerun"});
    if (!display) {
        eng::LogError("Cannot start: no display");
        return 1;
    }
    // Physics steps before tweens and audio in each frame; all exist before the first object does.
    engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    engine.AddSystem(std::make_unique<eng::TweenManager>());
    eng::AudioSystem::Install(engine);
    shared.datas->setMixerParam = [](std::string_view name, float dB) { eng::SetAudioMixerParameter(name, dB); };
    ApplicationManager::onVibrationSetting = [](bool on) { Vibration::SetHapticsActive(on); };

    bool ready = false;
    auto readyListener = MainSceneManager::onMainPanelOpened.Add([&] {
        if (!ready) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            eng::LogInfo("Start-up took ", eng::Fixed(ms, 1), " ms");
        }
        ready = true;
    });

    if (opt.autoplay || opt.races > 0 || opt.level >= 0 || opt.tournament >= 0 || !opt.reportPath.empty()) {
        RaceRunOptions run;
        run.autoplay = opt.autoplay;
        run.races = opt.races;
        run.level = opt.level;
        run.tournament = opt.tournament;
        run.reportPath = opt.reportPath;
        ConfigureRaceRun(run);
    }
    RegisterGameScenes(shared);
    if (opt.sandbox) {
        RegisterSandboxScene();
        eng::Scenes::Load(kSandboxSceneIndex);
        // Without a window nobody can touch the screen: drive with the touch held.
        if (opt.render != RenderMode::Window) eng::Input::SetSimulatedHold(true);
    } else if (!opt.trackView.empty()) {
        eng::Scenes::Load(kTrackViewSceneIndex);
    } else {
        eng::Scenes::Load(0);
    }

    int frames = 0;
    FrameStats frameStats;
    auto last = Clock::now();
    while (!engine.quitRequested()) {
        const auto frameStart = Clock::now();
        const bool measured = !opt.frameStatsPath.empty() && ready;  // the loading screen is not the game
        eng::PlatformEvents ev;
        display->PumpEvents(ev);
        if (ev.quit) break;
        if (ev.pauseChange != 0) {
            const bool paused = ev.pauseChange > 0;
            if (auto* audio = eng::AudioSystem::Current()) audio->SetPaused(paused);
            engine.SetApplicationPaused(paused);
        }

        const auto now = Clock::now();
        const double wall = std::chrono::duration<double>(now - last).count();
        last = now;
        engine.Frame(wall);
        display->Present();
        if (measured) frameStats.Add(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        ++frames;
        if (opt.frames > 0 && frames >= opt.frames) break;
        if (opt.quitOnReady && ready) break;
        // A window without vertical sync would spin: hold the target frame rate.
        if (opt.render == RenderMode::Window && !opt.fixedDt) {
            const double target = 1.0 / std::max(1, eng::Time::TargetFrameRate());
            const double spent = std::chrono::duration<double>(Clock::now() - now).count();
            if (spent < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - spent));
        }
    }

    int code = 0;
    if (!opt.screenshot.empty() && !display->SaveScreenshot(opt.screenshot)) code = 1;
    if (!opt.frameStatsPath.empty() &&
        !frameStats.Write(opt.frameStatsPath, FrameStats::PeakResidentMiB(), RenderModeName(opt.render)))
        code = 1;
    MainSceneManager::onMainPanelOpened.Remove(readyListener);
    engine.Shutdown();  // OnApplicationQuit: the application manager saves here
    eng::Prefs::Save();
    eng::LogInfo("Quit after ", frames, " frames");
    ApplicationManager::onVibrationSetting = nullptr;
    ApplicationManager::ResetStatics();
    return code;
}
