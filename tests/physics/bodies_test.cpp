/*
 * Checks that rigid bodies, colliders and joints move as their settings demand and stay in step
 * with the transforms of their objects. Tests set up a small scene, often with gravity off so that
 * the expected motion can be worked out by hand, advance the world and compare the result within a
 * tolerance. HingeTest adds a pinned plank and CarTest a body on two sprung wheels. Rotations and
 * angular speeds are in degrees, with counterclockwise positive.
 */
#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/math/Mathf.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "physics/PhysicsFixture.h"

using namespace eng;
using physics_test::PhysicsTest;

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, BodyDrivesTransformAndKeepsDepth) {
    Object* o = Box("Crate", {0.f, 10.f}, {1.f, 1.f}, true);
    // Box places objects at depth 0, so the depth is set afterwards. The 2D body knows nothing of
    // z, and writing its pose back must not reset it.
    o->transform().SetPosition({0.f, 10.f, 3.5f});
    auto* rb = o->GetComponent<Rigidbody2D>();
    // With gravity and angular drag off, one second at 9 units and 90 degrees per second must end
    // at x 9 and 90 degrees.
    rb->SetGravityScale(0.f);
    rb->SetAngularDrag(0.f);
    rb->SetVelocity({9.f, 0.f});
    rb->SetAngularVelocity(90.f);
    Steps(90);  // one second
    glm::vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, 9.f, 1e-3f);
    EXPECT_NEAR(p.y, 10.f, 1e-4f);
    EXPECT_FLOAT_EQ(p.z, 3.5f);
    EXPECT_NEAR(rb->rotation(), 90.f, 0.05f);
    EXPECT_NEAR(o->transform().eulerAngles().z, 90.f, 0.05f);
    EXPECT_NEAR(rb->angularVelocity(), 90.f, 1e-3f);
}

TEST_F(BodyTest, MovingTheTransformTeleportsTheBody) {
    Object* o = Box("Crate", {0.f, 0.f}, {1.f, 1.f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0.f);
    // One step at the origin first, so that the change below is a move of a body already simulated
    // and not its starting pose.
    Steps(1);
    o->transform().SetPosition({50.f, 20.f, 0.f});
    o->transform().SetEulerAngles({0.f, 0.f, 30.f});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 50.f, 1e-4f);
    EXPECT_NEAR(rb->position().y, 20.f, 1e-4f);
    EXPECT_NEAR(rb->rotation(), 30.f, 1e-3f);
}

TEST_F(BodyTest, BodyUnderAMovedParentUsesItsWorldPose) {
    Object* parent = Object::Create("Level");
    parent->transform().SetPosition({100.f, 0.f, 0.f});
    Object* o = Object::Create("Crate", &parent->transform());
    o->transform().SetLocalPosition({1.f, 2.f, 0.f});
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(0.f);
    o->AddComponent<BoxCollider2D>();
    Steps(1);
    EXPECT_NEAR(rb->position().x, 101.f, 1e-4f);
    // Only the parent moves, yet the body must follow to 200 + 1 = 201, and the step must leave
    // the child's local offset at 1.
    parent->transform().SetPosition({200.f, 0.f, 0.f});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 201.f, 1e-4f);
    EXPECT_NEAR(o->transform().localPosition().x, 1.f, 1e-4f);
}

