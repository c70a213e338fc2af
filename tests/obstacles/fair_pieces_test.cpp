// The pieces that used to trap a car: the falling-logs ledge, the snap bridge, loose pieces shoved
// out of their pattern and floating rocks pushed out of their water.
#include <algorithm>
#include <cmath>

#include <engine/physics/Joint2D.h>

#include "ObstacleFixture.h"
#include "track/bridges/Bridge.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/water/FloatingObject.h"

using namespace obstacles_test;

namespace {

// Tests spawn shipped patterns onto one flat road and then move bodies or call release methods
// directly, so no car is needed. The pattern library is static and is cleared before and after
// each test, so nothing loaded elsewhere carries over.
class FairPieces : public EngineTest {
protected:
    FairPieces() {
        eng::Files::SetAssetsPath(DataDir());
        ObstacleLibrary::Clear();
        // A flat road 400 long, its top at y = 0.
        ground = Box("Ground", {0.f, -5.f}, {400.f, 10.f}, false, 9);
    }
    ~FairPieces() override { ObstacleLibrary::Clear(); }

    std::vector<eng::Object*> Spawn(const std::string& pattern, glm::vec2 origin = {0.f, 0.f}) {
        const ObstacleSO* so = ObstacleLibrary::Get(pattern);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // A missing pattern gives an empty list, and the caller's own ASSERT then ends the test.
        EXPECT_NE(so, nullptr) << pattern;
        if (!so) return {};
        SpawnContext ctx;
        ctx.origin = origin;
        return SpawnPatternPieces(*so, ctx);
    }
    // Returns the first match, or null. Null entries are possible because spawning leaves one for
    // a piece it could not make.
    static eng::Object* Named(const std::vector<eng::Object*>& pieces, const std::string& name) {
        for (eng::Object* o : pieces)
            if (o && o->name() == name) return o;
        return nullptr;
    }

    eng::Object* ground = nullptr;
};

TEST_F(FairPieces, TheFallingLogsLedgeIsOutOfReachAndItsLogsDropOntoTheRoad) {
    const auto pieces = Spawn("patterns/falling_logs.json");
    eng::Object* logs = Named(pieces, "FallingLogs");
    ASSERT_NE(logs, nullptr);
    eng::Transform* ledge = logs->transform().Find("Ledge");
    ASSERT_NE(ledge, nullptr);
    auto* ledgeCollider = ledge->object().GetComponent<eng::PolygonCollider2D>();
    ASSERT_NE(ledgeCollider, nullptr);
    Frames(1);
    // Its underside clears a car, and the cars do not meet it at all.
    EXPECT_GE(ledgeCollider->bounds().min().y, kFallingLogsClearance - 1e-3f);
    // The height check above and this layer are separate guards: one keeps the ledge over a car,
    // the other keeps cars from colliding with it even if they get that high.
    EXPECT_EQ(ledge->object().layer(), kLayerPiecesOnly);

    auto* trigger = logs->GetComponent<PhysicsTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->m_rbs.size(), 3u);
    // The logs must stay up for 60 frames on their own, which shows that the trigger holds them.
    // Only the call to Release below may let them fall.
    Frames(60);
    for (eng::Rigidbody2D* rb : trigger->m_rbs) EXPECT_GT(rb->position().y, kFallingLogsClearance) << "held until a car comes";
    trigger->Release();
    Frames(240);
    for (eng::Rigidbody2D* rb : trigger->m_rbs) EXPECT_LT(rb->position().y, 1.5f) << "a released log lies on the road";
}

TEST_F(FairPieces, TheSnapBridgeSwingsDownFromItsNearEnd) {
    const auto pieces = Spawn("patterns/snap_bridge.json");
    eng::Object* bridgeObject = Named(pieces, "SnapBridge");
    ASSERT_NE(bridgeObject, nullptr);
    auto* bridge = bridgeObject->GetComponent<Bridge>();
    eng::Transform* breakerAt = bridgeObject->transform().Find("Breaker");
    ASSERT_TRUE(bridge && breakerAt);
    auto* breaker = breakerAt->object().GetComponent<BridgeBreaker>();
    ASSERT_NE(breaker, nullptr);
    // Index of the last active part, whose hinge ties the bridge to the far bank. With 8 active
    // parts it is 7, so hinge 7 must be cut while hinges 1 to 6 hold.
    const int last = bridge->activeCount() - 1;
    EXPECT_EQ(breaker->m_numCut, last) << "it snaps off the far anchor, leaving nothing hanging over the far bank";
    breaker->Break();
    const auto& parts = bridge->parts();
    auto* farHinge = parts[static_cast<std::size_t>(last)]->GetComponent<eng::HingeJoint2D>();
    ASSERT_NE(farHinge, nullptr);
    EXPECT_FALSE(farHinge->enabled());
    // The planks between must stay joined, otherwise the bridge would fall apart instead of
    // swinging down in one piece.
    for (int i = 1; i < last; ++i)
        EXPECT_TRUE(parts[static_cast<std::size_t>(i)]->GetComponent<eng::HingeJoint2D>()->enabled()) << "plank " << i;
}

