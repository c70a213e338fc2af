// Particles and trails as data: counts, colours and ages at known times.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/render/Display.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

using namespace eng;

namespace {
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        EngineConfig cfg;
        cfg.fixedDt = true;  // 1/60 s frames
        engine = std::make_unique<Engine>(cfg);
    }
    void TearDown() override {
        // The engine goes first, while the console is still off, so whatever it logs while closing
        // doesn't clutter the test output.
        engine.reset();
        Log::SetConsole(true);
    }
    // Makes a one-shot system that waits for Play(), so a test can still change settings after
    // this returns. Particles live one second and fade from opaque white to transparent black,
    // which makes their colour a direct measure of their age. Tests that want no burst pass 0 and
    // clear the list.
    ParticleSystem* MakeBurst(std::uint32_t seed, int count = 20) {
        auto* o = Object::Create("Fx");
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->duration = 1.f;
        ps->rateOverTime = 0.f;
        ps->bursts = {{0.f, count, 1, 0.f}};
        ps->startLifetime = FloatRange(1.f);
        ps->startSpeed = FloatRange(1.f, 3.f);
        ps->shape = EmitShape::Sphere;
        ps->useColorOverLifetime = true;
        ps->colorOverLifetime = Gradient({1, 1, 1, 1}, {0, 0, 0, 0});
        ps->SetRandomSeed(seed);
        return ps;
    }
    void Frames(int n) { for (int i = 0; i < n; ++i) engine->Frame(0); }
    std::unique_ptr<Engine> engine;
};
}  // namespace

TEST_F(EffectsTest, BurstEmitsItsCountAndParticlesFadeOverTheirLife) {
    auto* ps = MakeBurst(7);
    Frames(1);
    ps->Play();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 20);
    // A particle isn't aged in the frame that emits it. The ages in these tests are therefore the
    // number of frames after the emitting one, divided by 60.
    EXPECT_EQ(ps->particles()[0].age, 0.f);
    EXPECT_TRUE(ps->isPlaying());
    Frames(30);  // each particle is now 30/60 s old: half its life
    ASSERT_EQ(ps->particleCount(), 20);
    const Color c = ps->ColorOf(ps->particles()[0]);
    EXPECT_NEAR(c.r, 0.5f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    // 30 + 31 = 61 frames after emission is one past the lifetime of 60, so rounding in the summed
    // ages can't keep a particle alive.
    Frames(31);  // lifetime over: all gone, and a one-shot system stops by itself
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(EffectsTest, SameSeedSameParticlesOtherSeedOthers) {
    auto* a = MakeBurst(42);
    auto* b = MakeBurst(42);
    auto* c = MakeBurst(43);
    // The three systems run side by side in the same frames, so a and b can only agree if each
    // draws from its own random sequence.
    a->Play(); b->Play(); c->Play();
    Frames(10);
    ASSERT_EQ(a->particleCount(), 20);
    ASSERT_EQ(c->particleCount(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
    EXPECT_NE(a->particles()[0].position, c->particles()[0].position);
}

TEST_F(EffectsTest, RepeatedBurstsAndRateOverTime) {
    auto* ps = MakeBurst(1, 10);
    // Outlives the test, so no particle expires and the count is the sum of all that were emitted.
    ps->startLifetime = FloatRange(10.f);
    // The last of the eight cycles fires at 7 * 0.05 = 0.35 s, inside both the one second duration
    // and the 0.5 s that the test waits.
    ps->bursts = {{0.f, 10, 8, 0.05f}};  // ten particles, eight times 0.05 s apart
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 10);
    Frames(30);  // 0.5 s: every cycle fired
    EXPECT_EQ(ps->particleCount(), 80);

    auto* rate = MakeBurst(2, 0);
    rate->bursts.clear();
    rate->startLifetime = FloatRange(10.f);
    rate->rateOverTime = 30.f;
    rate->Play();
    Frames(60);  // one second, the whole duration
    // 30 per second for one second. The tolerance of 1 leaves room for rounding in the last frame.
    EXPECT_NEAR(rate->particleCount(), 30, 1);
}

TEST_F(EffectsTest, EmissionOverDistanceFollowsTheEmitter) {
    auto* ps = MakeBurst(3, 0);
    ps->bursts.clear();
    ps->looping = true;
    ps->startLifetime = FloatRange(100.f);
    ps->rateOverDistance = 2.f;
    ps->Play();
    // Gives the emitter one frame at its starting place before it moves, so that all ten steps are
    // measured from there.
    Frames(1);
    for (int i = 0; i < 10; ++i) {
        // Each step emits one particle: 0.5 units * 2 per unit.
        ps->transform().Translate({0.5f, 0.f, 0.f});
        Frames(1);
    }
    EXPECT_EQ(ps->particleCount(), 10);  // 5 units at 2 per unit
}

TEST_F(EffectsTest, StopWithClearEndsChildrenToo) {
    auto* parent = MakeBurst(4);
    auto* childObj = Object::Create("Child", &parent->transform());
    auto* child = childObj->AddComponent<ParticleSystem>();
    child->playOnAwake = false;
    child->rateOverTime = 0.f;
    child->bursts = {{0.f, 5, 1, 0.f}};
    // The parent alone is started; the child's five particles below show that Play() reaches the
    // systems under it.
    parent->Play();
    Frames(2);
    EXPECT_EQ(child->particleCount(), 5);
    parent->Stop(true, true);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_FALSE(parent->IsAlive());
}

TEST_F(EffectsTest, WithoutGraphicsNoParticlesButTheClockRuns) {
    Display* d = Display::Create(*engine, {DisplayMode::None, 640, 360});
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->SaveScreenshot("/tmp/never.png"));
    auto* ps = MakeBurst(5);
    ps->Play();
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->IsAlive());
    // 72 frames in all make 1.2 s, past the one second duration. Code that waits for an effect to
    // end thus gets its answer without graphics too.
    Frames(70);
    EXPECT_FALSE(ps->IsAlive());
}