TEST_F(BodyTest, ForcesImpulsesAndTorques) {
    Object* o = Box("Crate", {0.f, 0.f}, {1.f, 1.f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0.f);
    rb->SetMass(2.f);
    EXPECT_NEAR(rb->mass(), 2.f, 1e-6f);
    EXPECT_NEAR(rb->inertia(), 2.f * (1.f + 1.f) / 12.f, 1e-4f);  // box: m (w^2 + h^2) / 12
    // An impulse of 4 on mass 2 changes the velocity by 2 without any step in between.
    rb->AddForce({4.f, 0.f}, ForceMode2D::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.f, 1e-5f);  // impulse / mass at once
    // Torque works in radians while angularVelocity reports degrees, hence Deg2Rad; multiplying by
    // the inertia cancels the division that the body applies.
    rb->AddTorque(rb->inertia() * Mathf::Deg2Rad * 45.f, ForceMode2D::Impulse);
    EXPECT_NEAR(rb->angularVelocity(), 45.f, 1e-3f);
    rb->SetVelocity({0.f, 0.f});
    rb->SetAngularVelocity(0.f);
    // The force must be added again before every step because it lasts for one step only. 2 / 2
    // gives 1 unit per second squared, so the speed after 90 steps is 1.
    for (int i = 0; i < 90; ++i) {  // a steady force for one second
        rb->AddForce({2.f, 0.f});
        Steps(1);
    }
    EXPECT_NEAR(rb->velocity().x, 1.f, 1e-3f);
    // Off-centre impulse spins it.
    rb->AddForceAtPosition({0.f, 1.f}, rb->position() + glm::vec2(0.5f, 0.f), ForceMode2D::Impulse);
    // The push is upwards at 0.5 to the right of the centre, which turns the box counterclockwise,
    // the positive direction.
    EXPECT_GT(rb->angularVelocity(), 0.f);
}

TEST_F(BodyTest, FrozenAxesHold) {
    Box("Floor", {0.f, 0.f}, {40.f, 1.f}, false);
    Object* o = Box("Crate", {0.f, 1.f}, {1.f, 1.f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetConstraints(FreezePositionX | FreezeRotation);
    for (int i = 0; i < 90; ++i) {
        // Pushing 0.4 above the centre would both slide and tip the crate, so this one force tests
        // both frozen axes.
        rb->AddForceAtPosition({30.f, 0.f}, rb->position() + glm::vec2(0.f, 0.4f));
        Steps(1);
    }
    EXPECT_NEAR(o->transform().position().x, 0.f, 0.01f);
    EXPECT_NEAR(rb->rotation(), 0.f, 1e-3f);
    // The counter-check: once freed, the crate must move under the same amount of force, which
    // shows that the constraints had been holding it.
    rb->SetConstraints(ConstraintNone);
    for (int i = 0; i < 90; ++i) {
        rb->AddForce({30.f, 0.f});
        Steps(1);
    }
    EXPECT_GT(o->transform().position().x, 1.f);
}

TEST_F(BodyTest, KinematicMovePositionPushesDynamicBodies) {
    Object* pusher = Box("Pusher", {0.f, 0.f}, {1.f, 1.f}, true);
    auto* kr = pusher->GetComponent<Rigidbody2D>();
    kr->SetBodyType(RigidbodyType2D::Kinematic);
    Object* ball = Object::Create("Ball");
    ball->transform().SetPosition({1.2f, 0.f, 0.f});
    auto* br = ball->AddComponent<Rigidbody2D>();
    br->SetGravityScale(0.f);
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
    // The ball starts 0.2 clear of the pusher's face. The targets are absolute and end at 2.25,
    // putting that face at 2.75, so the ball can't stay near its start at 1.2.
    for (int i = 1; i <= 45; ++i) {
        kr->MovePosition({i * 0.05f, 0.f});
        Steps(1);
    }
    EXPECT_NEAR(kr->position().x, 45 * 0.05f, 1e-4f);
    EXPECT_NEAR(kr->velocity().x, 0.f, 1e-6f);  // the move's speed lasts one step
    EXPECT_GT(ball->transform().position().x, 1.2f + 0.5f);
}

TEST_F(BodyTest, BodyTypeSwitchAndSimulationOff) {
    Object* o = Box("Plank", {0.f, 5.f}, {1.f, 0.2f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Static);
    Steps(30);
    EXPECT_FLOAT_EQ(o->transform().position().y, 5.f);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    Steps(30);
    EXPECT_LT(o->transform().position().y, 5.f);
    float y = o->transform().position().y;
    // Switching simulation off must both freeze the body in mid-fall and hide its shape from point
    // queries.
    rb->SetSimulated(false);
    Steps(30);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    EXPECT_FALSE(Physics2D::OverlapPoint(rb->position()));
}

TEST_F(BodyTest, MaterialsBounce) {
    Box("Floor", {0.f, 0.f}, {20.f, 1.f}, false);
    Object* o = Box("Ball", {0.f, 4.f}, {1.f, 1.f}, true);
    o->GetComponent<Collider>()->SetMaterial({0.4f, 0.9f});
    float maxAfterBounce = 0.f;
    bool bounced = false;
    for (int i = 0; i < 180; ++i) {
        Steps(1);
        float vy = o->GetComponent<Rigidbody2D>()->velocity().y;
        // The box can only move upwards after hitting the floor, so the starting height of 4 is
        // never counted as a bounce. At rest its centre is at 1, so passing 2.5 means regaining at
        // least half of the 3-unit drop.
        if (vy > 0.5f) bounced = true;
        if (bounced) maxAfterBounce = std::max(maxAfterBounce, o->transform().position().y);
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(maxAfterBounce, 2.5f);
}

// ---------------------------------------------------------------------------------------------------

class HingeTest : public PhysicsTest {
protected:
    // A 2-unit plank pinned to the world at its left end, lying flat; gravity swings it down.
    HingeJoint2D* Plank(bool limits) {
        // The centre is at x 1 and the plank is 2 long, so the anchor at local -1 falls on the
        // world origin. No connected body is set, which pins it to the world.
        Object* o = Box("Plank", {1.f, 0.f}, {2.f, 0.2f}, true);
        auto* h = o->AddComponent<HingeJoint2D>();
        h->SetAnchor({-1.f, 0.f});
        h->SetLimits({-20.f, 20.f});
        h->SetUseLimits(limits);
        return h;
    }
};

TEST_F(HingeTest, LimitsHold) {
    HingeJoint2D* h = Plank(true);
    Steps(180);
    EXPECT_GE(h->jointAngle(), -21.f);
    EXPECT_LE(h->jointAngle(), 21.f);
    EXPECT_NEAR(h->jointAngle(), -20.f, 1.5f);  // resting on the lower stop
    // The pin holds: the left end stays at the origin.
    auto* rb = h->object().GetComponent<Rigidbody2D>();
    // Turns the anchor offset by the body's angle to find the pinned end in the world. At -20
    // degrees the centre is near (0.94, -0.34) and the turned offset leads back to (0, 0).
    glm::vec2 end = rb->position() + Mathf::Rotate({-1.f, 0.f}, rb->rotation());
    EXPECT_NEAR(glm::length(end), 0.f, 0.02f);
}

TEST_F(HingeTest, WithoutLimitsItHangsDown) {
    HingeJoint2D* h = Plank(false);
    auto* rb = h->object().GetComponent<Rigidbody2D>();
    // Drag takes the swing out of the plank so that it has come to rest, straight down at -90,
    // when the steps are over.
    rb->SetAngularDrag(5.f);
    Steps(600);
    EXPECT_NEAR(h->jointAngle(), -90.f, 3.f);
}

TEST_F(HingeTest, LimitsCanBeSwitchedOffLater) {
    HingeJoint2D* h = Plank(true);
    Steps(120);
    // Makes sure the stop was holding beforehand; otherwise passing -40 below would not show that
    // switching it off had any effect.
    ASSERT_GT(h->jointAngle(), -21.f);
    h->SetUseLimits(false);
    Steps(60);
    EXPECT_LT(h->jointAngle(), -40.f);
}

TEST_F(HingeTest, DisabledJointReleasesTheBody) {
    HingeJoint2D* h = Plank(true);
    Steps(30);
    // The joint must go at once, before any further step.
    h->SetEnabled(false);
    EXPECT_FALSE(h->isBuilt());
    Steps(90);
    // While pinned, the centre can't get more than 1 unit from the origin, so anything below -3
    // proves the release.
    EXPECT_LT(h->object().transform().position().y, -3.f);  // falling freely
}

TEST_F(HingeTest, ChainOfPlanksBetweenTwoBodies) {
    // Plank 0 static, planks 1..4 dynamic, each hinged to the previous one.
    std::vector<Rigidbody2D*> parts;
    for (int i = 0; i < 5; ++i) {
        // Planks 1.4 long at a spacing of 1.5 leave gaps of 0.1, with each pin in the middle of a
        // gap, 0.75 from both centres. Neighbours therefore start without touching.
        Object* o = Box("Plank" + std::to_string(i), {i * 1.5f, 0.f}, {1.4f, 0.2f}, true);
        auto* rb = o->GetComponent<Rigidbody2D>();
        if (i == 0) rb->SetBodyType(RigidbodyType2D::Static);
        if (i > 0) {
            auto* h = o->AddComponent<HingeJoint2D>();
            // parts.back() is still the previous plank here because the current one is added only
            // at the end of the loop. Pushing it earlier would hinge the plank to itself.
            h->SetConnectedBody(parts.back());
            h->SetAnchor({-0.75f, 0.f});
        }
        parts.push_back(rb);
    }
    // Hanging straight, the last centre would be 5.25 below the first pin, so the limit of -3
    // leaves room for some remaining swing.
    Steps(300);
    // Hanging down from plank 0: the chain's far end is well below and roughly under the pin.
    EXPECT_LT(parts.back()->position().y, -3.f);
    // Every pin holds: a plank's left end stays on the previous plank's right end.
    for (size_t i = 1; i < parts.size(); ++i) {
        glm::vec2 left = parts[i]->position() + Mathf::Rotate({-0.75f, 0.f}, parts[i]->rotation());
        glm::vec2 right = parts[i - 1]->position() + Mathf::Rotate({0.75f, 0.f}, parts[i - 1]->rotation());
        EXPECT_NEAR(glm::length(left - right), 0.f, 0.02f) << i;
    }
}

TEST_F(HingeTest, BreakForceDestroysTheJoint) {
    HingeJoint2D* h = Plank(true);
    h->SetBreakForce(1.f);  // less than the plank's weight
    int broke = 0;
    h->onJointBreak.Add([&](Joint2D&) { ++broke; });
    // The second step checks that a broken joint does not report its break again: the count must
    // be exactly 1.
    Steps(2);
    EXPECT_EQ(broke, 1);
    EXPECT_FALSE(h->isBuilt());
    // A whole engine frame must also get through with the joint broken; h is not used after it.
    engine.Frame(0);
}

// ---------------------------------------------------------------------------------------------------

class CarTest : public PhysicsTest {
protected:
    // Plain pointers to components that belong to their objects; the struct owns nothing.
    struct Car { Rigidbody2D* body; Rigidbody2D* back; Rigidbody2D* front; WheelJoint2D* jb; WheelJoint2D* jf; };
    Car MakeCar(glm::vec2 at) {
        Car c{};
        Object* body = Box("Car", at, {2.f, 0.5f}, true);
        c.body = body->GetComponent<Rigidbody2D>();
        c.body->SetMass(4.f);
        for (int i = 0; i < 2; ++i) {
            Object* w = Object::Create(i ? "Front" : "Back");
            // Each wheel is placed exactly where its joint's anchor lies on the body, 0.8 to the
            // side and 0.5 down, so the joints start without strain. Change both places together.
            w->transform().SetPosition({at.x + (i ? 0.8f : -0.8f), at.y - 0.5f, 0.f});
            auto* rb = w->AddComponent<Rigidbody2D>();
            w->AddComponent<CircleCollider2D>()->SetRadius(0.35f);
            w->GetComponent<Collider>()->SetMaterial({1.f, 0.f});
            auto* j = body->AddComponent<WheelJoint2D>();
            j->SetConnectedBody(rb);
            j->SetAnchor({i ? 0.8f : -0.8f, -0.5f});
            j->SetSuspension({0.7f, 4.f, 90.f});
            (i ? c.front : c.back) = rb;
            (i ? c.jf : c.jb) = j;
        }
        return c;
    }
};

TEST_F(CarTest, WheelJointCarRestsOnItsSuspensionAndDrives) {
    Box("Floor", {0.f, -1.f}, {200.f, 1.f}, false);
    // The floor's top is at -0.5 and the wheels' lowest points at -0.35, so the car drops 0.15 and
    // then needs the two seconds below to settle.
    Car car = MakeCar({0.f, 0.5f});
    Steps(180);
    EXPECT_NEAR(car.body->velocity().y, 0.f, 0.05f);
    EXPECT_GT(car.body->position().y, 0.2f);  // held up by the springs
    float x0 = car.body->position().x;
    // Only the back wheel is driven. At 720 degrees per second a wheel of radius 0.35 rolls about
    // 4.4 units per second, so 2 units in two seconds leaves ample time to pick up speed.
    car.jb->SetUseMotor(true);
    car.jb->SetMotor({-720.f, 50.f});  // clockwise: rolls right
    Steps(180);
    EXPECT_GT(car.body->position().x, x0 + 2.f);
    EXPECT_NEAR(car.jb->jointSpeed(), -720.f, 40.f);
}

TEST_F(HingeTest, FixedAndDistanceJoints) {
    // A crate welded to a static post keeps its offset; a rope keeps a ball within its length.
    Object* post = Box("Post", {0.f, 0.f}, {0.5f, 0.5f}, true);
    // The weld needs a body to connect to, so the post is built with one and then made static
    // instead of being a bare collider.
    post->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Static);
    Object* crate = Box("Crate", {2.f, 0.f}, {1.f, 1.f}, true);
    auto* weld = crate->AddComponent<FixedJoint2D>();
    weld->SetConnectedBody(post->GetComponent<Rigidbody2D>());
    Object* ball = Box("Ball", {10.f, 0.f}, {0.5f, 0.5f}, true);
    auto* rope = ball->AddComponent<DistanceJoint2D>();
    rope->SetConnectedAnchor({10.f, 3.f});  // a world point: no connected body
    // As a rope it limits only the largest distance and lets the ball come closer.
    rope->SetMaxDistanceOnly(true);
    Steps(180);
    EXPECT_NEAR(crate->transform().position().x, 2.f, 0.05f);
    EXPECT_NEAR(crate->transform().position().y, 0.f, 0.05f);
    // The length is never set: it is taken from the starting gap between the ball at (10, 0) and
    // the anchor at (10, 3).
    EXPECT_NEAR(rope->distance(), 3.f, 1e-4f);
    float d = glm::length(ball->GetComponent<Rigidbody2D>()->position() - glm::vec2(10.f, 3.f));
    EXPECT_NEAR(d, 3.f, 0.05f);
}

TEST_F(BodyTest, CollidersFindTheirBodyWhateverTheOrder) {
    // Collider first, body added later: the shape moves onto the new body.
    Object* o = Object::Create("Late");
    o->transform().SetPosition({0.f, 5.f, 0.f});
    auto* box = o->AddComponent<BoxCollider2D>();
    // Flush brings the collider into the world without advancing time, so the body added next has
    // to take over an existing shape.
    world->Flush();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    auto* rb = o->AddComponent<Rigidbody2D>();
    // The link must be right as soon as the body is added, with no step needed.
    EXPECT_EQ(box->attachedRigidbody(), rb);
    Steps(30);
    EXPECT_LT(o->transform().position().y, 5.f);
    // Without its body the collider stays where it is, static.
    rb->SetEnabled(false);
    float y = o->transform().position().y;
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    Steps(30);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    // Unlike a body whose simulation is switched off, a disabled body leaves its collider solid
    // and visible to queries.
    EXPECT_EQ(Physics2D::OverlapPoint({0.f, y}), box);
    // And back on: it falls again, keeping the motion it had.
    rb->SetEnabled(true);
    Steps(30);
    EXPECT_LT(o->transform().position().y, y - 0.5f);
}

TEST_F(BodyTest, EngineStepsTheWorldAfterFixedUpdate) {
    // A thruster pushing in FixedUpdate: with the engine's loop driving the world, every push lands in
    // the step that follows it, so one second of frames gives exactly F / m * 1 s.
    struct Thruster : Component {
        void FixedUpdate() override { GetComponent<Rigidbody2D>()->AddForce({3.f, 0.f}); }
    };
    Object* o = Box("Rocket", {0.f, 0.f}, {1.f, 1.f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0.f);
    rb->SetMass(1.5f);
    o->AddComponent<Thruster>();
    // The steps are counted from here rather than assumed, so the expected speed fits however many
    // steps the 60 frames produce.
    const std::uint64_t before = world->stepCount();
    for (int i = 0; i < 60; ++i) engine.Frame(0);
    const double steps = static_cast<double>(world->stepCount() - before);
    // Guards against an empty pass: with no steps at all, the speed check below would compare 0
    // with 0.
    EXPECT_GT(steps, 80.0);
    // 3 / 1.5 gives 2 units per second squared; a push that was lost or counted twice would shift
    // the result by far more than the tolerance.
    EXPECT_NEAR(rb->velocity().x, 3.f / 1.5f * steps * Time::FixedDeltaTime(), 1e-3);
}

TEST_F(BodyTest, NonFiniteInputIsRefused) {
    int warnings = 0;
    // The sink refers to the local counter, so it has to be removed before the test ends. The
    // console is muted in the meantime because the warnings are expected.
    int sink = Log::AddSink([&](LogLevel l, std::string_view m) {
        if (l == LogLevel::Warning && m.find("non-finite") != std::string_view::npos) ++warnings;
    });
    Log::SetConsole(false);
    Object* o = Box("Crate", {0.f, 0.f}, {1.f, 1.f}, true);
    auto* rb = o->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0.f);
    // A valid speed comes first, so that the refused calls can be told apart from a reset to zero:
    // the 1 must survive.
    rb->SetVelocity({1.f, 0.f});
    rb->SetVelocity({NAN, 0.f});
    rb->AddForce({INFINITY, 0.f}, ForceMode2D::Impulse);
    rb->SetPosition({NAN, NAN});
    o->transform().SetPosition({NAN, 0.f, 0.f});
    Steps(10);
    Log::SetConsole(true);
    Log::RemoveSink(sink);
    EXPECT_FLOAT_EQ(rb->velocity().x, 1.f);
    EXPECT_TRUE(std::isfinite(rb->position().x));
    // An exact count, so the ten steps must not repeat a warning. One of the four bad inputs above
    // is not expected to log this text.
    EXPECT_EQ(warnings, 3);
}
