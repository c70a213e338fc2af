// Driving: the finger, the race gate, the 60 % zone, air control, the stuck rule, haptics, motor
// sound, the end of the race and determinism.
#include <engine/audio/AudioSource.h>
#include <engine/render/ParticleSystem.h>

#include "CarFixture.h"
#include "race/car/CarParts.h"

using namespace car_test;

namespace {

// Keeps a body moving at a set horizontal speed (a car pushed along on its roof).
struct Pusher : eng::Component {
    // Must be set before the first physics step, because FixedUpdate uses it without a check.
    // CarStuck fills it in right after AddComponent, before any time runs.
    eng::Rigidbody2D* rb = nullptr;
    float vx = 0.f;
    // Only the horizontal part is forced. The vertical speed is read back and kept, so gravity and
    // the ground contact still act on the body.
    void FixedUpdate() override { rb->SetVelocity({vx, rb->velocity().y}); }
};

// Signed: a car rolling backwards gives a negative value, so the "greater than" checks on it also
// prove the direction of travel.
float Speed(const CarController& c) { return c.rigidBody->velocity().x; }

}  // namespace

TEST(CarDrive, HeldTouchAcceleratesReleasedCoasts) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    // Half a second at 60 frames per second, so the drop from the spawn point is over before the
    // resting speed is read.
    w.Frames(30);
    EXPECT_NEAR(Speed(*car), 0.f, 0.05f);
    EXPECT_FALSE(car->isMoving);

    w.Hold(true);
    w.Seconds(2.0);
    EXPECT_TRUE(car->isMoving);
    EXPECT_TRUE(car->smoke()->isEmitting());
    for (Trail* t : car->currentTrails()) EXPECT_TRUE(t->emitting());
    const float driven = Speed(*car);
    EXPECT_GT(driven, 4.f);

    w.Hold(false);
    // Two frames, since a change of the touch only shows in the car on the frame after it.
    w.Frames(2);
    EXPECT_FALSE(car->isMoving);
    EXPECT_FALSE(car->smoke()->isEmitting());
    float prev = Speed(*car);
    for (int i = 0; i < 60; ++i) {  // one second of rolling: never faster, never stopped dead
        w.Frames(1);
        // Each frame is compared with the one before it, not with the driven speed, so a push in
        // the middle of the coasting is caught too. The 0.02 leaves room for solver noise.
        EXPECT_LE(Speed(*car), prev + 0.02f);
        prev = Speed(*car);
    }
    // Relative to the speed reached: a car released at 4 must still be rolling faster than 1.2 a
    // second later.
    EXPECT_GT(prev, driven * 0.3f);
}

TEST(CarDrive, BeforeTheRaceTheWheelsStayLocked) {
    CarWorld w;
    // Closed before the car exists, so it never sees a frame in which the race accepts input.
    w.racing = false;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Hold(true);
    w.Seconds(1.5);
    EXPECT_TRUE(car->wheelsLocked());
    EXPECT_FALSE(car->isMoving);
    EXPECT_NEAR(Speed(*car), 0.f, 0.05f);
    // A still body alone would not prove the lock, as the wheels could spin on the spot. The tire
    // has its own rigid body, so its spin is checked as well.
    EXPECT_NEAR(car->frontTire()->rigidBody->angularVelocity(), 0.f, 1e-3f);
    // The race starts with the finger still down: the car drives.
    w.racing = true;
    // Hold is not called again: the car has to pick up a finger that was already down when the
    // gate opened, without waiting for a new touch.
    w.Seconds(1.0);
    EXPECT_FALSE(car->wheelsLocked());
    EXPECT_GT(Speed(*car), 1.f);
}

