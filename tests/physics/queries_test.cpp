/*
 * Tests the questions the game asks of the physics world, and the layer rules that decide what
 * collides. RaycastTest sets up three walls in a row on different layers and checks rays, point
 * and circle overlaps against their known faces. LayerMatrixTest drops a box on a floor and tells
 * from its final height whether the pair of layers was solid. The layer pairs are set through
 * static Physics2D calls, before or during the simulation.
 */
#include <engine/math/Mathf.h>

#include <cmath>

#include "physics/PhysicsFixture.h"

using namespace eng;
using physics_test::PhysicsTest;

// An empty mask has no layer and gives -1. Otherwise the highest set bit counts, whatever is set
// below it: bits 0, 3 and 9 together give 9.
TEST(LayerMask, HighestLayerIsTakenFromAMask) {
    struct Case { LayerMask mask; int layer; };
    const Case cases[] = {
        {0u, -1},
        {1u, 0},
        {1u << 9, 9},
        {(1u << 9) | (1u << 15), 15},
        {(1u << 3) | (1u << 9) | 1u, 9},
        {0x80000000u, 31},
        {0xFFFFFFFFu, 31},
    };
    for (const Case& c : cases) EXPECT_EQ(Physics2D::HighestLayerInMask(c.mask), c.layer) << std::hex << c.mask;
}

class RaycastTest : public PhysicsTest {
protected:
    // Each wall is 1 thick, so a ray from the origin meets the near faces at 4.5, 9.5 and 14.5.
    void SetUp() override {
        // Three walls across the +x ray at x = 5, 10 and 15 on layers 3, 9 and 15.
        near_ = Box("Near", {5.f, 0.f}, {1.f, 4.f}, false, 3);
        mid_ = Box("Mid", {10.f, 0.f}, {1.f, 4.f}, true, 9);
        far_ = Box("Far", {15.f, 0.f}, {1.f, 4.f}, false, 15);
        mid_->SetTag("Bridge");
        // Kinematic keeps the wall in place against gravity while it still has a body for a hit to
        // report.
        mid_->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    }
    Object *near_, *mid_, *far_;
};

TEST_F(RaycastTest, MaskSelectsTheNearestWallOnAllowedLayers) {
    struct Case { LayerMask mask; const char* hit; float distance; };
    const Case cases[] = {
        {Physics2D::AllLayers, "Near", 4.5f},
        {Physics2D::MaskOf(9) | Physics2D::MaskOf(15), "Mid", 9.5f},
        {Physics2D::MaskOf(15), "Far", 14.5f},
        {Physics2D::MaskOf(4), nullptr, 0.f},
        {0u, nullptr, 0.f},
    };
    for (const Case& c : cases) {
        RaycastHit2D h = Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}, 100.f, c.mask);
        if (!c.hit) {
            EXPECT_FALSE(h) << std::hex << c.mask;
            continue;
        }
        ASSERT_TRUE(h) << std::hex << c.mask;
        EXPECT_EQ(h.object->name(), c.hit);
        EXPECT_NEAR(h.distance, c.distance, 1e-4f);
        // The fraction relates to the length of the ray: 4.5 of 100 gives 0.045.
        EXPECT_NEAR(h.fraction, c.distance / 100.f, 1e-6f);
        EXPECT_NEAR(h.point.x, c.distance, 1e-4f);
        EXPECT_NEAR(h.normal.x, -1.f, 1e-5f);
    }
}

TEST_F(RaycastTest, HitCarriesBodyTagAndLayer) {
    // The direction has length 2 here. Only the identity of the hit is checked, not its distance.
    RaycastHit2D h = Physics2D::Raycast({0.f, 0.f}, {2.f, 0.f}, 100.f, Physics2D::MaskOf(9));
    ASSERT_TRUE(h);
    EXPECT_EQ(h.layer, 9);
    EXPECT_EQ(h.tag(), "Bridge");
    EXPECT_EQ(h.rigidbody, mid_->GetComponent<Rigidbody2D>());
    EXPECT_EQ(h.collider, mid_->GetComponent<BoxCollider2D>());
    // A static wall has no body.
    RaycastHit2D n = Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f});
    EXPECT_EQ(n.rigidbody, nullptr);
}

TEST_F(RaycastTest, RangeAndDegenerateRays) {
    EXPECT_FALSE(Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}, 4.f));  // stops short of the first wall
    // A ray without direction, without length or with a length that is not a number yields an
    // empty hit.
    EXPECT_FALSE(Physics2D::Raycast({0.f, 0.f}, {0.f, 0.f}, 100.f));
    EXPECT_FALSE(Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}, 0.f));
    EXPECT_FALSE(Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}, NAN));
    // Starting inside a wall does not report that wall.
    RaycastHit2D h = Physics2D::Raycast({5.f, 0.f}, {1.f, 0.f}, 100.f);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.object->name(), "Mid");
}

