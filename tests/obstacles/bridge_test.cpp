// Bridges: lengths, cuts, the breaker and the release trigger, with real planks and hinges.
#include <cmath>
#include <limits>

#include <engine/physics/Joint2D.h>

#include "ObstacleFixture.h"
#include "track/bridges/Bridge.h"
#include "track/obstacles/ObstacleSO.h"

using namespace obstacles_test;

namespace {

// Bridges come in two ways: MakeBridge wires bare planks by hand for the rules of length and cut,
// and SpawnPiece builds a complete bridge as a track would, with its tags and trigger.
class BridgeTest : public EngineTest {
protected:
    // A chain of `planks` planks 1.5 apart, each after the first hinged to the one before it.
    Bridge* MakeBridge(int planks) {
        eng::Object* o = eng::Object::Create("Bridge");
        auto* b = o->AddComponent<Bridge>();
        eng::Rigidbody2D* prev = nullptr;
        for (int i = 0; i < planks; ++i) {
            eng::Object* p = eng::Object::Create("Plank", &o->transform());
            p->SetTag("Bridge");
            p->SetLayer(10);
            // Plank i covers 1.5 * i to 1.5 * (i + 1), so the planks touch end to end. Plank 2 has
            // its centre at 3.75 and reaches from 3 to 4.5; the hinge anchor at -0.75 is its left
            // edge.
            p->transform().SetLocalPosition({0.75f + 1.5f * static_cast<float>(i), 0.f, 0.f});
            auto* rb = p->AddComponent<eng::Rigidbody2D>();
            p->AddComponent<eng::BoxCollider2D>()->SetSize({1.5f, 0.3f});
            if (prev) {
                auto* h = p->AddComponent<eng::HingeJoint2D>();
                h->SetConnectedBody(prev);
                h->SetAnchor({-0.75f, 0.f});
                // This stores a range without switching it on. The cut tests rely on that: a hinge
                // that was left alone reports useLimits as false and still holds 10.
                h->SetLimits({-10.f, 10.f});
            }
            b->m_parts.push_back(rb);
            prev = rb;
        }
        return b;
    }
    // The hinge between planks i - 1 and i sits on plank i, so plank 0 has none and this returns
    // null for it.
    static eng::HingeJoint2D* Hinge(Bridge* b, int i) {
        return b->parts()[static_cast<std::size_t>(i)]->GetComponent<eng::HingeJoint2D>();
    }
    // A floating car stand-in: triggers only see moving bodies.
    eng::Object* Car(const std::string& name, glm::vec2 at, const std::string& tag) {
        eng::Object* o = Box(name, at, {0.5f, 0.5f}, true, 0);
        o->GetComponent<eng::Rigidbody2D>()->SetGravityScale(0.f);
        o->SetTag(tag);
        return o;
    }
    // Spawns one built-in bridge piece through the pattern path.
    eng::Object* SpawnPiece(const std::string& kind, float length, glm::vec2 at) {
        ObstacleSO so;
        so.name = "test";
        so.curve = eng::KeyedCurve({{0.f, 0.f}, {20.f, 0.f}});
        PatternPiece p(kind, {0.f, 0.5f}, glm::vec3(1.f), glm::quat(1.f, 0.f, 0.f, 0.f));
        p.bridgeLength = length;
        so.objectsDatas.push_back(p);
        SpawnContext ctx;
        ctx.origin = at;
        auto out = SpawnPatternPieces(so, ctx);
        // Only one piece was asked for. at throws if nothing was spawned, which fails the test
        // here.
        return out.at(0);
    }
};

// The last plank in use is the length divided by 1.5, rounded up, then held between 1 and the last
// plank there is. For 4.6 that is 3.07, so 4, which means five planks.
struct LengthCase {
    int planks;
    float length;
    int lastActive;  // planks 0 .. lastActive are used
};

TEST_F(BridgeTest, LengthPicksPlanksAndAnchorsBothEnds) {
    const LengthCase cases[] = {
        {10, 4.5f, 3},   // ceil(3) = 3
        {10, 1.f, 1},    // ceil(0.67) = 1: two planks, both anchors
        {10, 4.6f, 4},   // rounds up
        {10, 100.f, 9},  // longer than the planks allow: all of them
        {10, 0.001f, 1},
        {3, 1.5f, 1},
        {1, 7.f, 0},     // a single plank is its own anchor
        {10, std::numeric_limits<float>::infinity(), 9},
    };
    for (const auto& c : cases) {
        Bridge* b = MakeBridge(c.planks);
        b->SetLength(c.length);
        for (int i = 0; i < c.planks; ++i) {
            eng::Rigidbody2D* rb = b->parts()[static_cast<std::size_t>(i)];
            const bool active = i <= c.lastActive;
            EXPECT_EQ(rb->object().activeSelf(), active) << "planks " << c.planks << " length " << c.length << " plank " << i;
            if (!active) continue;
            // The two ends in use hold the bridge, and the planks between them hang free. The far
            // anchor therefore moves with the length and is not simply the last plank.
            const bool anchor = i == 0 || i == c.lastActive;
            EXPECT_EQ(rb->bodyType(), anchor ? eng::RigidbodyType2D::Static : eng::RigidbodyType2D::Dynamic)
                << "planks " << c.planks << " length " << c.length << " plank " << i;
        }
        EXPECT_EQ(b->activeCount(), c.lastActive + 1);
        // Each bridge is built at the same place, so the old one is removed and a frame run before
        // the next appears.
        eng::Object::Destroy(&b->object());
        Frames(1);
    }
}

TEST_F(BridgeTest, SameLengthTwiceDoesNothingTheSecondTime) {
    Bridge* b = MakeBridge(10);
    b->SetLength(4.5f);
    // Two changes that a real pass of SetLength would undo: plank 5 lies beyond the last one in
    // use, 3, and plank 2 should be dynamic. Their survival shows that the same length returns
    // early. Length 6 then does the full work, with plank 4 as the last.
    b->parts()[5]->object().SetActive(true);
    b->parts()[2]->SetBodyType(eng::RigidbodyType2D::Kinematic);
    b->SetLength(4.5f);
    EXPECT_TRUE(b->parts()[5]->object().activeSelf());
    EXPECT_EQ(b->parts()[2]->bodyType(), eng::RigidbodyType2D::Kinematic);
    b->SetLength(6.f);
    EXPECT_FALSE(b->parts()[5]->object().activeSelf());
    EXPECT_EQ(b->parts()[2]->bodyType(), eng::RigidbodyType2D::Dynamic);
}

// With no planks there is no first or last one to reach for, so each kind of cut, near, far and in
// the middle, has to stop before indexing.
TEST_F(BridgeTest, EmptyBridgeIgnoresLengthAndCut) {
    eng::Object* o = eng::Object::Create("Empty");
    auto* b = o->AddComponent<Bridge>();
    b->SetLength(9.f);
    b->Cut(3, 20.f);
    b->Cut(-1, 20.f);
    b->Cut(0, 20.f);
    EXPECT_EQ(b->activeCount(), 0);
}

// What one cut must leave behind. Cutting at n from 1 up releases hinge n and limits the hinges
// before it, while -1 keeps all hinges and lets the far end go instead.
struct CutCase {
    int numCut;
    float angle;
    int released;          // hinge switched off (-1: none)
    int limitedUpTo;       // planks 1 .. limitedUpTo carry the new limits
    bool farAnchorDrops;
    bool nearAnchorDrops;
};

TEST_F(BridgeTest, CutReleasesOrLimitsTheRightHinges) {
    const CutCase cases[] = {
        {-1, 30.f, -1, 9, true, false},
        {4, 30.f, 4, 3, false, false},
        {1, 30.f, 1, 0, false, false},
        {99, 30.f, 9, 8, false, false},   // beyond the last plank: the last hinge goes
        {0, 30.f, -1, 0, false, true},    // plank 0 has no hinge: the near anchor lets go
        {-7, 30.f, -1, 0, false, true},   // other negatives clamp to 0
    };
    for (const auto& c : cases) {
        Bridge* b = MakeBridge(10);
        // Longer than the bridge, so all ten planks are in use and plank 9 is the far anchor that
        // the checks below look at.
        b->SetLength(100.f);
        b->Cut(c.numCut, c.angle);
        EXPECT_TRUE(b->broken());
        // Starts at 1 because plank 0 has no hinge. For a cut at 4, hinge 4 is off, hinges 1 to 3
        // are limited to 30, and 5 to 9 keep their stored 10 with the limit switched off.
        for (int i = 1; i < 10; ++i) {
            auto* h = Hinge(b, i);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->enabled(), i != c.released) << "cut " << c.numCut << " plank " << i;
            const bool limited = i <= c.limitedUpTo;
            EXPECT_EQ(h->useLimits(), limited) << "cut " << c.numCut << " plank " << i;
            EXPECT_FLOAT_EQ(h->limits().max, limited ? c.angle : 10.f) << "cut " << c.numCut << " plank " << i;
        }
        EXPECT_EQ(b->parts()[9]->bodyType() == eng::RigidbodyType2D::Dynamic, c.farAnchorDrops) << "cut " << c.numCut;
        EXPECT_EQ(b->parts()[0]->bodyType() == eng::RigidbodyType2D::Dynamic, c.nearAnchorDrops) << "cut " << c.numCut;
        eng::Object::Destroy(&b->object());
        Frames(1);
    }
}

