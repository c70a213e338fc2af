#pragma once
// A running engine with physics and tweens, the shipped catalog and configuration, a fresh saved
// record, and helpers to spawn the player's car on the test track and step the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/math/Mathf.h>
#include <engine/render/Mesh.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/Vibration.h"
#include "race/car/CarController.h"
#include "race/car/CarFactory.h"
#include "race/car/CarTestTrack.h"
#include "race/car/FlipModule.h"
#include "race/car/Tire.h"
#include "support/TestSupport.h"

namespace car_test {

inline const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;

// The shipped catalog and configuration, loaded once per process (loading is the slow part).
struct Shipped {
    GameConfig config;
    GameAssets assets;
    static Shipped& Get() {
        static Shipped* s = [] {
            auto* p = new Shipped;
            std::string error;
            EXPECT_TRUE(p->config.Load(kDataDir, &error)) << error;
            EXPECT_TRUE(p->assets.Load(kDataDir, &error)) << error;
            return p;
        }();
        return *s;
    }
};

// Everything a car needs, owned by the test: the engine, the config (copied so tests may edit it),
// the catalog, a saved record in a temporary folder, the content operations.
class CarWorld {
public:
    explicit CarWorld(bool withEngine = true) {
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(kDataDir);
        Shipped& s = Shipped::Get();
        config.application = s.config.application;
        config.game = s.config.game;
        config.randomGenerator = s.config.randomGenerator;
        config.game.cohortPlayerFlip = 1;
        ops.WireHolder();
        ops.RepairSavedDatas();
        eng::Input::Reset();
        CarController::raceAllowsInput = [this] { return racing; };
        CarController::isTournamentRace = nullptr;
        Vibration::SetBackend(std::make_unique<RecordingHapticsBackend>());
        Vibration::SetHapticsActive(true);
        if (withEngine) StartEngine();
    }
    ~CarWorld() {
        engine.reset();
        eng::Input::Reset();
        CarController::raceAllowsInput = nullptr;
    }

    void StartEngine() {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        world = engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
    }

    eng::Object* Track(CarTestTrackOptions o = {}) {
        trackOptions = o;
        return CarTestTrack::Build(o);
    }
    CarController* Spawn(glm::vec2 at = {0.f, 3.f}) {
        CarController* car = car_factory::SpawnPlayerCar(&ops, nullptr, at);
        engine->Frame(0);  // Start runs, the physics builds
        return car;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60.0))); }
    void Hold(bool on) { eng::Input::SetSimulatedHold(on); }

    // Holds a car still in the air: no gravity on its bodies.
    static void Float(CarController& car, bool on) {
        for (eng::Rigidbody2D* rb : {car.rigidBody, car.frontTire()->rigidBody, car.backTire()->rigidBody})
            rb->SetGravityScale(on ? 0.f : 1.f);
    }
    // Moves the whole car (teleport) and stops it.
    static void Place(CarController& car, glm::vec2 at, float angle = 0.f) {
        car.transform().SetPosition({at.x, at.y, car.transform().position().z});
        car.transform().SetEulerAngles({0.f, 0.f, angle});
        for (eng::Rigidbody2D* rb : {car.rigidBody, car.frontTire()->rigidBody, car.backTire()->rigidBody}) {
            rb->SetVelocity({0.f, 0.f});
            rb->SetAngularVelocity(0.f);
        }
    }

    ridge::test::TempDir dir;
    GameConfig config;
    GameAssets& assets = Shipped::Get().assets;
    GameDatas datas;
    ContentOps ops{datas, assets, config};
    std::unique_ptr<eng::Engine> engine;
    eng::PhysicsWorld* world = nullptr;
    CarTestTrackOptions trackOptions;
    bool racing = true;
};

inline std::uint64_t Mix(std::uint64_t h, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

}  // namespace car_test
