/*
 * Gives each test a fresh engine with a physics world in it, and builds the boxes and outlines
 * that the world simulates. Steps advances the world directly, outside the engine's frame loop,
 * while tests that need the whole loop call engine.Frame themselves. ContactLog is attached to an
 * object to turn its contact callbacks into text lines in a vector owned by the test.
 */
#pragma once
// A running engine with the physics world and helpers to build bodies.
#include <gtest/gtest.h>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

#include <memory>
#include <string>
#include <vector>

namespace physics_test {

class PhysicsTest : public ::testing::Test {
protected:
    // The engine takes ownership of the world; the raw pointer is only a shortcut and is valid as
    // long as the engine. Cfg is static because it runs before the fixture's members exist.
    PhysicsTest() : engine(Cfg()) { world = engine.AddSystem(std::make_unique<eng::PhysicsWorld>()); }
    static eng::EngineConfig Cfg() {
        eng::EngineConfig c;
        c.fixedDt = true;
        return c;
    }
    // At the default step, 90 steps make one simulated second.
    void Steps(int n, float dt = 1.f / 90.f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }

    eng::Object* Box(const std::string& name, glm::vec2 pos, glm::vec2 size, bool dynamic, int layer = 0) {
        eng::Object* o = eng::Object::Create(name);
        o->SetLayer(layer);
        o->transform().SetPosition({pos.x, pos.y, 0.f});
        // Without dynamic there is a collider but no Rigidbody2D. Pass true even for a body that
        // will be switched to static or kinematic, or there is nothing to switch.
        if (dynamic) o->AddComponent<eng::Rigidbody2D>();
        o->AddComponent<eng::BoxCollider2D>()->SetSize(size);
        return o;
    }
    eng::Object* Ground(const std::vector<glm::vec2>& outline, int layer = 9) {
        eng::Object* o = eng::Object::Create("Ground");
        o->SetLayer(layer);
        o->AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);
        return o;
    }

    eng::Engine engine;
    eng::PhysicsWorld* world = nullptr;
};

// Records contact and trigger notifications as readable lines.
struct ContactLog : eng::Component {
    // Not owned, so the vector must outlive this component. When null, nothing is written but
    // stays and lastEnter are still updated.
    std::vector<std::string>* out = nullptr;
    std::string me;
    bool logStay = false;
    int stays = 0;
    eng::Collision lastEnter;
    void Write(const std::string& what, const eng::Object& other) {
        if (out) out->push_back(me + " " + what + " " + other.name());
    }
    void OnTriggerEnter(eng::Collider& c) override { Write("trigger-enter", c.object()); }
    // Triggers and collisions share the stays counter, which runs even when logStay is off.
    void OnTriggerStay(eng::Collider& c) override { ++stays; if (logStay) Write("trigger-stay", c.object()); }
    void OnTriggerExit(eng::Collider& c) override { Write("trigger-exit", c.object()); }
    void OnCollisionEnter(const eng::Collision& c) override { lastEnter = c; Write("enter", *c.object); }
    void OnCollisionStay(const eng::Collision& c) override { ++stays; if (logStay) Write("stay", *c.object); }
    void OnCollisionExit(const eng::Collision& c) override { Write("exit", *c.object); }
};

}  // namespace physics_test
