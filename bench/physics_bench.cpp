// Physics costs of a race: one step of a full scene, building the ground collider, probe rays.
#include <benchmark/benchmark.h>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/PolygonDecomposition.h>
#include <engine/physics/Rigidbody2D.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace eng;

namespace {

// 1000 samples of a hilly track, 2 units apart, closed 30 units below.
std::vector<glm::vec2> TrackOutline(int samples, float phase = 0.f) {
    std::vector<glm::vec2> pts;
    // The two extra places are for the points that close the outline below.
    pts.reserve(static_cast<size_t>(samples) + 2);
    for (int i = 0; i < samples; ++i) {
        float x = 2.f * static_cast<float>(i);
        pts.push_back({x, 6.f * std::sin(x * 0.02f + phase) + 1.5f * std::sin(x * 0.13f)});
    }
    // The outline drops under the last sample and then returns to x = 0. For 1000 samples the last
    // x is 1998 and the polygon has 1002 points.
    pts.push_back({pts.back().x, -30.f});
    pts.push_back({0.f, -30.f});
    return pts;
}

// Assembles a race from plain engine components: the ground, five cars of a body and two wheels
// each, and a chain of twenty planks, so 35 rigidbodies besides the ground. The engine must be
// declared before the world, whose initialiser calls it; the engine owns the world and the pointer
// only borrows it.
struct RaceScene {
    Engine engine{[] { EngineConfig c; c.fixedDt = true; return c; }()};
    PhysicsWorld* world = engine.AddSystem(std::make_unique<PhysicsWorld>());