TEST(CarDrive, FrameSpeedsFollowThePlaceAndTheBoost) {
    struct Case { float x; float boost; float factor; };
    // The boost is a share added to 1, so 0.5 gives a factor of 1.5. At x -40 the zone's 0.6
    // replaces it instead of multiplying with it: the result is 0.6, not 0.9.
    const Case cases[] = {{-40.f, 0.f, 0.6f}, {-40.f, 0.5f, 0.6f}, {10.f, 0.f, 1.f}, {10.f, 0.5f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " boost " << c.boost);
        CarWorld w;
        // The track has to begin well to the left of x -40 so that the cars of the first two cases
        // have ground below them.
        w.Track({.startX = -80.f, .ramp = false});
        CarController* car = w.Spawn({c.x, 3.f});
        car->StartSpeedBoost(c.boost);
        w.Frames(2);
        // The saved speeds are the base and stay as they are; the frame speeds are worked out from
        // them again, so factors do not pile up from frame to frame.
        EXPECT_FLOAT_EQ(car->carSpeed(), car->savedSpeed() * c.factor);
        EXPECT_FLOAT_EQ(car->frontSpeed(), car->savedFrontSpeed() * c.factor);
        // Clearing takes away the boost alone: the car at x 10 falls from 1.5 back to 1, while the
        // one at x -40 stays at 0.6.
        car->ClearSpeedBoost();
        w.Frames(1);
        EXPECT_FLOAT_EQ(car->carSpeed(), car->savedSpeed() * (c.x < 0.f ? 0.6f : 1.f));
    }
}

TEST(CarDrive, InTheAirTheFingerTipsTheCarBackwards) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(20);
    CarWorld::Float(*car, true);
    CarWorld::Place(*car, {0.f, 4.5f});
    // Gives the car time to notice that the ground is gone before isGrounded is read.
    w.Frames(2);
    EXPECT_FALSE(car->isGrounded);
    // The gain is measured from here, so spin left over from landing and placing does not count as
    // the finger's work.
    const float w0 = car->rigidBody->angularVelocity();
    w.Hold(true);
    w.Seconds(0.5);
    const float w1 = car->rigidBody->angularVelocity();
    EXPECT_GT(w1, w0 + 5.f);  // counter-clockwise: nose up, a backflip
    // The wheels get no drive in the air.
    EXPECT_NEAR(car->frontTire()->rigidBody->angularVelocity(), 0.f, 1.f);
    // Released in the air, the wheels slow down at once.
    car->frontTire()->rigidBody->SetAngularVelocity(-900.f);
    w.Hold(false);
    w.Frames(5);  // the release shows next frame, then divided by 1.5 every step
    // Six divisions are enough, as 900 / 1.5^6 is about 79. Five would leave about 119 and miss
    // the limit, so the number of frames above matters.
    EXPECT_LT(std::fabs(car->frontTire()->rigidBody->angularVelocity()), 100.f);
}

// --- Stuck ----------------------------------------------------------------------------------------

struct StuckCase {
    // Becomes the ending of the generated test name, so it must be unique in the list and hold
    // only letters, digits or underscores, as GoogleTest demands.
    const char* name;
    // In degrees, counter-clockwise. A value of 0 also picks the slightly higher placing for a car
    // that stands on its wheels.
    float angle;     // the car's pose on the ground
    float pushSpeed; // 0: left alone
    bool racing;
    bool fails;
};

