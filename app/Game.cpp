/*
 * Takes a parsed command line through start-up, the frame loop and shutdown. RunGame first checks
 * the arguments that need no shipped data, then loads the data, creates the engine and display,
 * and queues the first scene. What the frames need sits in one shared state object, held by both
 * the frame and the finish callbacks that go to the main loop. The frame callback returns false to
 * end the run, and finish then writes the requested files, shuts the engine down and gives the
 * exit code. The two helpers for unattended runs are polled from the frame callback until they
 * report true.
 */
#include "app/Game.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <thread>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/render/RenderScale.h>
#include <engine/MainLoop.h>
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
#include "core/catalog/GameAssets.h"
#include "app/FrameStats.h"
#include "app/GameScenes.h"
#include "core/Random.h"
#include "app/MainSceneManager.h"
#include "app/MenuWiring.h"
#include "core/config/GameConfig.h"
#include "core/sound/Vibration.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/RaceRun.h"
#include "sandbox/SandboxScene.h"
#include "services/MDRemoteConfig.h"
#include "services/MDSettings.h"
#include "track/TrackView.h"
#include "ui/AUIManager.h"
#include "ui/PushButton.h"
#include "ui/Screens.h"
#include "services/MDGDPR.h"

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
// Unattended runs (the autopilot, a named screen) answer the first launch's consent question the way a
// tap on its play button does, so what they show or play is not covered by it. True once answered or
// once nobody asks.
bool AnswerConsentIfAsked(int frame) {
    // There may be no consent object yet, or one that is not showing, so the caller keeps asking
    // until this returns true.
    NewGDPR* consent = NewGDPR::Instance();
    if (consent && consent->isShowing() && consent->playButton) {
        eng::LogInfo("Unattended run: the consent question is answered with play");
        consent->playButton->InvokeOnClick();
        return true;
    }
    // Gives up waiting after frame 600. The caller asks at every fifth frame, so the first count
    // that passes is 605.
    return frame > 600;
}

// The named screen opens once the level behind the main menu is built (true once it did).
bool OpenScreenWhenBuilt(const std::string& name) {
    // Each pointer depends on the one before it, and a null anywhere in the chain means "not yet".
    // The cast also gives null while another scene's manager is current, such as during loading.
    auto* scene = dynamic_cast<MainSceneManager*>(ApplicationManager::currentSceneManager);
    GameManager* gm = scene ? scene->gameManager : nullptr;
    MainSceneUIManager* ui = scene ? scene->UI() : nullptr;
    Level* level = gm ? gm->currentLevel.get() : nullptr;
    if (!ui || !gm || gm->loading() || !level || !level->carsSpawned()) return false;
    screens::Open(name, *ui, *gm);
    return true;
}
}  // namespace

