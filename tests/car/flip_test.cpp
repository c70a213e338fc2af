// Flips in the air: counting, feedbacks, the landing boost and its trail, the switch in the
// configuration.
#include <engine/render/TextRenderer.h>
#include <engine/render/TrailRenderer.h>

#include "CarFixture.h"

using namespace car_test;

namespace {

// Spins a body at a set rate every physics step while `on`.
struct Spinner : eng::Component {
    // Must be set before `on` becomes true, because the physics step uses it without a check.
    eng::Rigidbody2D* rb = nullptr;
    float degPerSec = 0.f;
    bool on = false;
    void FixedUpdate() override {
        // Setting the rate again on each step undoes any slowing in between, so the angle turned
        // is simply rate times time.
        if (on) rb->SetAngularVelocity(degPerSec);
    }
};

// What one jump produced. Boosts are speed factors, where 1 means no boost.
struct Jump {
    int flips = 0;
    int feedbacks = 0;
    int boosts = 0;
    float boostAfterLanding = 0.f;
    float boostLater = 0.f;
    bool leftTrailInAir = false;
};

// Lifts the car off the ground, turns it by `degrees` in the air, lets it fall and land.
Jump RunJump(float degrees, int cohortPlayerFlip = 1, float height = 4.5f) {
    CarWorld w;
    // Written before the car is spawned, so the car is set up under this configuration.
    w.config.game.cohortPlayerFlip = cohortPlayerFlip;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    auto* flip = car->object().GetComponent<FlipModule>();
    EXPECT_NE(flip, nullptr);
    Jump j;
    // The callbacks hold `j` by reference. The subscriptions are declared after it and so are
    // destroyed before it.
    eng::Subscription s1(flip->onFlipCounted, [&](int) { ++j.flips; });
    eng::Subscription s2(flip->onBoostStarted, [&] { ++j.boosts; });
    w.Frames(30);
    EXPECT_TRUE(car->isGrounded);

    auto* spin = car->object().AddComponent<Spinner>();
    spin->rb = car->rigidBody;
    const float rate = 350.f;
    CarWorld::Float(*car, true);
    CarWorld::Place(*car, {0.f, height});
    // Two frames without spin let the car notice that it has left the ground before any turning
    // starts.
    w.Frames(2);
    EXPECT_FALSE(car->isGrounded);
    spin->degPerSec = degrees >= 0.f ? rate : -rate;
    spin->on = true;
    // Turns the angle into whole frames at 60 a second: 700 / 350 * 60 = 120 frames. 400 gives
    // 68.6, rounded to 69 frames or about 402 degrees, and 300 gives 51 frames or about 298, so
    // rounding does not carry a case across 320.
    w.Frames(static_cast<int>(std::lround(std::fabs(degrees) / rate * 60.f)));
    j.leftTrailInAir = flip->m_leftTrailRenderer->emitting;
    spin->on = false;
    car->rigidBody->SetAngularVelocity(0.f);
    // Counted here, still in the air, because the feedback objects remove themselves after a few
    // seconds.
    j.feedbacks = static_cast<int>(eng::Object::FindObjectsOfType<FlipFeedback>().size());
    // Back on the wheels and down.
    CarWorld::Place(*car, {0.f, 4.5f});
    CarWorld::Float(*car, false);
    // Stops at the first touch, or after 120 frames so that a car that fails to land cannot hang
    // the test.
    for (int i = 0; i < 120 && !car->isGrounded; ++i) w.Frames(1);
    w.Frames(2);
    j.boostAfterLanding = car->speedBoost();
    w.Seconds(2.0);
    j.boostLater = car->speedBoost();
    return j;
}

}  // namespace