// Empty on purpose: it only ties the parameter type to the suite. Each test body builds its own
// world, so cases share nothing through the fixture.
class CarStuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(CarStuck, FailsOnlyWhenLyingStillOnItsBackForThreeSeconds) {
    const StuckCase& c = GetParam();
    CarWorld w;
    w.racing = c.racing;
    // A pushed car gets slippery ground, so that friction takes little off the speed that Pusher
    // sets again on each physics step.
    w.Track({.ramp = false, .groundFriction = c.pushSpeed > 0.f ? 0.05f : 0.6f});
    CarController* car = w.Spawn({0.f, 3.f});
    CarWorld::Place(*car, {0.f, c.angle == 0.f ? 1.05f : 1.0f}, c.angle);
    if (c.pushSpeed > 0.f) {
        auto* p = car->object().AddComponent<Pusher>();
        p->rb = car->rigidBody;
        p->vx = c.pushSpeed;
    }
    int raised = 0;
    double timeAtRaise = -1.0, stayAtRaise = -1.0;
    // The signal belongs to the class, not to one car, so the handler checks who raised it. The
    // subscription is declared after the variables it captures and is therefore destroyed before
    // them.
    eng::Subscription sub(CarController::onStuckFailed, [&](CarController& failed) {
        EXPECT_EQ(&failed, car);
        ++raised;
        timeAtRaise = eng::Time::TimeSinceStart();
        // Read inside the handler, because the simulation runs on after the failure and a later
        // reading might not show the value that triggered it.
        stayAtRaise = failed.timeStay;
    });
    // Twice the three seconds of the rule, so a late failure or a second one would still fall
    // inside the run.
    w.Seconds(6.0);
    if (!c.fails) {
        EXPECT_EQ(raised, 0);
        EXPECT_TRUE(car->updating());
        // The value -1.0 means that the timer is not running. These cars are not just short of the
        // limit: their count is off at the end of the run.
        if (!c.racing || c.angle == 0.f || c.pushSpeed > 0.f) {
            EXPECT_EQ(car->timeStartStay, -1.0);
        }
        return;
    }
    // Exactly one: the car stops updating when it fails, so the remaining seconds must not raise
    // it again. The checks below mean nothing without a raise, hence the assert.
    ASSERT_EQ(raised, 1);
    EXPECT_FALSE(car->updating());
    // Not before 3 s of lying still, and at the first check after them.
    EXPECT_GT(stayAtRaise, CarController::kStuckFailSeconds);
    EXPECT_LT(stayAtRaise, CarController::kStuckFailSeconds + 2.0 / 90.0);
    // Ties the three clocks together: start plus stay gives the moment of the raise. It also needs
    // timeStartStay to keep its value after the failure.
    EXPECT_NEAR(timeAtRaise - car->timeStartStay, stayAtRaise, 1e-9);
}

// Each row that must not fail changes one condition of the first row: the race gate, the pose or
// the speed. Keep that pattern when adding rows, so that a failure points to one rule.
INSTANTIATE_TEST_SUITE_P(Poses, CarStuck,
                         ::testing::Values(StuckCase{"OnItsRoof", 180.f, 0.f, true, true},
                                           StuckCase{"OnItsRoofInTheMenu", 180.f, 0.f, false, false},
                                           StuckCase{"UprightAndStill", 0.f, 0.f, true, false},
                                           StuckCase{"OnItsRoofSlidingSlowly", 180.f, 0.35f, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CarStuckRecovery, WhileTheTimerRunsTheFingerRollsTheCarOver) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn({0.f, 3.f});
    CarWorld::Place(*car, {0.f, 1.0f}, 180.f);
    // Long enough for the timer to start, and together with the half second below still far from
    // the three seconds that would end the race.
    w.Seconds(0.5);
    ASSERT_NE(car->timeStartStay, -1.0);
    const float angle0 = car->transform().eulerAngles().z;
    const float x0 = car->position().x;
    w.Hold(true);
    w.Seconds(0.5);
    // carTorque -100 x -8: a counter-clockwise roll, and no forward drive meanwhile.
    const float turned = eng::Mathf::DeltaAngle(angle0, car->transform().eulerAngles().z);
    EXPECT_GT(turned, 3.f);
    EXPECT_NEAR(car->position().x, x0, 1.f);
    EXPECT_FALSE(car->currentTrails()[0]->emitting());
}

// --- Haptics and sound ----------------------------------------------------------------------------

TEST(CarHaptics, StillWheelsBuzzEveryEightTenthsWithSelection) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(20);
    // Hanging in the air keeps the wheels without drive although the finger is down, which is what
    // makes them still here.
    CarWorld::Float(*car, true);
    CarWorld::Place(*car, {0.f, 4.5f});
    w.Frames(2);
    // The record is reached statically and may hold pulses from the landing, so it is emptied just
    // before the touch to make the count exact.
    Vibration::backend().ClearRecord();
    w.Hold(true);
    w.Frames(1 + 150);  // the touch shows next frame, then 2.5 s
    const auto& played = Vibration::backend().played();
    EXPECT_EQ(played.size(), 4u);  // at 0, 0.8, 1.6 and 2.4 s
    for (HapticTypes t : played) EXPECT_EQ(t, HapticTypes::Selection);
}