TEST_F(FairPieces, LoosePiecesShovedOutOfTheirPatternNoLongerMeetTheCars) {
    const ObstacleSO* so = ObstacleLibrary::Get("patterns/log_pile.json");
    ASSERT_NE(so, nullptr);
    const auto pieces = Spawn("patterns/log_pile.json", {50.f, 0.f});
    ASSERT_FALSE(pieces.empty());
    // Each case is a world x and whether a log there counts as strayed. The allowed span runs from
    // the pattern's start minus kSlack to its end plus kSlack. With a length of 20 and a slack of
    // 5, say, it would be 45 to 75, and the cases would sit at 74, 76 and 44.
    struct Case {
        float x;
        bool strays;
    };
    const Case cases[] = {{50.f + so->length() + StrayPiece::kSlack - 1.f, false},
                          {50.f + so->length() + StrayPiece::kSlack + 1.f, true},
                          {50.f - StrayPiece::kSlack - 1.f, true}};
    // The logs take the three cases in turn, so log 3 uses case 0 again. The checks below must use
    // the same i % 3 to find what each log was given.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto* stray = pieces[i]->GetComponent<StrayPiece>();
        ASSERT_NE(stray, nullptr) << "a loose log watches where it is";
        const Case& c = cases[i % 3];
        pieces[i]->GetComponent<eng::Rigidbody2D>()->SetPosition({c.x, 1.f});
    }
    Frames(3);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Case& c = cases[i % 3];
        EXPECT_EQ(pieces[i]->GetComponent<StrayPiece>()->strayed(), c.strays) << "log at x " << c.x;
        // Straying has to change the collision layer as well as the flag, since the layer is what
        // keeps cars from meeting the piece.
        EXPECT_EQ(pieces[i]->layer(), c.strays ? kLayerPiecesOnly : 0) << "log at x " << c.x;
    }
    // Fixed pieces never stray.
    const auto rocks = Spawn("patterns/rock_garden.json", {150.f, 0.f});
    for (eng::Object* r : rocks) EXPECT_EQ(r->GetComponent<StrayPiece>(), nullptr);
}

TEST_F(FairPieces, AFloatingRockPushedOutOverTheEndOfItsWaterStrays) {
    // The water spans x 5 to 15 and y 0 to 2. A rock 0.6 wide at x 17 or 3 is clear of it
    // sideways, while at y 4.5 it is clear above but still within the span. Only leaving sideways
    // counts as straying.
    eng::Object* water = Box("Water", {10.f, 1.f}, {10.f, 2.f}, false, 4);
    water->SetTag("Water");
    water->GetComponent<eng::BoxCollider2D>()->SetTrigger(true);
    struct Case {
        glm::vec2 leaveTo;  // where the rock goes once it floats
        bool strays;
    };
    const Case cases[] = {{{17.f, 1.f}, true},    // shoved out over the far end
                          {{3.f, 1.f}, true},     // or the near end
                          {{10.f, 4.5f}, false}}; // thrown up through the surface
    for (const Case& c : cases) {
        eng::Object* rock = Box("Rock", {10.f, 1.f}, {0.6f, 0.6f}, true, 0);
        auto* f = rock->AddComponent<FloatingObject>();
        f->m_strayLayer = kLayerPiecesOnly;
        auto* rb = rock->GetComponent<eng::Rigidbody2D>();
        // Without gravity the rock thrown up to 4.5 cannot drop back into the water before the
        // checks.
        rb->SetGravityScale(0.f);
        Frames(3);
        // The rock has to be in the water first, because the cases are about leaving it.
        ASSERT_EQ(f->waterContacts(), 1);
        rb->SetPosition(c.leaveTo);
        Frames(3);
        EXPECT_EQ(f->waterContacts(), 0);
        EXPECT_EQ(f->strayed(), c.strays) << c.leaveTo.x << ", " << c.leaveTo.y;
        EXPECT_EQ(rock->layer(), c.strays ? kLayerPiecesOnly : 0);
        // Removed before the next case, which starts a new rock at the same spot.
        eng::Object::Destroy(rock);
        Frames(1);
    }
}

}  // namespace
