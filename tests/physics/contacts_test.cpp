/*
 * Tests what contact handlers hear while colliders start to touch, stay together and part.
 * ContactLog components append lines to a shared vector of strings, and the tests compare that
 * log, or the number of equal lines in it, after moving, destroying or disabling one of the two
 * parties. TriggerTest starts each case with a body already inside a trigger zone, while
 * CollisionTest builds its own solid scenes. Stays are counted on the component and leave no line
 * in the log, so exact comparisons of the log cover enters and exits only.
 */
#include <algorithm>

#include "physics/PhysicsFixture.h"

using namespace eng;
using physics_test::ContactLog;
using physics_test::PhysicsTest;

namespace {
// Matches whole lines, so "zone enter Rock" does not count a "zone trigger-enter Rock".
int Count(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}
}  // namespace

class TriggerTest : public PhysicsTest {
protected:
    // Both components write to the same log, which makes the order between the two sides visible.
    // The rock overlaps the zone from the start, so the first step already produces the enter.
    void SetUp() override {
        zone = Box("Zone", {0.f, 0.f}, {4.f, 4.f}, false);
        zone->GetComponent<Collider>()->SetTrigger(true);
        zoneLog = zone->AddComponent<ContactLog>();
        zoneLog->out = &log;
        zoneLog->me = "zone";
        // A body hovering inside the zone, held by zero gravity.
        rock = Box("Rock", {0.f, 0.f}, {1.f, 1.f}, true);
        rock->GetComponent<Rigidbody2D>()->SetGravityScale(0.f);
        rockLog = rock->AddComponent<ContactLog>();
        rockLog->out = &log;
        rockLog->me = "rock";
    }
    // Runs whole engine frames. The tests that end a contact by destroying, disabling or
    // deactivating something use this instead of Steps.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    std::vector<std::string> log;
    Object *zone, *rock;
    ContactLog *zoneLog, *rockLog;
};

TEST_F(TriggerTest, EnterStayExitReachBothSides) {
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-enter Rock", "rock trigger-enter Zone"}));
    // The step that reports the enter adds no stay, so three more steps give exactly three on each
    // side.
    Steps(3);
    EXPECT_EQ(zoneLog->stays, 3);
    EXPECT_EQ(rockLog->stays, 3);
    log.clear();
    // The zone reaches to x = 2 and the rock is 0.5 wide on each side, so at x = 10 they are well
    // apart and the next step must report the exit.
    rock->GetComponent<Rigidbody2D>()->SetPosition({10.f, 0.f});
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"zone trigger-exit Rock", "rock trigger-exit Zone"}));
    Steps(3);
    EXPECT_EQ(zoneLog->stays, 3);  // no stays after the exit
}

TEST_F(TriggerTest, DestroyingTheBodyInsideSendsAnExit) {
    Frames(2);
    ASSERT_EQ(Count(log, "zone trigger-enter Rock"), 1);
    // The rock and its log component go away here, so only the zone's lines are checked from now
    // on. The enter count must remain 1, which rules out a second enter during the removal.
    Object::Destroy(rock);
    Frames(2);
    EXPECT_EQ(Count(log, "zone trigger-exit Rock"), 1);
    EXPECT_EQ(Count(log, "zone trigger-enter Rock"), 1);
}

TEST_F(TriggerTest, DisablingTheColliderInsideSendsAnExitOnce) {
    Frames(2);
    // The exit is delivered inside SetEnabled, before any frame runs. The frames that follow check
    // that the simulation does not report the same exit again.
    rock->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(Count(log, "zone trigger-exit Rock"), 1);  // at once
    Frames(3);
    EXPECT_EQ(Count(log, "zone trigger-exit Rock"), 1);
    // Switching it back on enters again.
    rock->GetComponent<Collider>()->SetEnabled(true);
    // The log is not cleared in between, so the expected 2 is the first enter plus the new one.
    Frames(2);
    EXPECT_EQ(Count(log, "zone trigger-enter Rock"), 2);
}

TEST_F(TriggerTest, DisablingTheTriggerItselfSendsAnExit) {
    Frames(2);
    // Here the static side is switched off, and the exit is read from the rock's lines: the party
    // that remains must hear that the other is gone.
    zone->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(Count(log, "rock trigger-exit Zone"), 1);
}

TEST_F(TriggerTest, DeactivatingTheObjectSendsAnExit) {
    Frames(2);
    rock->SetActive(false);
    Frames(1);
    EXPECT_EQ(Count(log, "zone trigger-exit Rock"), 1);
}

TEST_F(TriggerTest, DisabledComponentsHearNothing) {
    // Only the listener is disabled. The zone's collider still works, which is why the rock goes
    // on hearing its enter.
    zoneLog->SetEnabled(false);
    Steps(2);
    EXPECT_EQ(Count(log, "zone trigger-enter Rock"), 0);
    EXPECT_EQ(Count(log, "rock trigger-enter Zone"), 1);
}

TEST_F(TriggerTest, ColliderOnAChildReportsToTheBodysObjectToo) {
    // The child has a collider but no body of its own, so the collider attaches to the rock's
    // body. Log lines hold only object names, so both enters read the same and are told apart by
    // the count alone. The sensor is a trigger as well, so a pair of two triggers reports too.
    Object* child = Object::Create("Sensor", &rock->transform());
    auto* c = child->AddComponent<CircleCollider2D>();
    c->SetRadius(0.2f);
    c->SetTrigger(true);
    Steps(1);
    EXPECT_EQ(c->attachedRigidbody(), rock->GetComponent<Rigidbody2D>());
    // The rock's log hears about its own box and about its child sensor.
    EXPECT_EQ(Count(log, "rock trigger-enter Zone"), 2);
}