TEST_F(RaycastTest, RaycastAllIsSortedAndFiltered) {
    // Cast from the right, so Far comes first although it was created last. Mid lies between the
    // two and is dropped by the mask.
    auto hits = Physics2D::RaycastAll({20.f, 0.f}, {-1.f, 0.f}, 100.f, Physics2D::MaskOf(3) | Physics2D::MaskOf(15));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object->name(), "Far");
    EXPECT_EQ(hits[1].object->name(), "Near");
    EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(RaycastTest, TriggersCanBeLeftOutOfQueries) {
    near_->GetComponent<Collider>()->SetTrigger(true);
    // Triggers are hit by default. The switch below is a setting for queries in general, not an
    // argument of one call.
    EXPECT_EQ(Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}).object, near_);
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::Raycast({0.f, 0.f}, {1.f, 0.f}).object, mid_);
}

TEST_F(RaycastTest, OverlapQueries) {
    EXPECT_EQ(Physics2D::OverlapPoint({5.2f, 1.f}), near_->GetComponent<Collider>());
    EXPECT_EQ(Physics2D::OverlapPoint({7.f, 0.f}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({5.2f, 1.f}, Physics2D::MaskOf(9)), nullptr);
    // The circle reaches from x = 4.5 to 10.5 and so touches Near, which ends at 5.5, and Mid,
    // which begins at 9.5. With radius 1 it covers 6.5 to 8.5 and touches neither.
    auto all = Physics2D::OverlapCircleAll({7.5f, 0.f}, 3.f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(&all[0]->object(), near_);
    EXPECT_EQ(&all[1]->object(), mid_);
    EXPECT_EQ(Physics2D::OverlapCircle({7.5f, 0.f}, 1.f), nullptr);
}

TEST_F(RaycastTest, MovedStaticColliderIsFoundAtItsNewPlace) {
    far_->transform().SetPosition({30.f, 0.f, 0.f});
    // The wall has no body and is moved through its transform. The test lets one step pass before
    // it expects queries to see the new place.
    Steps(1);
    RaycastHit2D h = Physics2D::Raycast({20.f, 0.f}, {1.f, 0.f}, 100.f, Physics2D::MaskOf(15));
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.point.x, 29.5f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------------

class LayerMatrixTest : public PhysicsTest {
protected:
    // A box dropped from y = 3 onto a floor; returns where it is after two seconds.
    float DropOnFloor(int boxLayer, int floorLayer) {
        // The floor's top is at 0.5 and the box is 0.5 from centre to face, so a solid pair comes
        // to rest at y = 1.
        Box("Floor", {0.f, 0.f}, {20.f, 1.f}, false, floorLayer);
        Object* b = Box("Box", {0.f, 3.f}, {1.f, 1.f}, true, boxLayer);
        Steps(180);
        return b->transform().position().y;
    }
};

TEST_F(LayerMatrixTest, LayersCollideByDefault) { EXPECT_NEAR(DropOnFloor(8, 9), 1.f, 0.05f); }

TEST_F(LayerMatrixTest, IgnoredPairFallsThrough) {
    Physics2D::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));  // symmetric
    EXPECT_EQ(Physics2D::GetLayerCollisionMask(8) & Physics2D::MaskOf(9), 0u);
    // Two seconds of free fall cover almost 20 units, so a box that is not stopped ends far below
    // -5.
    EXPECT_LT(DropOnFloor(8, 9), -5.f);
}

TEST_F(LayerMatrixTest, OtherPairsAreUnaffected) {
    Physics2D::IgnoreLayerCollision(8, 10);
    EXPECT_NEAR(DropOnFloor(8, 9), 1.f, 0.05f);
}

TEST_F(LayerMatrixTest, ChangingAnObjectsLayerReFiltersExistingContacts) {
    Physics2D::IgnoreLayerCollision(8, 9);
    Box("Floor", {0.f, 0.f}, {20.f, 1.f}, false, 9);
    // Layer 7 is not in the ignored pair, so the box first lands normally and has a live contact
    // when its layer changes.
    Object* b = Box("Box", {0.f, 3.f}, {1.f, 1.f}, true, 7);
    Steps(120);
    ASSERT_NEAR(b->transform().position().y, 1.f, 0.05f);  // resting
    b->SetLayer(8);
    // The contact already exists, so the filter must be applied to it again. A check made only
    // when contacts begin would leave the box resting.
    Steps(60);
    EXPECT_LT(b->transform().position().y, 0.f);
}

TEST_F(LayerMatrixTest, RestoringThePairMakesItSolidAgain) {
    Physics2D::IgnoreLayerCollision(8, 9);
    // The third argument false lifts the rule again.
    Physics2D::IgnoreLayerCollision(8, 9, false);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(8, 9));
    EXPECT_NEAR(DropOnFloor(8, 9), 1.f, 0.05f);
}