// step is the distance moved per frame; expected is the number of points left after the last
// sample.
struct TrailCase { float step; float minDistance; float time; int expected; };

TEST_F(EffectsTest, TrailKeepsPointsForItsTimeAndSpacing) {
    // 60 frames of motion; points younger than `time` stay, one per minDistance travelled.
    const TrailCase cases[] = {
        {0.5f, 0.1f, 0.51f, 31},   // every frame adds a point: frames 30..60
        {0.5f, 1.0f, 0.51f, 16},   // every other frame
        {0.5f, 0.1f, 5.f, 61},     // nothing expires yet
        {0.01f, 0.5f, 5.f, 2},     // moved 0.6 in total: the first point and one more
    };
    for (const TrailCase& c : cases) {
        auto* o = Object::Create("Trail");
        auto* tr = o->AddComponent<TrailRenderer>();
        tr->minVertexDistance = c.minDistance;
        tr->time = c.time;
        for (int i = 0; i <= 60; ++i) {
            // The first sample is taken before any movement, so 60 moves give 61 samples.
            if (i > 0) o->transform().Translate({c.step, 0.f, 0.f});
            // Sample() is called directly with made-up times and no engine frame runs. At the last
            // one, t = 1.0, a time of 0.51 keeps points from t = 0.49 on: frames 30 to 60, which
            // is 31. The extra 0.01 keeps rounding from deciding over frame 30.
            tr->Sample(i / 60.0);
        }
        EXPECT_EQ(tr->positionCount(), c.expected) << "step " << c.step << " min " << c.minDistance << " time " << c.time;
        Object::Destroy(o);
    }
}

