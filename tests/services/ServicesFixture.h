#pragma once
// The publisher modules on a running engine, a scratch data folder and the loopback publisher-API
// server; every endpoint points at 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Platform.h>
#include <engine/Prefs.h>
#include <engine/input/Input.h>
#include <engine/render/Screen.h>
#include <engine/tween/Tween.h>

#include "services/MDEventLog.h"
#include "services/MDHttp.h"
#include "services/MDSettings.h"
#include "services/ServicesBootstrap.h"
#include "services/testserver/PublisherTestServer.h"
#include "support/TestSupport.h"

namespace servicestest {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetConsole(false);
        eng::Screen::SetSize(1920, 1080);
        eng::Input::Reset();
        eng::Files::SetPersistentDataPath(dir->path());
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Prefs::Reload();
        ResetPublisherServices();
        MDEventLog::Clear();
        MDDebugSettings::settings().logEnabled = true;  // the log lines are what several tests check
        ASSERT_EQ(SharedKey().size(), 16u) << "the shipped development key";
        server = std::make_unique<PublisherTestServer>(SharedKey());
        ASSERT_GT(server->Start(), 0);
        PointAtServer();
    }
    void TearDown() override {
        engine.reset();
        ResetPublisherServices();
        if (server) server->Stop();
        eng::Platform::SetUtcOverride(0);
    }

    void PointAtServer() {
        auto& ps = MDPublisherSettings::settings();
        ps.apiUrl = server->Url();
        ps.locationUrl = server->Url() + "/v1/location";
    }
    void StartEngine() {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddSystem(std::make_unique<eng::TweenManager>());
    }
    // A launch: a fresh engine with the modules, as the boot scene creates them.
    void Launch(int gdprMode = 1) {
        engine.reset();
        ResetPublisherServices();
        MDDebugSettings::settings().logEnabled = true;
        PointAtServer();
        eng::Prefs::Save();  // what the quit of the previous launch wrote
        eng::Prefs::Reload();
        StartEngine();
        InstallPublisherModules({[gdprMode] { return gdprMode; }});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    // Runs frames until `done` holds or `seconds` of wall time passed.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine->Frame(0);
        }
        return true;
    }

    // What a server received on paths starting with `prefix`.
    static std::vector<PublisherTestServer::Received> Requests(const PublisherTestServer& s, const std::string& prefix) {
        std::vector<PublisherTestServer::Received> out;
        for (auto& r : s.received())
            if (r.path.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }
    static std::string SharedKey() { return MDPublisherSettings::settings().sharedKey; }

    std::unique_ptr<ridge::test::TempDir> dir = std::make_unique<ridge::test::TempDir>();
    std::unique_ptr<PublisherTestServer> server;
    std::unique_ptr<eng::Engine> engine;
    ridge::test::LogCapture log;
};

}  // namespace servicestest