// Returns 2 for an argument that cannot be used and 1 when the data or the display cannot be
// brought up; after that the result comes from the main loop. The steps are ordered: paths come
// before whatever reads from them, and cheap argument checks before the data load.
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
    // Has to follow the choice of data folder, because the preferences are kept there.
    eng::Prefs::Reload();

    if (!opt.trackView.empty()) {
        // A level that cannot be shown is a bad argument: say so before anything else starts.
        TrackViewOptions tv;
        tv.level = opt.trackView;
        tv.from = opt.trackFrom;
        tv.to = opt.trackTo;
        std::string err;
        eng::Log::SetConsole(false);  // the check's own log lines would bury the one-line answer
        // A negative index means the level was refused, with the reason in err. On success the
        // scene stays registered for the load further down.
        const int scene = RegisterTrackViewScene(tv, &err);
        eng::Log::SetConsole(true);
        if (scene < 0) {
            std::fprintf(stderr, "ridgerun: --track-view %s: %s (see --help)\n", opt.trackView.c_str(), err.c_str());
            return 2;
        }
    }
    // Comes before the --screen check, which looks the name up among the registered screens.
    RegisterMenuScreens();
    if (!opt.screen.empty() && !screens::Has(opt.screen)) {
        std::string names;
        for (const std::string& n : screens::Names()) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "ridgerun: --screen %s: no such screen (one of: %s)\n", opt.screen.c_str(), names.c_str());
        return 2;
    }
    // Tests whether a seed was given, not its value, so --seed 0 counts as a seed.
    if (opt.seed) Random::Shared().Seed(*opt.seed);
    if (!opt.reportPath.empty()) {
        // Found out now rather than after the races it was meant to record.
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(opt.reportPath).parent_path();
        // A bare name such as out.json has no parent path and means the current folder.
        if (folder.empty()) folder = ".";
        const char* problem = std::filesystem::is_directory(opt.reportPath, ec) ? "is a folder"
                              : !std::filesystem::is_directory(folder, ec)    ? "is in a folder that does not exist"
                                                                               : nullptr;
        if (problem) {
            std::fprintf(stderr, "ridgerun: --report %s: %s (see --help)\n", opt.reportPath.c_str(), problem);
            return 2;
        }
    }
    for (const std::string& kv : opt.remote) {
        std::string err;
        // Splits at the first '=', so a=b=c is key a with value b=c. The value is checked against
        // the game's configuration before the override is added.
        const auto eq = kv.find('=');
        if (eq != std::string::npos && !GameConfig::CheckRemoteOverride(kv.substr(0, eq), kv.substr(eq + 1), &err)) {
            std::fprintf(stderr, "ridgerun: --remote %s: %s (see --help)\n", kv.c_str(), err.c_str());
            return 2;
        }
        if (!MDRemoteConfig::AddOverride(kv, &err)) {
            std::fprintf(stderr, "ridgerun: --remote %s: %s (see --help)\n", kv.c_str(), err.c_str());
            return 2;
        }
    }

    if (!opt.apiUrl.empty()) MDPublisherSettings::SetApiUrl(opt.apiUrl);

    // Everything the frames use lives here: in a browser RunGame returns before the first frame.
    struct RunState {
        // A copy, since the frames may outlive the caller's options.
        GameOptions opt;
        // The registered scenes keep a reference to this, so it has to live as long as the engine.
        // Members are destroyed in reverse order, which puts the engine declared below first.
        GameSharedData shared;
        std::unique_ptr<eng::Engine> engine;
        bool ready = false;
        // True means there is nothing left to open; RunGame clears it when --screen is given.
        bool screenOpened = true;
        bool consentHandled = true;
        FrameStats frameStats;
        eng::RenderScaleController renderScale;
        bool autoScale = false;
        int frames = 0;
        Clock::time_point last;
    };
    auto state = std::make_shared<RunState>();
    state->opt = opt;
    state->screenOpened = opt.screen.empty();
    // The question is left for a person to answer unless the run is automatic or shows a named
    // screen. Asking for "consent" itself must not have it answered away.
    state->consentHandled = !(opt.autoplay || (!opt.screen.empty() && opt.screen != "consent"));
    GameSharedData& shared = state->shared;
    std::string error;
    // With a level or a nation to check, the load stays quiet so a bad one gets its single line.
    const bool checkCounts = opt.level >= 0 || opt.tournament >= 0;
    if (checkCounts) eng::Log::SetConsole(false);
    const bool loaded = shared.Load(eng::Files::AssetsPath(), &error);
    if (checkCounts) eng::Log::SetConsole(true);
    if (!loaded) {
        eng::LogError("Cannot start: ", error);
        return 1;
    }
    if (checkCounts) {
        const auto& a = *shared.assets;
        // The campaign is as long as the shorter of the two lists, but an empty long list does not
        // count: 40 short and 35 long levels give 35, 40 short and no long ones give 40.
        const int campaign = static_cast<int>(std::min(a.shortLevels.size(), a.LongLevels.empty() ? a.shortLevels.size()
                                                                                                 : a.LongLevels.size()));
        const std::string bad = CheckOptionsAgainstData(opt, campaign, static_cast<int>(a.listNationInfos.size()));
        if (!bad.empty()) {
            std::fprintf(stderr, "%s\n", bad.c_str());
            return 2;
        }
    }

    eng::EngineConfig cfg;
    cfg.fixedDt = opt.fixedDt;
    state->engine = std::make_unique<eng::Engine>(cfg);
    eng::Engine& engine = *state->engine;
    // Follows the data folder, so --data-dir moves the shader cache as well.
    eng::Display::SetProgramCacheDir(eng::Files::PersistentDataPath() + "/shader-cache");
    eng::Display* display = eng::Display::Create(engine, {ToDisplayMode(opt.render), opt.width, opt.height, "Ridgerun"});
    if (!display) {
        eng::LogError("Cannot start: no display");
        return 1;
    }
    // Physics steps before tweens and audio in each frame; all exist before the first object does.
    engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
    engine.AddSystem(std::make_unique<eng::TweenManager>());
    eng::AudioConfig audio;
    audio.openDevice = opt.render == RenderMode::Window;  // off-screen runs are tools and tests
    eng::AudioSystem::Install(engine, audio);
    // These hooks let the saved settings reach audio and haptics. The vibration hook is static and
    // outlives this function, so finish clears it.
    shared.datas->setMixerParam = [](std::string_view name, float dB) { eng::SetAudioMixerParameter(name, dB); };
    ApplicationManager::onVibrationSetting = [](bool on) { Vibration::SetHapticsActive(on); };

    // Holds a plain pointer to the state, which is valid because finish removes the listener while
    // it still owns the state. The panel can open again later, but only the first opening logs the
    // start-up time.
    auto readyListener = MainSceneManager::onMainPanelOpened.Add([s = state.get(), t0] {
        if (!s->ready) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            eng::LogInfo("Start-up took ", eng::Fixed(ms, 1), " ms");
        }
        s->ready = true;
    });

    // The race options are set before the first scene is loaded.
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

    // An off-screen shot without a frame count stops at the first frame that shows what was asked
    // for: the track (or sandbox) scene drawn once, or the main scene ready.
    const bool shotWhenReady = opt.render == RenderMode::Headless && !opt.screenshot.empty() && opt.frames <= 0;
    // -1 stands for the game proper, where readiness is told by the main panel opening instead of
    // by a scene index.
    const int shownScene = opt.sandbox ? kSandboxSceneIndex : !opt.trackView.empty() ? kTrackViewSceneIndex : -1;
    if (opt.renderScale > 0.f) display->SetRenderScale(opt.renderScale);
    // A scale given on the command line stays fixed; otherwise only a window adapts it.
    state->autoScale = opt.renderScale <= 0.f && opt.render == RenderMode::Window;
    // Restarts the clock so that the first frame's elapsed time leaves out the set-up above.
    state->last = Clock::now();
    // Captures by value, so it still works after RunGame has returned. The inner engine and opt
    // hide the outer names on purpose: those refer to things that may be gone by then.
    auto frame = [state, display, shotWhenReady, shownScene] {
        eng::Engine& engine = *state->engine;
        const GameOptions& opt = state->opt;
        if (engine.quitRequested()) return false;
        const auto frameStart = Clock::now();
        // Decided before the frame runs, so the frame in which the scene becomes ready is not
        // recorded.
        const bool measured = !opt.frameStatsPath.empty() && state->ready;  // the loading screen is not the game
        // Sampled before the engine's frame. A scene that becomes active during this frame ends
        // the shot on the next one, after it has been active for a whole frame.
        const bool sceneWasActive = shownScene >= 0 && eng::Scenes::ActiveIndex() == shownScene;
        if (!state->consentHandled && state->frames % 5 == 0) state->consentHandled = AnswerConsentIfAsked(state->frames);
        if (!state->screenOpened && state->ready) state->screenOpened = OpenScreenWhenBuilt(opt.screen);
        eng::PlatformEvents ev;
        display->PumpEvents(ev);
        if (ev.quit) return false;
        // Zero means no change, a positive value pauses and a negative one resumes.
        if (ev.pauseChange != 0) {
            const bool paused = ev.pauseChange > 0;
            if (auto* audio = eng::AudioSystem::Current()) audio->SetPaused(paused);
            engine.SetApplicationPaused(paused);
        }

        const auto now = Clock::now();
        // Time since the same point in the previous frame, so it includes any wait in between.
        const double wall = std::chrono::duration<double>(now - state->last).count();
        state->last = now;
        engine.Frame(wall);
        if (state->autoScale && state->ready)  // the work of a game frame, not the wait for the display
            display->SetRenderScale(state->renderScale.AddFrame(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count()));
        display->Present();
        // Taken after Present, unlike the time fed to the render scale above, so the recorded
        // figure includes presenting.
        if (measured) state->frameStats.Add(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        ++state->frames;
        // The counter has already moved on, so --frames 3 presents exactly three frames.
        if (opt.frames > 0 && state->frames >= opt.frames) return false;
        if (opt.quitOnReady && state->ready) return false;
        if (shotWhenReady && (shownScene >= 0 ? sceneWasActive : state->ready)) return false;
        return true;
    };
    // The order matters: the screenshot needs the display, and the preferences are saved after
    // Shutdown so that changes made while quitting are kept. A failed screenshot or statistics
    // file only sets the exit code; the save and the clean-up still run.
    auto finish = [state, display, readyListener] {
        int code = 0;
        const GameOptions& opt = state->opt;
        if (!opt.screenshot.empty() && !display->SaveScreenshot(opt.screenshot)) code = 1;
        if (!opt.frameStatsPath.empty() &&
            !state->frameStats.Write(opt.frameStatsPath, FrameStats::PeakResidentMiB(), RenderModeName(opt.render)))
            code = 1;
        MainSceneManager::onMainPanelOpened.Remove(readyListener);
        state->engine->Shutdown();  // OnApplicationQuit: the application manager saves here
        eng::Prefs::Save();
        eng::LogInfo("Quit after ", state->frames, " frames");
        ApplicationManager::onVibrationSetting = nullptr;
        ApplicationManager::ResetStatics();
        // Destroys the engine while the shared data its objects point to is still alive.
        state->engine.reset();
        return code;
    };
    // A window without vertical sync would spin: hold the target frame rate.
    return eng::RunMainLoop(frame, finish, opt.render == RenderMode::Window && !opt.fixedDt);
}