TEST_F(EffectsTest, TrailStopsGrowingWhenNotEmittingAndClears) {
    auto* o = Object::Create("Trail");
    auto* tr = o->AddComponent<TrailRenderer>();
    tr->time = 0.5f;
    tr->minVertexDistance = 0.1f;
    for (int i = 0; i < 10; ++i) {
        o->transform().Translate({1.f, 0.f, 0.f});
        Frames(1);
    }
    EXPECT_EQ(tr->positionCount(), 10);
    tr->emitting = false;
    for (int i = 0; i < 10; ++i) {
        o->transform().Translate({1.f, 0.f, 0.f});
        Frames(1);
    }
    // The oldest point is from the first frame and now 19 / 60 = 0.32 s old, below the limit of
    // 0.5 s.
    EXPECT_EQ(tr->positionCount(), 10);  // no new points, the old ones are still young
    Frames(30);
    // The newest point is 40 frames or 0.67 s old by now. Points go on expiring while emitting is
    // off.
    EXPECT_EQ(tr->positionCount(), 0);
    tr->emitting = true;
    Frames(3);
    EXPECT_EQ(tr->positionCount(), 1);  // standing still: one point
    tr->Clear();
    EXPECT_EQ(tr->positionCount(), 0);
}

TEST_F(EffectsTest, SizeFollowsItsCurveAndGravityPulls) {
    auto* ps = MakeBurst(9, 1);
    ps->startSpeed = FloatRange(0.f);
    ps->startSize = FloatRange(2.f);
    ps->shape = EmitShape::Point;
    ps->useSizeOverLifetime = true;
    ps->sizeOverLifetime = LineCurve::Linear(1.f, 0.f);
    ps->gravityModifier = 1.f;
    ps->Play();
    Frames(1);
    Frames(30);
    ASSERT_EQ(ps->particleCount(), 1);
    const Particle& p = ps->particles()[0];
    // At half its life the curve gives 0.5, and the start size of 2 makes that 1.
    EXPECT_NEAR(ps->SizeOf(p), 1.f, 1e-3f);
    // Half a second of free fall in 1/60 s steps (semi-implicit Euler): v = -g t, y = -g h^2 n(n+1)/2.
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
    // With n = 30 and h = 1/60 this is -9.81 * 465 / 3600 = -1.267. The exact curve would give
    // -1.226, so the test also pins the order of the step: velocity first, then position.
    EXPECT_NEAR(p.position.y, -9.81f * (30.f * 31.f / 2.f) / 3600.f, 1e-3f);
}

TEST_F(EffectsTest, LocalParticlesMoveWithTheEmitterWorldOnesStay) {
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        auto* ps = MakeBurst(11, 1);
        // Without speed and from a single point, the particle has no movement of its own; any
        // shift in x comes from the emitter.
        ps->startSpeed = FloatRange(0.f);
        ps->shape = EmitShape::Point;
        ps->simulationSpace = space;
        ps->Play();
        Frames(1);
        ps->transform().Translate({5.f, 0.f, 0.f});
        Frames(1);
        ASSERT_EQ(ps->particleCount(), 1);
        const float x = ps->WorldPositionOf(ps->particles()[0]).x;
        EXPECT_NEAR(x, space == SimulationSpace::Local ? 5.f : 0.f, 1e-4f);
        Object::Destroy(&ps->object());
    }
}

TEST_F(EffectsTest, CircleShapeStaysInTheSidePlane) {
    auto* ps = MakeBurst(12, 50);
    ps->shape = EmitShape::Circle;
    ps->shapeRadius = 2.f;
    ps->Play();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 50);
    for (const Particle& p : ps->particles()) {
        EXPECT_EQ(p.velocity.z, 0.f);
        // The radius plus one frame of travel at the top start speed of 3 set in MakeBurst.
        EXPECT_LE(glm::length(glm::vec2(p.position)), 2.f + 3.f / 60.f);
    }
}

TEST_F(EffectsTest, PlayOnAwakeUsesSettingsWrittenAfterAddingAndYieldsToStop) {
    auto* a = Object::Create("A")->AddComponent<ParticleSystem>();
    a->rateOverTime = 0.f;
    a->bursts = {{0.f, 7, 1, 0.f}};  // set after AddComponent: still used by the automatic start
    auto* b = Object::Create("B")->AddComponent<ParticleSystem>();
    b->Stop();  // stopped right after creation: it must not start by itself
    // The automatic start comes with a later frame and not inside AddComponent, which leaves room
    // for the settings and the Stop() above.
    Frames(2);
    EXPECT_EQ(a->particleCount(), 7);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(b->particleCount(), 0);
}