// ---------------------------------------------------------------------------------------------------

class CollisionTest : public PhysicsTest {};

TEST_F(CollisionTest, LandingReportsImpactSpeedAndNormal) {
    std::vector<std::string> log;
    Object* floor = Box("Floor", {0.f, 0.f}, {20.f, 1.f}, false);
    Object* box = Box("Box", {0.f, 5.5f}, {1.f, 1.f}, true);
    auto* bl = box->AddComponent<ContactLog>();
    bl->out = &log;
    bl->me = "box";
    auto* fl = floor->AddComponent<ContactLog>();
    fl->out = &log;
    fl->me = "floor";
    // At 90 steps a second the fall of 4.5 units takes about 0.96 s, or 86 steps, which leaves
    // some 34 for resting.
    Steps(120);
    ASSERT_EQ(Count(log, "box enter Floor"), 1);
    ASSERT_EQ(Count(log, "floor enter Box"), 1);
    EXPECT_EQ(Count(log, "box exit Floor"), 0);
    // Fell 4.5 units: about sqrt(2 g h) = 9.4 downwards at impact.
    const Collision& c = bl->lastEnter;
    // A Collision is told from the receiver's side: collider and rigidbody belong to the other
    // party, thisCollider to the receiver. The floor is static, so there is no other body.
    EXPECT_EQ(c.collider, floor->GetComponent<Collider>());
    EXPECT_EQ(c.thisCollider, box->GetComponent<Collider>());
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_NEAR(c.relativeVelocity.y, -9.4f, 0.4f);
    EXPECT_NEAR(c.normal.y, 1.f, 1e-3f);  // from the floor toward the box
    EXPECT_GE(c.contactCount, 1);
    EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.05f);
    // The floor gets the same impact mirrored, with the signs of normal and velocity reversed.
    EXPECT_NEAR(fl->lastEnter.normal.y, -1.f, 1e-3f);
    EXPECT_NEAR(fl->lastEnter.relativeVelocity.y, 9.4f, 0.4f);
    EXPECT_GT(bl->stays, 20);  // resting for the last ~30 steps
    EXPECT_TRUE(box->GetComponent<Collider>()->IsTouching(*floor->GetComponent<Collider>()));
    EXPECT_TRUE(box->GetComponent<Collider>()->IsTouchingLayers(Physics2D::MaskOf(0)));
    EXPECT_FALSE(box->GetComponent<Collider>()->IsTouchingLayers(Physics2D::MaskOf(9)));
}

TEST_F(CollisionTest, OnePairPerColliderPairEvenWithManyPieces) {
    std::vector<std::string> log;
    // A concave ground split in several convex pieces; a wide box lands across two of them.
    Ground({{-10.f, -2.f}, {10.f, -2.f}, {10.f, 0.f}, {1.f, 0.f}, {0.f, -1.f}, {-1.f, 0.f}, {-10.f, 0.f}}, 0);
    // The plank spans x = -3 to 3 and the notch only -1 to 1, so it comes to rest on both rims at
    // once.
    Object* box = Box("Plank", {0.f, 1.f}, {6.f, 0.5f}, true);
    auto* bl = box->AddComponent<ContactLog>();
    bl->out = &log;
    bl->me = "plank";
    Steps(90);
    // Comparing the entire log also shows that no exit was sent while the plank settled.
    EXPECT_EQ(log, (std::vector<std::string>{"plank enter Ground"}));
}

TEST_F(CollisionTest, HandlersMayDisableTheOtherCollider) {
    // A handler that switches the floor off on first contact: the floor's exit is delivered and
    // nothing dangles.
    struct Breaker : Component {
        Collider* victim = nullptr;
        int exits = 0;
        // Changes the physics state while contacts are still being delivered, so the dispatch must
        // cope with a collider that is switched off halfway.
        void OnCollisionEnter(const Collision&) override { victim->SetEnabled(false); }
        void OnCollisionExit(const Collision&) override { ++exits; }
    };
    Object* floor = Box("Floor", {0.f, 0.f}, {20.f, 1.f}, false);
    Object* box = Box("Box", {0.f, 2.f}, {1.f, 1.f}, true);
    auto* br = box->AddComponent<Breaker>();
    br->victim = floor->GetComponent<Collider>();
    Steps(120);
    // The disabling ends the contact, and later steps must not report that end a second time.
    EXPECT_EQ(br->exits, 1);
    EXPECT_LT(box->transform().position().y, -1.5f);  // fell through once the floor was off
}

TEST_F(TriggerTest, SwitchingToSolidEndsTheTriggerPairAndStartsACollision) {
    Steps(2);
    log.clear();
    // The rock turns into a solid body resting inside a static trigger zone that turns solid too.
    zone->GetComponent<Collider>()->SetTrigger(false);
    // A pair is a trigger pair if either side is a trigger. The rock's box was solid all along, so
    // changing the zone alone turns the pair into a collision, and one step must deliver both the
    // exit and the new enter.
    Steps(1);
    EXPECT_EQ(Count(log, "zone trigger-exit Rock"), 1);
    EXPECT_EQ(Count(log, "zone enter Rock"), 1);
}
