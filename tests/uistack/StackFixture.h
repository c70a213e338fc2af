/*
 * Boots a whole engine for a test and takes it down again, so that a test body just opens UI, taps
 * and steps frames. SetUp first puts the process-wide state in place (screen, input, paths, prefs,
 * statics), then creates the engine, loads the shared data and attaches the application manager to
 * it. Time moves by hand: Frames runs the loop and Tap places injected touches between frames.
 * Since the global state outlives a fixture, TearDown resets what the next test would otherwise
 * inherit.
 */
#pragma once
// The game's UI stack on a running engine: the shipped configuration and catalog, an application
// manager on a temporary data folder, and a canvas with panels and popups made for the tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Platform.h>
#include <engine/Prefs.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/render/Screen.h>
#include <engine/tween/Tween.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include "core/ApplicationManager.h"
#include "core/Culture.h"
#include "core/GameDatas.h"
#include "app/GameScenes.h"
#include "core/config/GameConfig.h"
#include "services/MDAnalytics.h"
#include "services/MDMediation.h"
#include "support/TestSupport.h"
#include "ui/AUIManager.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"

namespace stacktest {

class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetConsole(false);
        eng::Screen::SetSize(1920, 1080);
        eng::Input::Reset();
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Prefs::Reload();
        eng::Platform::SetNetworkReachable(true);
        ApplicationManager::ResetStatics();
        MDMediation::SetStandInVideoLoaded(true);
        MDMediation::standInVideoSeconds = 1.f;
        MDAnalytics::ClearRecorded();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        std::string error;
        // A failed load returns from SetUp here, before the manager is created; gtest then skips
        // the test body but still runs TearDown.
        ASSERT_TRUE(shared.Load(RIDGE_SOURCE_DATA_DIR, &error)) << error;
        // The manager is handed raw pointers into shared, so shared has to outlive the engine.
        eng::Object::Create("ApplicationManager")
            ->AddComponent<ApplicationManager>(ApplicationManager::SharedData{shared.config.get(), shared.assets.get(), shared.datas.get()});
        Frames(2);
        ApplicationManager::currentCulture = Cultures::ForLanguage("English");  // the figures below are English
    }
    void TearDown() override {
        // The engine goes first, while the shared data and the temporary folder still exist.
        engine.reset();
        eng::Time::SetTimeScale(1.f);
        ApplicationManager::ResetStatics();
        eng::Input::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    // Centre of an object's rectangle on screen.
    static glm::vec2 CentreOf(const eng::Object* o) {
        glm::vec2 c[4];
        o->GetComponent<eng::RectTransform>()->GetScreenCorners(c);
        // Corners 0 and 2 lie on a diagonal, so their midpoint is the centre: (100, 50) and (300,
        // 150) give (200, 100).
        return (c[0] + c[2]) * 0.5f;
    }
    // Press and release carry the same touch id, with a frame between them so that the press is
    // seen before the release arrives.
    void Tap(glm::vec2 p) {
        eng::Input::InjectTouch(3, eng::TouchPhase::Began, p);
        Frames(1);
        eng::Input::InjectTouch(3, eng::TouchPhase::Ended, p);
        Frames(2);
    }
    void Tap(const eng::Object* o) { Tap(CentreOf(o)); }

    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameSharedData shared;
    // Declared last and so destroyed first, ahead of the data it works on.
    std::unique_ptr<eng::Engine> engine;
};

}  // namespace stacktest