TEST(CarHaptics, AFastCarBuzzesHarderAndMoreOften) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(20);
    w.Hold(true);
    w.Seconds(3.0);
    Vibration::backend().ClearRecord();
    w.Seconds(1.0);
    const auto& played = Vibration::backend().played();
    // At the slow rate of one pulse per 0.8 s, one second holds two at most, so more than four
    // proves a shorter interval.
    EXPECT_GT(played.size(), 4u);
    // all_of is true for an empty list; the size check above makes sure that there is something to
    // test.
    EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](HapticTypes t) {
        return t == HapticTypes::MediumImpact || t == HapticTypes::LightImpact;
    }));
    (void)car;
}

TEST(CarSound, MotorFollowsTheWheels) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Seconds(1.0);
    // Idle in the race: low loop at 0.3, high loop silent at pitch 1, no road noise.
    EXPECT_NEAR(car->audioLow()->volume(), 0.3f, 0.02f);
    EXPECT_NEAR(car->audioHigh()->volume(), 0.f, 0.02f);
    EXPECT_NEAR(car->audioHigh()->pitch(), 1.f, 0.02f);
    w.Hold(true);
    w.Seconds(3.0);
    // The limits lie outside the idle tolerances above (0.35 against at most 0.32, 0.05 against at
    // most 0.02), so an idling motor cannot pass.
    EXPECT_GT(car->audioLow()->volume(), 0.35f);
    EXPECT_GT(car->audioHigh()->volume(), 0.05f);
    EXPECT_GT(car->audioHigh()->pitch(), 1.05f);
    EXPECT_LE(car->audioHigh()->pitch(), 1.3f + 1e-4f);
    EXPECT_GT(car->audioRoadContact()->volume(), 0.05f);
}

// --- End of the race ------------------------------------------------------------------------------

TEST(CarEnd, StopCarFreezesLevelsAndSilences) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(10);
    w.Hold(true);
    w.Seconds(2.0);
    // The finger stays down through the rest of the test, so the stop must hold against a touch
    // that would otherwise drive the car.
    car->StopCar();
    // Taken right after the call: the position may not drift from here on, while levelling and
    // fading have 1.2 s to finish.
    const float x = car->position().x;
    w.Seconds(1.2);
    EXPECT_FALSE(car->updating());
    EXPECT_FALSE(car->isMoving);
    EXPECT_NEAR(car->position().x, x, 0.01f);
    EXPECT_NEAR(eng::Mathf::DeltaAngle(car->transform().eulerAngles().z, 0.f), 0.f, 1.f);
    EXPECT_NEAR(car->audioLow()->volume(), 0.f, 1e-4f);
    EXPECT_NEAR(car->audioHigh()->volume(), 0.f, 1e-4f);
    for (Trail* t : car->currentTrails()) EXPECT_FALSE(t->emitting());
}

TEST(CarEnd, PodiumMakesEverythingKinematic) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(10);
    car->SetCarKinematic();
    w.Frames(30);
    // Body and tires are separate rigid bodies, so each one has to be switched; a tire left
    // dynamic would go on moving by itself.
    for (eng::Rigidbody2D* rb : {car->rigidBody, car->frontTire()->rigidBody, car->backTire()->rigidBody}) {
        EXPECT_TRUE(rb->isKinematic());
        EXPECT_EQ(rb->velocity(), glm::vec2(0.f));
    }
    EXPECT_NEAR(car->frontTire()->transform().localPosition().y, -0.4f, 1e-4f);
}