// A positive angle replaces the stored range, 0 only switches the stored range on, and a negative
// one does neither. That is why the zero case still reads 10.
TEST_F(BridgeTest, AngleLimitSignDecidesWhatChanges) {
    Bridge* negative = MakeBridge(4);
    negative->Cut(-1, -5.f);
    Bridge* zero = MakeBridge(4);
    zero->Cut(-1, 0.f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(Hinge(negative, i)->useLimits()) << "a negative limit leaves the hinges alone";
        EXPECT_TRUE(Hinge(zero, i)->useLimits()) << "limit 0 switches the existing limits on";
        EXPECT_FLOAT_EQ(Hinge(zero, i)->limits().max, 10.f);
    }
}

// With bits 3 and 11 set the answer is 11, and an empty mask gives -1, which is not a layer. The
// cases with bit 31 make sure the top bit is not lost to a sign.
TEST(BridgeBreakerLayer, HighestBitOfTheMask) {
    const std::pair<eng::LayerMask, int> cases[] = {
        {0u, -1}, {1u, 0}, {1u << 11, 11}, {(1u << 11) | (1u << 3), 11}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
    for (auto [mask, layer] : cases) EXPECT_EQ(BridgeBreaker::LayerFromLayermask(mask), layer) << mask;
}

TEST_F(BridgeTest, EmptyMaskBreaksWithoutMovingPlanks) {
    Bridge* b = MakeBridge(5);
    b->SetLength(6.f);
    eng::Object* t = eng::Object::Create("Breaker");
    auto* breaker = t->AddComponent<BridgeBreaker>();
    breaker->m_bridge = b;
    breaker->m_newBridgeMask = 0;
    // Called directly, without a car or a trigger. The empty mask gives layer -1, so the bridge
    // breaks but its planks must keep layer 10.
    breaker->Break();
    Frames(60);
    EXPECT_TRUE(b->broken());
    for (auto* rb : b->parts()) EXPECT_EQ(rb->object().layer(), 10);
}

// A car-sized box rests on an intact bridge, and falls once a car reaches the breaker.
TEST_F(BridgeTest, HoldsALoadUntilACarReachesTheBreaker) {
    eng::Object* bridgeObj = SpawnPiece("BreakableBridge", 9.f, {0.f, 0.f});
    ASSERT_NE(bridgeObj, nullptr);
    auto* bridge = bridgeObj->GetComponent<Bridge>();
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->activeCount(), 7);  // ceil(9 / 1.5) = 6 -> planks 0..6, 10.5 units
    auto* breaker = bridgeObj->GetComponentInChildren<BridgeBreaker>();
    ASSERT_NE(breaker, nullptr);
    for (auto* rb : bridge->parts()) EXPECT_TRUE(rb->object().CompareTag("Bridge"));

    // 5.25 is the middle of the 10.5 units, as far as possible from both anchors, where the bridge
    // gives way the most.
    eng::Object* load = Box("Load", {5.25f, 1.2f}, {3.f, 1.2f}, true, 0);
    load->GetComponent<eng::Rigidbody2D>()->SetMass(60.f);
    // 2.5 s for the load to land and the planks to stop swinging, so the height read next is a
    // steady one to measure the drop against.
    Frames(150);
    const float rest = load->transform().position().y;
    EXPECT_GT(rest, -1.5f) << "the intact bridge carries the load";
    EXPECT_LT(std::abs(load->GetComponent<eng::Rigidbody2D>()->velocity().y), 0.5f) << "and it has settled";
    EXPECT_FALSE(breaker->m_activated);

    // An untagged body crossing the trigger changes nothing.
    eng::Object* stray = Car("Stray", {-1.f, 1.5f}, "Untagged");
    Frames(5);
    EXPECT_FALSE(breaker->m_activated);
    // Removed so that the tagged car can take the very same spot, which leaves the tag as the only
    // difference.
    eng::Object::Destroy(stray);

    Car("Car", {-1.f, 1.5f}, "Player");
    Frames(2);
    EXPECT_TRUE(breaker->m_activated);
    EXPECT_TRUE(bridge->broken());
    EXPECT_EQ(bridge->parts()[0]->bodyType(), eng::RigidbodyType2D::Static) << "the near end stays anchored";
    // Two frames are about 0.03 s, so breaking and the change of layer are seen as two separate
    // steps.
    EXPECT_EQ(bridge->parts()[6]->object().layer(), 10) << "planks move only after the delay";
    ASSERT_NE(breaker->m_aiCollider, nullptr);
    // The collider is on from the break until the planks change layer, and off again afterwards,
    // as checked below.
    EXPECT_TRUE(breaker->m_aiCollider->enabled());
    Frames(50);  // 0.75 s
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(bridge->parts()[static_cast<std::size_t>(i)]->object().layer(), 11);
    EXPECT_FALSE(breaker->m_aiCollider->enabled());
    Frames(100);
    EXPECT_LT(load->transform().position().y, rest - 3.f) << "the load drops through the broken bridge";
    // A joint solver that loses control gives infinite or undefined positions, which the height
    // check on the load alone would not notice.
    for (auto* rb : bridge->parts()) {
        const glm::vec2 p = rb->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST_F(BridgeTest, LogBridgePlanksCarryTheirTag) {
    eng::Object* o = SpawnPiece("LogBridge", 6.f, {0.f, 0.f});
    ASSERT_NE(o, nullptr);
    auto* b = o->GetComponent<Bridge>();
    ASSERT_NE(b, nullptr);
    // 6 / 1.5 is exactly 4, so planks 0 to 4 are used.
    EXPECT_EQ(b->activeCount(), 5);
    for (auto* rb : b->parts()) EXPECT_TRUE(rb->object().CompareTag("LogBridge"));
}

TEST_F(BridgeTest, ReleaseTriggerDropsHeldBodiesOnce) {
    eng::Object* held = Box("Held", {0.f, 5.f}, {1.f, 1.f}, true, 0);
    auto* rb = held->GetComponent<eng::Rigidbody2D>();
    // A kinematic body ignores gravity, which is what holds the box in the air until the trigger
    // lets it go.
    rb->SetKinematic(true);
    // The trigger stands 10 units away from the held box, so the two are linked only through the
    // list of bodies.
    eng::Object* t = Box("Trigger", {10.f, 0.f}, {1.f, 4.f}, false, 0);
    t->GetComponent<eng::BoxCollider2D>()->SetTrigger(true);
    auto* trigger = t->AddComponent<PhysicsTrigger>();
    // The empty entry stands for a body that is no longer there; the trigger must skip it and
    // still release the other.
    trigger->m_rbs = {rb, nullptr};
    Frames(30);
    EXPECT_FLOAT_EQ(held->transform().position().y, 5.f) << "held until a car arrives";
    // This car carries the Enemy tag, so opponents set off the trigger as well.
    Car("Enemy", {10.f, 0.f}, "Enemy");
    Frames(2);
    EXPECT_TRUE(trigger->m_activated);
    EXPECT_FALSE(rb->isKinematic());
    // Half a second of fall, enough to tell a released body from one that is merely no longer
    // kinematic.
    Frames(30);
    EXPECT_LT(held->transform().position().y, 4.f);
}

}  // namespace
