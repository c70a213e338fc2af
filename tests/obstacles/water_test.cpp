// Buoyancy and water: the force by submerged area, degenerate boxes, drag in and out of the water,
// a car-sized box floating, and the splash ray.
#include <cmath>

#include "ObstacleFixture.h"
#include "track/water/FloatingObject.h"
#include "track/water/WaterElement.h"

using namespace obstacles_test;

namespace {

// The order is left, right, bottom, top: the cases below treat x = 0 as the left edge, x = 10 as
// the right edge and y = 0 as the surface.
const WaterBox kPool{0.f, 10.f, -4.f, 0.f};  // surface at y = 0
const glm::vec2 kGravity{0.f, -9.81f};

struct ForceCase {
    const char* what;
    glm::vec2 pos;
    float rotation;
    glm::vec2 volume;
    float expected;  // upward force
};

// Each case compares the force with the share of the 2 x 1 box that lies inside the pool. At y =
// -0.25 the box spans -0.75 to 0.25, so 0.75 of its height is under; at the corner (10, 0) half
// the width times half the height leaves 0.25. The 180 and 90 degree cases expect the full force,
// so the sign and the swap of the turned sides must not change the area.
TEST(Buoyancy, ForceFollowsTheSubmergedArea) {
    const float full = 2.f * 1.f * 1.5f * 9.81f;  // area 2 x multiplier 1.5 x g
    const ForceCase cases[] = {
        {"fully under", {5.f, -2.f}, 0.f, {2.f, 1.f}, full},
        {"half above the surface", {5.f, 0.f}, 0.f, {2.f, 1.f}, full * 0.5f},
        {"a quarter above", {5.f, -0.25f}, 0.f, {2.f, 1.f}, full * 0.75f},
        {"half past the left edge", {0.f, -2.f}, 0.f, {2.f, 1.f}, full * 0.5f},
        {"half out on both axes", {10.f, 0.f}, 0.f, {2.f, 1.f}, full * 0.25f},
        {"above the water box", {5.f, 3.f}, 0.f, {2.f, 1.f}, 0.f},
        {"beside the water box", {20.f, -2.f}, 0.f, {2.f, 1.f}, 0.f},
        {"upside down, fully under", {5.f, -2.f}, 180.f, {2.f, 1.f}, full},
        {"on its side, fully under", {5.f, -2.f}, 90.f, {2.f, 1.f}, full},
    };
    for (const auto& c : cases) {
        const glm::vec2 f = FloatingObject::BuoyancyForce(kPool, c.pos, c.rotation, c.volume, 1.5f, kGravity);
        EXPECT_NEAR(f.y, c.expected, 1e-3f) << c.what;
        EXPECT_FLOAT_EQ(f.x, 0.f) << c.what;
    }
}

// A turned box is measured by its extent after rotation, and a share of that extent divides by it.
// These cases pin the angles and sizes where the extent shrinks to zero or nearly so, because a
// NaN force would spread into the body's velocity and position.
TEST(Buoyancy, TurnedAndDegenerateBoxesGiveFiniteForces) {
    // A square turned 45 degrees: a bare rotation of (1, 1) has no width at all.
    const glm::vec2 square = FloatingObject::BuoyancyForce(kPool, {5.f, -2.f}, 45.f, {1.f, 1.f}, 1.f, kGravity);
    EXPECT_TRUE(std::isfinite(square.y));
    EXPECT_NEAR(square.y, 9.81f, 1e-3f) << "fully under: area x g";
    // Half under at 45 degrees: the turned extent (the diagonal) straddles the surface.
    const glm::vec2 half = FloatingObject::BuoyancyForce(kPool, {5.f, 0.f}, 45.f, {1.f, 1.f}, 1.f, kGravity);
    // The diagonal is about 1.414, so the turned square spans -0.707 to 0.707 around the surface.
    // It is symmetric, so exactly half of the area is under.
    EXPECT_NEAR(half.y, 9.81f * 0.5f, 1e-3f);
    // The angle of 1e-7 matters with a zero side: the turned extent is then tiny rather than zero,
    // which a plain test against zero would let through.
    for (float angle : {0.f, 45.f, 90.f, 135.f, -45.f, 1e-7f}) {
        for (glm::vec2 volume : {glm::vec2(0.f, 1.f), glm::vec2(1.f, 0.f), glm::vec2(0.f, 0.f)}) {
            const glm::vec2 f = FloatingObject::BuoyancyForce(kPool, {5.f, -2.f}, angle, volume, 1.f, kGravity);
            EXPECT_TRUE(std::isfinite(f.y)) << angle;
            EXPECT_EQ(f.y, 0.f) << "a box without area does not float";
        }
    }
    // Only finiteness is required for a NaN position; the value of the force is left open.
    const glm::vec2 nan = FloatingObject::BuoyancyForce(kPool, {NAN, -2.f}, 0.f, {1.f, 1.f}, 1.f, kGravity);
    EXPECT_TRUE(std::isfinite(nan.y));
}

class WaterTest : public EngineTest {
protected:
    // A pool whose surface is at y = 0, from x = 0 to 12, 5 deep, on a floor.
    eng::Object* Pool() {
        eng::Object* w = eng::Object::Create("Pool");
        w->SetTag("Water");
        w->SetLayer(WaterElement::kWaterLayer);
        w->transform().SetPosition({0.f, 0.f, 0.f});
        auto* box = w->AddComponent<eng::BoxCollider2D>();
        box->SetSize({12.f, 5.f});
        // With the object at the origin, the offset is the centre of the 12 x 5 box, so it spans x
        // 0 to 12 and y -5 to 0. Changing the size without the offset would move the surface away
        // from y = 0.
        box->SetOffset({6.f, -2.5f});
        box->SetTrigger(true);
        auto* we = w->AddComponent<WaterElement>();
        we->m_waterLayermask = eng::Physics2D::MaskOf(WaterElement::kWaterLayer);
        // A centre of -5.5 and a height of 1 put the top of the floor at -5, level with the bottom
        // of the pool, and a width of 14 reaches one unit past each side.
        Box("Floor", {6.f, -5.5f}, {14.f, 1.f}, false, 9);
        return w;
    }
    FloatingObject* Floater(eng::Object* o, float d) {
        auto* f = o->AddComponent<FloatingObject>();
        f->Init(d, glm::vec3(1.f));
        return f;
    }
};

TEST_F(WaterTest, InitTakesTheColliderBoxAndTheBody) {
    eng::Object* o = Box("Rock", {0.f, 10.f}, {2.f, 0.5f}, true);
    o->transform().SetLocalScale({1.f, 1.f, 1.f});
    Frames(1);
    auto* f = o->AddComponent<FloatingObject>();
    f->Init(2.f, glm::vec3(1.5f, 3.f, 1.f));
    EXPECT_EQ(f->m_rigidbody2D, o->GetComponent<eng::Rigidbody2D>());
    EXPECT_FLOAT_EQ(f->m_waterDensityMultiplier, 2.f);
    EXPECT_TRUE(f->m_applyLocalScale);
    // The y scale of 3 is there to be ignored: 2 x 1.5 = 3 and 0.5 x 1.5 = 0.75, whereas using the
    // y scale would give a height of 1.5.
    EXPECT_NEAR(f->m_volume.x, 3.f, 1e-4f) << "both sides take the x scale";
    EXPECT_NEAR(f->m_volume.y, 0.75f, 1e-4f);
}

TEST_F(WaterTest, CarSizedBoxFloatsAndSlows) {
    Pool();
    // 3 x 1.2 box of mass 100: floats when the multiplier makes 3.6 x d exceed 100.
    eng::Object* car = Box("Car", {4.f, 1.5f}, {3.f, 1.2f}, true, 0);
    auto* rb = car->GetComponent<eng::Rigidbody2D>();
    rb->SetMass(100.f);
    rb->SetLinearDrag(0.3f);
    rb->SetAngularDrag(0.2f);
    rb->SetVelocity({6.f, -2.f});
    // With 50 the fully submerged box is pushed up by 3.6 x 50 = 180 times g against a weight of
    // 100 times g. It balances with about 56% of its height under, its centre near y = -0.07, well
    // inside the band checked below.
    auto* f = Floater(car, 50.f);
    Frames(30);
    ASSERT_GT(f->waterContacts(), 0) << "it reached the water";
    EXPECT_FLOAT_EQ(rb->linearDrag(), FloatingObject::kWaterLinearDrag);
    EXPECT_FLOAT_EQ(rb->angularDrag(), FloatingObject::kWaterAngularDrag);
    // Sampled after contact is confirmed, so the halving below measures the slowing in the water
    // and not the fall before it.
    const float speedIn = std::abs(rb->velocity().x);
    Frames(240);
    const float y = car->transform().position().y;
    EXPECT_GT(y, -1.2f) << "floats at the surface instead of sinking to the floor (at -5)";
    EXPECT_LT(y, 0.6f) << "and does not fly out";
    EXPECT_LT(std::abs(rb->velocity().x), speedIn * 0.5f) << "water drag slows it";
    EXPECT_TRUE(std::isfinite(f->lastForce().y));
    EXPECT_GT(f->lastForce().y, 0.f);

    // Lifted out: the air drag comes back whatever it was before.
    rb->SetPosition({30.f, 10.f});
    // Moving the body does not change the contact count by itself; the physics has to step before
    // the exit is noticed. At x = 30 the car is beside the pool, so it cannot fall back in.
    Frames(3);
    EXPECT_EQ(f->waterContacts(), 0);
    EXPECT_FLOAT_EQ(rb->linearDrag(), FloatingObject::kAirLinearDrag);
    EXPECT_FLOAT_EQ(rb->angularDrag(), FloatingObject::kAirAngularDrag);
}

// Full buoyancy is 1 x 1 x 1 times g against a weight of 10 times g. The stone ends on the floor
// with its centre near -4.5, below the limit of -4.
TEST_F(WaterTest, HeavyBoxWithoutEnoughBuoyancySinks) {
    Pool();
    eng::Object* stone = Box("Stone", {6.f, 2.f}, {1.f, 1.f}, true, 0);
    stone->GetComponent<eng::Rigidbody2D>()->SetMass(10.f);
    Floater(stone, 1.f);
    Frames(300);
    EXPECT_LT(stone->transform().position().y, -4.f);
}

TEST_F(WaterTest, TurnedSquareInWaterStaysFinite) {
    Pool();
    eng::Object* sq = Box("Square", {6.f, 1.f}, {1.f, 1.f}, true, 0);
    auto* rb = sq->GetComponent<eng::Rigidbody2D>();
    // Half a unit of mass against a full buoyancy of 1 lets the square float about half under, so
    // a sinking result points at the turned-box calculation.
    rb->SetMass(0.5f);
    rb->SetRotation(45.f);
    Floater(sq, 1.f);
    Frames(200);
    const glm::vec2 p = rb->position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GT(p.y, -1.5f);
}

TEST_F(WaterTest, CarsSplashWhenTheRayMeetsTheSurface) {
    eng::Object* pool = Pool();
    auto* water = pool->GetComponent<WaterElement>();
    eng::Object* car = Box("Car", {6.f, 2.f}, {3.f, 1.2f}, true, 0);
    car->SetTag("Player");
    Frames(60);
    EXPECT_EQ(water->splashCount(), 1);
    EXPECT_NE(eng::Object::Find("Splash"), nullptr);

    // An untagged body makes no splash.
    Box("Crate", {3.f, 2.f}, {1.f, 1.f}, true, 0);
    Frames(60);
    // The car is still in the pool during these frames, so an unchanged count also shows that it
    // does not splash again while it stays there.
    EXPECT_EQ(water->splashCount(), 1);
}

TEST_F(WaterTest, NoSplashWhenTheRayMissesTheSurfaceLayer) {
    eng::Object* pool = Pool();
    auto* water = pool->GetComponent<WaterElement>();
    // Replaces the mask that Pool() set. The car still falls into the same water, but the ray
    // looks only at a layer without colliders.
    water->m_waterLayermask = eng::Physics2D::MaskOf(20);  // nothing there
    eng::Object* car = Box("Car", {6.f, 2.f}, {3.f, 1.2f}, true, 0);
    car->SetTag("Enemy");
    Frames(60);
    EXPECT_EQ(water->splashCount(), 0);
}

}  // namespace