// --- Determinism ----------------------------------------------------------------------------------

namespace {
// Builds a fresh world for each call and returns the hash of the state after driving. The hash
// from before the touch goes to start, which must not be null.
std::uint64_t DriveAndHash(int frames, std::uint64_t* start) {
    CarWorld w;
    w.Track({.hillHeight = 2.5f, .rock = true});
    CarController* car = w.Spawn({0.f, 3.f});
    auto hash = [&] {
        std::uint64_t h = 1469598103934665603ull;
        // The order of bodies and values is fixed, as both runs must feed the hash in the same
        // sequence to be comparable.
        for (eng::Rigidbody2D* rb : {car->rigidBody, car->frontTire()->rigidBody, car->backTire()->rigidBody}) {
            h = Mix(Mix(Mix(h, rb->position().x), rb->position().y), rb->rotation());
            h = Mix(Mix(h, rb->velocity().x), rb->angularVelocity());
        }
        // The tires change shape under load, so their vertices are part of the simulated state and
        // can differ even where the bodies agree.
        for (Tire* t : {car->frontTire(), car->backTire()})
            for (const glm::vec3& v : t->tireMesh()->vertices()) h = Mix(Mix(h, v.x), v.y);
        return h;
    };
    *start = hash();
    w.Hold(true);
    w.Frames(frames);
    return hash();
}
}  // namespace

TEST(CarDeterminism, SameRunSameHash) {
    std::uint64_t s1 = 0, s2 = 0;
    const std::uint64_t a = DriveAndHash(600, &s1);
    const std::uint64_t b = DriveAndHash(600, &s2);
    // Tells the two causes apart: different start hashes point to the building of the car, equal
    // ones with different end hashes to the simulation.
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(a, b);
    // Guards against an empty success: a car that never moved, or a hash that ignored its input,
    // would pass the two checks above.
    EXPECT_NE(a, s1);
}

class CarStuckGround : public ::testing::TestWithParam<bool> {};

TEST_P(CarStuckGround, APieceOfGroundThatVanishesUnderTheRoofStopsTheTimer) {
    // A plank breaks (or is removed) under a car lying on its roof: the car is no longer stuck on it.
    const bool destroy = GetParam();
    CarWorld w;
    eng::Object* plank = eng::Object::Create("Plank");
    plank->SetLayer(9);
    plank->transform().SetPosition({0.f, -0.5f, 0.f});
    // One unit high around y -0.5, so the top lies at y 0. The far ground below has its top at y
    // -39.5.
    plank->AddComponent<eng::BoxCollider2D>()->SetSize({8.f, 1.f});
    eng::Object* far = eng::Object::Create("FarGround");
    far->SetLayer(9);
    far->transform().SetPosition({0.f, -40.f, 0.f});
    far->AddComponent<eng::BoxCollider2D>()->SetSize({200.f, 1.f});
    CarController* car = w.Spawn({0.f, 3.f});
    CarWorld::Place(*car, {0.f, 1.0f}, 180.f);
    // The timer must be running but still short of its three seconds, otherwise the failure would
    // come before the plank is gone.
    w.Seconds(1.0);
    ASSERT_NE(car->timeStartStay, -1.0);
    // Two different paths: a destroyed collider is gone for good, a switched-off one still exists
    // but no longer takes part in physics.
    if (destroy) eng::Object::Destroy(plank);
    else plank->SetActive(false);
    w.Frames(3);
    EXPECT_EQ(car->timeStartStay, -1.0);
    int raised = 0;
    eng::Subscription sub(CarController::onStuckFailed, [&](CarController&) { ++raised; });
    // With the second before it this adds up to more than three, so a timer that had kept counting
    // would have raised the failure by now.
    w.Seconds(2.5);  // falling towards the far ground, never stuck meanwhile
    EXPECT_EQ(raised, 0);
}