    RaceScene() {
        Object* g = Object::Create("Ground");
        // The tire probes build their mask from this same layer number, so the two must change
        // together.
        g->SetLayer(9);
        g->AddComponent<PolygonCollider2D>()->SetPoints(TrackOutline(1000));
        for (int c = 0; c < 5; ++c) {
            float x = 20.f + 8.f * static_cast<float>(c);
            Object* body = Object::Create("Car");
            body->transform().SetPosition({x, 12.f, 0.f});
            auto* rb = body->AddComponent<Rigidbody2D>();
            rb->SetMass(4.f);
            body->AddComponent<BoxCollider2D>()->SetSize({2.2f, 0.7f});
            for (int i = 0; i < 2; ++i) {
                Object* w = Object::Create("Wheel");
                w->transform().SetPosition({x + (i ? 0.9f : -0.9f), 11.3f, 0.f});
                w->AddComponent<Rigidbody2D>();
                w->AddComponent<CircleCollider2D>()->SetRadius(0.45f);
                auto* j = body->AddComponent<WheelJoint2D>();
                j->SetConnectedBody(w->GetComponent<Rigidbody2D>());
                // The anchor matches the wheel's starting place: 12 - 0.7 = 11.3 in height and 0.9
                // to either side, so the joint starts without an offset to correct.
                j->SetAnchor({i ? 0.9f : -0.9f, -0.7f});
                j->SetSuspension({0.7f, 5.f, 90.f});
                j->SetUseMotor(true);
                j->SetMotor({-900.f, 60.f});
            }
        }
        Rigidbody2D* prev = nullptr;
        for (int i = 0; i < 20; ++i) {
            Object* p = Object::Create("Plank");
            p->transform().SetPosition({100.f + 1.5f * static_cast<float>(i), 14.f, 0.f});
            auto* rb = p->AddComponent<Rigidbody2D>();
            // The first plank is static and holds the chain; the others hang from the plank before
            // them, and the far end is free.
            if (i == 0) rb->SetBodyType(RigidbodyType2D::Static);
            p->AddComponent<BoxCollider2D>()->SetSize({1.45f, 0.25f});
            if (prev) {
                auto* h = p->AddComponent<HingeJoint2D>();
                h->SetConnectedBody(prev);
                // Half the 1.5 spacing, which puts the hinge midway between neighbours: plank 1 at
                // x = 101.5 has it at 100.75, with plank 0 at 100.
                h->SetAnchor({-0.75f, 0.f});
                h->SetLimits({-15.f, 15.f});
                h->SetUseLimits(true);
            }
            prev = rb;
        }
        for (int i = 0; i < 90; ++i) world->Step(1.f / 90.f);  // settle: cars on the ground
    }
};

void BM_PhysicsStep_RaceScene(benchmark::State& state) {
    RaceScene scene;
    for (auto _ : state) scene.world->Step(1.f / 90.f);
    // Both counters are read after the last step, so the contacts are those of the final state and
    // not an average.
    state.counters["bodies"] = scene.world->bodyCount();
    state.counters["contacts"] = scene.world->contactCount();
}
BENCHMARK(BM_PhysicsStep_RaceScene)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep_RaceScene_Discrete(benchmark::State& state) {
    RaceScene scene;
    // Switched off only after the constructor has settled the scene, so the difference from the
    // benchmark above comes from the timed steps.
    scene.world->SetContinuousPhysics(false);
    for (auto _ : state) scene.world->Step(1.f / 90.f);
}
BENCHMARK(BM_PhysicsStep_RaceScene_Discrete)->Unit(benchmark::kMicrosecond);

void BM_BuildGroundCollider_1000(benchmark::State& state) {
    Engine engine([] { EngineConfig c; c.fixedDt = true; return c; }());
    auto* world = engine.AddSystem(std::make_unique<PhysicsWorld>());
    Object* g = Object::Create("Ground");
    auto* pc = g->AddComponent<PolygonCollider2D>();
    float phase = 0.f;
    for (auto _ : state) {
        state.PauseTiming();
        // The phase moves by 0.1 each time, so the collider receives a different outline on every
        // iteration. Generating it is kept off the clock.
        std::vector<glm::vec2> pts = TrackOutline(1000, phase += 0.1f);
        state.ResumeTiming();
        pc->SetPoints(std::move(pts));
        // Decomposition, the Box2D pieces, and the first step that files them in the broad phase.
        world->Step(1.f / 90.f);
    }
    state.counters["pieces"] = pc->shapeCount();
}
BENCHMARK(BM_BuildGroundCollider_1000)->Unit(benchmark::kMillisecond);

void BM_Decompose_1000(benchmark::State& state) {
    std::vector<glm::vec2> pts = TrackOutline(1000);
    std::vector<std::vector<glm::vec2>> pieces;
    for (auto _ : state) {
        // Emptied so that each pass starts without the previous pieces; the outer vector keeps its
        // capacity, so later passes need not grow it again.
        pieces.clear();
        geom::Decompose(pts, pieces, 8);
        benchmark::DoNotOptimize(pieces.data());
    }
}
BENCHMARK(BM_Decompose_1000)->Unit(benchmark::kMillisecond);

// The tires' probes: 20 short rays per wheel, two wheels.
void BM_TireProbes_40Rays(benchmark::State& state) {
    RaceScene scene;
    const LayerMask ground = Physics2D::MaskOf(9);
    for (auto _ : state) {
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 20; ++i) {
                // Twenty steps of 0.314159 radians, 18 degrees each, make one full turn.
                float a = 0.314159f * static_cast<float>(i);
                glm::vec2 d{std::cos(a), std::sin(a)};
                // The centres are fixed points at x = 20 and 21.8, not the wheels of the scene. As
                // the world is not stepped in the loop, each iteration casts the same 40 rays into
                // the same state.
                glm::vec2 c{20.f + 1.8f * static_cast<float>(w), 8.f};
                // A ray starts 0.2 from the centre and is 0.4 long, so it ends 0.6 from the
                // centre.
                benchmark::DoNotOptimize(scene.world->Raycast(c + d * 0.2f, d, 0.4f, ground));
            }
    }
}
BENCHMARK(BM_TireProbes_40Rays)->Unit(benchmark::kMicrosecond);

}  // namespace
