/*
 * Boots an engine with a fixed time step, adds display, physics and tweens, and lets the sandbox
 * scene activate before a test gets control. Tests then step it frame by frame and read the car,
 * bridge and water through non-owning pointers. Input state is process-wide, so it is reset both
 * before a world starts and after its engine is gone. A static hash over the bodies lets two runs
 * be compared bit for bit.
 */
#pragma once
// The sandbox scene in a fresh engine with the fixed clock, with or without pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Scene.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/tween/Tween.h>

#include "sandbox/SandboxBridge.h"
#include "sandbox/SandboxCar.h"
#include "sandbox/SandboxScene.h"
#include "sandbox/SandboxWater.h"

namespace sandbox_test {

// Cuts at the last "/tests/", so /src/tests/sandbox/X.h gives /src. Without a match the whole path
// comes back.
inline std::string RepoDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/tests/"));
}

// Builds the engine the way the game's runner does (display, physics, tweens), loads scene 2 and
// runs the frame that activates it.
class SandboxWorld {
public:
    explicit SandboxWorld(eng::DisplayMode mode = eng::DisplayMode::None, int width = 320, int height = 180,
                          bool hold = true) {
        eng::Files::SetAssetsPath(RepoDir() + "/data");
        eng::Input::Reset();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        display = eng::Display::Create(*engine, {mode, width, height, "sandbox test"});
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        RegisterSandboxScene();
        eng::Scenes::Load(kSandboxSceneIndex);
        // The lookups below need this frame, since nothing is found before the scene is active. It
        // also counts towards a run: Frames(599) ends on frame 600.
        engine->Frame(0);
        // Set after the activation frame, so that first frame runs without the hold.
        eng::Input::SetSimulatedHold(hold);
        car = eng::Object::FindObjectOfType<sandbox::SandboxCar>();
        bridge = eng::Object::FindObjectOfType<sandbox::SandboxBridge>();
        water = eng::Object::FindObjectOfType<sandbox::SandboxWater>();
    }
    ~SandboxWorld() {
        engine.reset();
        eng::Input::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(0);
            if (display) display->Present();
        }
    }

    // FNV-1a over the exact bits of every body's position, rotation and velocity.
    static std::uint64_t BodiesHash() {
        std::uint64_t h = 1469598103934665603ull;
        auto add = [&h](float f) {
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            for (int i = 0; i < 4; ++i) {
                // Shifting takes the low byte first, so the hash does not depend on the machine's
                // byte order.
                h ^= (u >> (8 * i)) & 0xFFu;
                h *= 1099511628211ull;
            }
        };
        // The order of the bodies feeds into the hash too, so equal hashes need the same order as
        // well as the same values.
        for (eng::Rigidbody2D* rb : eng::Object::FindObjectsOfType<eng::Rigidbody2D>()) {
            add(rb->position().x);
            add(rb->position().y);
            add(rb->rotation());
            add(rb->velocity().x);
            add(rb->velocity().y);
            add(rb->angularVelocity());
        }
        return h;
    }

    std::unique_ptr<eng::Engine> engine;
    eng::Display* display = nullptr;
    sandbox::SandboxCar* car = nullptr;
    sandbox::SandboxBridge* bridge = nullptr;
    sandbox::SandboxWater* water = nullptr;
};

}  // namespace sandbox_test