// The sign of the turn does not matter, and 700 degrees makes two flips since it passes 2 * 320 =
// 640. However many flips were counted, a landing gives one boost.
TEST(FlipModuleTest, TurnsAreCountedInFlipsOfMoreThan320Degrees) {
    struct Case { float degrees; int flips; int boosts; };
    const Case cases[] = {{300.f, 0, 0}, {-300.f, 0, 0}, {400.f, 1, 1}, {700.f, 2, 1}, {-700.f, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const Jump j = RunJump(c.degrees);
        EXPECT_EQ(j.flips, c.flips);
        EXPECT_EQ(j.feedbacks, c.flips);
        EXPECT_EQ(j.boosts, c.boosts);
        // Holds for the 300-degree rows too: the trail shows while turning in the air and does not
        // wait for a counted flip.
        EXPECT_TRUE(j.leftTrailInAir);
        EXPECT_FLOAT_EQ(j.boostAfterLanding, c.boosts ? 1.5f : 1.f);
        EXPECT_FLOAT_EQ(j.boostLater, 1.f);  // 1.5 s later it is over
    }
}

TEST(FlipModuleTest, AJumpHigherThanTheGroundProbeStillCounts) {
    // Thrown 8 units up in one frame: the 5-unit probe finds nothing, and that is the air too.
    const Jump j = RunJump(700.f, 1, 8.f);
    EXPECT_EQ(j.flips, 2);
    EXPECT_EQ(j.boosts, 1);
}

TEST(FlipModuleTest, SwitchedOffByTheConfiguration) {
    const Jump j = RunJump(700.f, 0);
    EXPECT_EQ(j.flips, 0);
    EXPECT_EQ(j.boosts, 0);
    EXPECT_FALSE(j.leftTrailInAir);
    EXPECT_FLOAT_EQ(j.boostAfterLanding, 1.f);
}

TEST(FlipModuleTest, BoostTrailFadesOverTheBonus) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    auto* flip = car->object().GetComponent<FlipModule>();
    w.Frames(30);
    auto* spin = car->object().AddComponent<Spinner>();
    spin->rb = car->rigidBody;
    CarWorld::Float(*car, true);
    CarWorld::Place(*car, {0.f, 4.5f});
    // 400 degrees a second for one second is 400 degrees, past 320, so one flip is counted and the
    // landing starts the boost.
    spin->degPerSec = 400.f;
    spin->on = true;
    w.Seconds(1.0);
    spin->on = false;
    CarWorld::Place(*car, {0.f, 4.5f});
    CarWorld::Float(*car, false);
    for (int i = 0; i < 120 && !car->isGrounded; ++i) w.Frames(1);
    w.Frames(1);
    eng::TrailRenderer* boost = flip->m_speedBoostTrailRenderer;
    EXPECT_TRUE(boost->emitting);
    const float t0 = boost->time;
    w.Seconds(0.75);
    EXPECT_LT(boost->time, t0);
    // 0.75 s is half of the 1.5 s bonus, and the trail time has dropped to half as well, so it
    // shrinks evenly. The tolerance covers the frame or two between landing and measuring.
    EXPECT_NEAR(boost->time, flip->m_trailDuration * 0.5f, 0.05f);
    w.Seconds(1.0);
    EXPECT_FALSE(boost->emitting);
    EXPECT_FALSE(flip->m_leftTrailRenderer->emitting);
}

TEST(FlipFeedbackTest, RisesFadesStaysUprightAndGoes) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    // The text is a child of the car, so without a correction of its own it would be tilted by
    // these 120 degrees.
    car->transform().SetEulerAngles({0.f, 0.f, 120.f});
    FlipFeedback* fb = FlipFeedback::Spawn(*car, 2);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->m_tmp->text, "DOUBLE FLIP!");
    EXPECT_EQ(fb->transform().parent(), &car->transform());
    // Sampled at 1.0, 1.95 and 3.15 s: fully opaque, nearly faded, gone.
    w.Seconds(1.0);
    EXPECT_GT(fb->m_container->localPosition().y, 1.f);
    EXPECT_NEAR(fb->transform().eulerAngles().z, 0.f, 1e-3f);
    EXPECT_FLOAT_EQ(fb->m_tmp->color.a, 1.f);
    w.Seconds(0.95);
    EXPECT_LT(fb->m_tmp->color.a, 0.2f);
    w.Seconds(1.2);
    // Looks the feedback up again instead of using `fb`, whose object has been destroyed by now.
    EXPECT_TRUE(eng::Object::FindObjectsOfType<FlipFeedback>().empty());
}