INSTANTIATE_TEST_SUITE_P(DestroyedOrSwitchedOff, CarStuckGround, ::testing::Bool());

// --- The no-progress rule ----------------------------------------------------------------------------

namespace {

struct NoProgressCase {
    const char* name;
    bool wall;      // a fixed wall 8 units ahead that the car jams against, upright
    bool racing;    // the race accepts input
    bool hold;      // the touch is held all along
    bool fails;
};

eng::Object* Wall(float x, float groundY) {
    eng::Object* wall = eng::Object::Create("Wall");
    wall->SetLayer(8);  // the fixed obstacles' layer
    wall->transform().SetPosition({x, groundY + 4.f, 0.f});
    // The box is 8 high and centred 4 above the ground, so it stands on it. With a width of 1, its
    // near face is at x - 0.5. Being static, it does not give way to the car.
    wall->AddComponent<eng::Rigidbody2D>()->SetBodyType(eng::RigidbodyType2D::Static);
    wall->AddComponent<eng::BoxCollider2D>()->SetSize({1.f, 8.f});
    return wall;
}

}  // namespace

class CarNoProgress : public ::testing::TestWithParam<NoProgressCase> {};

TEST_P(CarNoProgress, AJammedCarLosesTheRaceOnceItGetsNoFurtherForTheRuleTime) {
    const NoProgressCase& c = GetParam();
    CarWorld w;
    w.racing = c.racing;
    w.Track({.ramp = false});
    CarController* car = w.Spawn({0.f, 3.f});
    // The ground height is looked up at the wall's own x, so that no gap is left under it.
    if (c.wall) Wall(8.f, CarTestTrack::SurfaceY(w.trackOptions, 8.f));
    int raised = 0;
    double raisedAt = -1.0;
    eng::Subscription sub(CarController::onStuckFailed, [&](CarController& failed) {
        EXPECT_EQ(&failed, car);
        ++raised;
        raisedAt = eng::Time::TimeSinceStart();
    });
    w.Hold(c.hold);
    const double start = eng::Time::TimeSinceStart();
    // Three seconds more than the latest raise accepted below, so a late failure is seen and
    // reported by its time.
    w.Seconds(CarController::kNoProgressSeconds + 6.0);
    if (!c.fails) {
        EXPECT_EQ(raised, 0);
        EXPECT_TRUE(car->updating());
        EXPECT_FALSE(car->stalled());
        return;
    }
    ASSERT_EQ(raised, 1);
    // Both stuck rules raise the same signal; stalled() tells that this one came from the lack of
    // progress.
    EXPECT_TRUE(car->stalled());
    EXPECT_FALSE(car->updating());
    // Upright against the wall: the rule, not the on-the-back one, ended it.
    EXPECT_LT(std::abs(eng::Mathf::DeltaAngle(0.f, car->rigidBody->rotation())), 60.f);
    // Short of the wall's centre, so the car was held by the wall and did not get through or over
    // it.
    EXPECT_LT(car->position().x, 8.f);
    // The car reaches the wall within a couple of seconds; the rule then takes its full time.
    EXPECT_GT(raisedAt - start, CarController::kNoProgressSeconds);
    EXPECT_LT(raisedAt - start, CarController::kNoProgressSeconds + 3.0);
}

// The second and third rows each switch off one condition of the first, the wall or the race gate.
// The touch is held in all three.
INSTANTIATE_TEST_SUITE_P(Cases, CarNoProgress,
                         ::testing::Values(NoProgressCase{"JammedAgainstAWall", true, true, true, true},
                                           NoProgressCase{"DrivingFreely", false, true, true, false},
                                           NoProgressCase{"AgainstAWallInTheMenu", true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });
