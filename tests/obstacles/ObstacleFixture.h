/*
 * Gives the track tests an engine that steps real physics at a fixed rate without a display.
 * EngineTest builds the engine and adds the physics world to it; a test then places bodies with
 * Box and moves time on with Frames. Nothing falls, touches or triggers until Frames runs, so
 * checks made straight after a call see only what that call did itself.
 */
#pragma once
// A running engine with physics (no display) for the track-content tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

namespace obstacles_test {

inline std::string DataDir() { return RIDGE_SOURCE_DATA_DIR; }

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine(Cfg()) {
        // The engine takes ownership of the physics world; world is only a pointer to it and is
        // valid as long as the engine.
        world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>());
        eng::Log::SetConsole(false);
    }
    ~EngineTest() override { eng::Log::SetConsole(true); }
    // Static because the constructor calls it to build the engine member, before the fixture is
    // complete.
    static eng::EngineConfig Cfg() {
        eng::EngineConfig c;
        c.fixedDt = true;
        return c;
    }
    // Whole frames of 1/60 s: physics steps, routines and contact callbacks all run.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }

    eng::Object* Box(const std::string& name, glm::vec2 pos, glm::vec2 size, bool dynamic, int layer = 0) {
        eng::Object* o = eng::Object::Create(name);
        o->SetLayer(layer);
        o->transform().SetPosition({pos.x, pos.y, 0.f});
        // Without a body the box is only a collider and stays where it is put. The position is set
        // first, so body and collider start in the right place.
        if (dynamic) o->AddComponent<eng::Rigidbody2D>();
        o->AddComponent<eng::BoxCollider2D>()->SetSize(size);
        return o;
    }

    eng::Engine engine;
    eng::PhysicsWorld* world = nullptr;
};

}  // namespace obstacles_test
