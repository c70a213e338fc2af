/*
 * Tests how concave outlines are cut into convex pieces and how bodies behave on ground built from
 * them. The decomposition tests call geom::Decompose directly on sample shapes and check size,
 * winding, area and number of the pieces. GroundTest then drops boxes on a valley, a long terrain
 * and a one-sided edge and looks at where they end up. The last part simulates a scene with cars
 * and a bridge twice and compares hashes of the poses bit for bit, so it fails if a run depends on
 * anything but its input.
 */
#include <engine/math/Mathf.h>
#include <engine/physics/PolygonDecomposition.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "physics/PhysicsFixture.h"

using namespace eng;
using physics_test::PhysicsTest;

namespace {

// A terrain strip: n + 1 samples of a bumpy top from x = 0 to `length`, closed 10 units below.
std::vector<glm::vec2> Terrain(int n, float length) {
    // The result holds n + 3 points, and the sample i stays at index i, which lets a test look up
    // the height at a known x.
    std::vector<glm::vec2> pts;
    for (int i = 0; i <= n; ++i) {
        float x = length * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({x, 2.f * std::sin(x * 0.15f) + 0.7f * std::sin(x * 0.9f)});
    }
    // The top runs left to right and the outline closes along the bottom from right to left, so
    // the ring is clockwise.
    pts.push_back({length, -10.f});
    pts.push_back({0.f, -10.f});
    return pts;
}

struct Shape { const char* name; std::vector<glm::vec2> pts; };

// The order matters: MergingKeepsThePieceCountLow picks the comb by index 4 and the decagon by
// index 6. Add new shapes at the end.
std::vector<Shape> ConcaveShapes() {
    std::vector<Shape> s;
    s.push_back({"L", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}});
    s.push_back({"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}});
    s.push_back({"clockwise L", {{0, 4}, {1, 4}, {1, 1}, {4, 1}, {4, 0}, {0, 0}}});
    // Pushed empty and filled through s.back(), so its points must be complete before the next
    // shape is pushed.
    s.push_back({"star", {}});
    for (int i = 0; i < 10; ++i) {
        // Even corners lie at radius 3 and odd ones at radius 1, which gives a star with five tips
        // and a concave corner between each two.
        float a = Mathf::PI * 2.f * i / 10.f, r = (i % 2) ? 1.f : 3.f;
        s.back().pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    s.push_back({"comb", {{0, 0}, {9, 0}, {9, 3}, {8, 3}, {8, 1}, {7, 1}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3},
                          {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}});
    // (2, 0) appears twice and lies on a straight edge with its neighbours, so the input has an
    // edge of zero length and corners without a turn.
    s.push_back({"collinear and repeated points", {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}});
    s.push_back({"convex decagon", {}});
    for (int i = 0; i < 10; ++i) {
        float a = Mathf::PI * 2.f * i / 10.f;
        s.back().pts.push_back({2.f * std::cos(a), 2.f * std::sin(a)});
    }
    s.push_back({"terrain 200", Terrain(200, 400.f)});
    return s;
}

}  // namespace

TEST(PolygonDecomposition, PiecesAreConvexSmallAndCoverTheArea) {
    for (const Shape& s : ConcaveShapes()) {
        std::vector<std::vector<glm::vec2>> pieces;
        ASSERT_TRUE(geom::Decompose(s.pts, pieces, 8)) << s.name;
        ASSERT_FALSE(pieces.empty()) << s.name;
        // A gap makes the sum of the piece areas too small and an overlap makes it too large. The
        // L, for example, has area 4 + 3 = 7 and its pieces must add up to that within 0.0007.
        double sum = 0;
        for (const auto& p : pieces) {
            EXPECT_LE(p.size(), 8u) << s.name;
            EXPECT_GE(p.size(), 3u) << s.name;
            EXPECT_TRUE(geom::IsConvex(p)) << s.name;
            float a = geom::SignedArea(p);
            EXPECT_GT(a, 0.f) << s.name;  // counter-clockwise
            sum += a;
        }
        // Some of the outlines are clockwise and have a negative signed area, while the pieces
        // must come out counter-clockwise whatever the input.
        const double area = std::fabs(geom::SignedArea(s.pts));
        EXPECT_NEAR(sum, area, area * 1e-4) << s.name;
    }
}

TEST(PolygonDecomposition, TerrainPiecesStayNarrow) {
    // Long slivers across the whole strip would overlap every body in the broad phase.
    std::vector<std::vector<glm::vec2>> pieces;
    // The samples are 2 units apart here, so the limit of 20 below lets a piece span at most ten
    // of them.
    ASSERT_TRUE(geom::Decompose(Terrain(1000, 2000.f), pieces, 8));
    for (const auto& p : pieces) {
        float lo = p[0].x, hi = p[0].x;
        for (glm::vec2 v : p) { lo = std::min(lo, v.x); hi = std::max(hi, v.x); }
        EXPECT_LE(hi - lo, 20.f);
    }
}

TEST(PolygonDecomposition, MergingKeepsThePieceCountLow) {
    // A convex shape stays whole; the comb needs about one piece per tooth plus the spine.
    std::vector<std::vector<glm::vec2>> pieces;
    geom::Decompose(ConcaveShapes()[6].pts, pieces, 8);
    // A cut along a diagonal adds two vertices in total: the 10 become 12, for example 6 + 6 or 8
    // + 4, and both halves fit the limit.
    EXPECT_EQ(pieces.size(), 2u);  // a decagon is split only by the 8-vertex limit
    pieces.clear();
    geom::Decompose(ConcaveShapes()[4].pts, pieces, 8);
    // Five teeth and the spine make about 6 pieces, so the bound leaves room for twice that.
    EXPECT_LE(pieces.size(), 12u);
}

TEST(PolygonDecomposition, SelfCrossingPolygonIsReported) {
    std::vector<std::vector<glm::vec2>> pieces;
    // The first and third edges cross at (1, 1), and the two lobes wind in opposite directions, so
    // their signed areas cancel to zero.
    std::vector<glm::vec2> bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    EXPECT_FALSE(geom::Decompose(bowtie, pieces, 8));
    // Points on one line enclose no area. This case must also leave the output empty, whereas for
    // the bowtie only the return value is checked.
    std::vector<glm::vec2> line{{0, 0}, {1, 0}, {2, 0}};
    pieces.clear();
    EXPECT_FALSE(geom::Decompose(line, pieces, 8));
    EXPECT_TRUE(pieces.empty());
}

class GroundTest : public PhysicsTest {};

TEST_F(GroundTest, DroppedBoxComesToRestOnAConcaveGround) {
    // A valley: the box falls into the notch of a V-shaped ground.
    Ground({{-10.f, -5.f}, {10.f, -5.f}, {10.f, 3.f}, {0.f, -2.f}, {-10.f, 3.f}}, 9);
    Object* box = Box("Box", {0.3f, 6.f}, {1.f, 1.f}, true, 0);
    auto* rb = box->GetComponent<Rigidbody2D>();
    Steps(600);
    // Either sign of rest will do, since a body can be practically still before it is put to
    // sleep.
    EXPECT_TRUE(rb->IsSleeping() || glm::length(rb->velocity()) < 0.05f);
    glm::vec3 p = box->transform().position();
    EXPECT_NEAR(p.x, 0.f, 0.6f);   // slid to the bottom of the valley
    EXPECT_GT(p.y, -2.f);          // above the notch, not through it
    EXPECT_LT(p.y, 0.f);
    // The ray starts at the box's own centre. The mask admits only the ground's layer 9, which
    // keeps the box on layer 0 out of the result.
    EXPECT_EQ(Physics2D::Raycast({p.x, p.y}, {0.f, -1.f}, 10.f, Physics2D::MaskOf(9)).object->name(), "Ground");
}

TEST_F(GroundTest, BoxRestsOnTerrainAtTheSampledHeight) {
    std::vector<glm::vec2> t = Terrain(1000, 2000.f);
    Object* g = Ground(t, 9);
    auto* pc = g->GetComponent<PolygonCollider2D>();
    // The shapes are counted and hit by a ray before any step has run, so the world has to take in
    // the new collider first.
    world->Flush();
    EXPECT_GT(pc->shapeCount(), 100);
    // Over a sample: the height is the sample's, whatever the pieces.
    const glm::vec2 s = t[400];
    // Cast before the box exists, so no mask is needed to reach the terrain.
    RaycastHit2D h = Physics2D::Raycast({s.x, 20.f}, {0.f, -1.f}, 100.f);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h.point.y, s.y, 0.02f);
    Object* box = Box("Box", {s.x, s.y + 3.f}, {1.f, 1.f}, true, 0);
    Steps(400);
    auto* rb = box->GetComponent<Rigidbody2D>();
    EXPECT_LT(glm::length(rb->velocity()), 0.1f);
    // Measured from the body's centre: 0.5 on level ground, and somewhat different on a slope or
    // with a tilted box, hence the wide bounds.
    float below = Physics2D::Raycast(rb->position(), {0.f, -1.f}, 20.f, Physics2D::MaskOf(9)).distance;
    EXPECT_GT(below, 0.3f);
    EXPECT_LT(below, 0.8f);
}

TEST_F(GroundTest, OneSidedEdgeCollidesFromAboveOnly) {
    Object* e = Object::Create("Strip");
    auto* edge = e->AddComponent<EdgeCollider2D>();
    // With the points running from left to right, the side that blocks is the upper one.
    edge->SetPoints({{-10.f, 0.f}, {0.f, 0.f}, {10.f, 0.f}});
    edge->SetOneSided(true);
    Object* above = Box("Above", {2.f, 2.f}, {1.f, 1.f}, true);
    // Its top face starts at y = -0.2, just under the strip. Moving up at 8 units a second without
    // gravity, it would cover over 10 units in 120 steps if nothing stopped it.
    Object* below = Box("Below", {-2.f, -0.7f}, {1.f, 1.f}, true);
    below->GetComponent<Rigidbody2D>()->SetVelocity({0.f, 8.f});
    below->GetComponent<Rigidbody2D>()->SetGravityScale(0.f);
    Steps(120);
    EXPECT_NEAR(above->transform().position().y, 0.5f, 0.05f);
    EXPECT_GT(below->transform().position().y, 3.f);  // passed up through it
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Works on the bit pattern of the float, so the smallest difference changes the hash, even 0
// against -0. The multiplication after each xor makes the order of the values count.
std::uint64_t Mix(std::uint64_t h, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

// The race's ingredients: terrain, cars on wheel joints, a hinged bridge; returns a hash of every
// body's pose after `steps` steps.
std::uint64_t RunScene(int steps, std::uint64_t* start) {
    eng::EngineConfig cfg;
    cfg.fixedDt = true;
    // The engine lives only for this call, so the second run builds its scene from scratch. The
    // body pointers collected below are used only while it is alive.
    eng::Engine engine(cfg);
    auto* world = engine.AddSystem(std::make_unique<PhysicsWorld>());
    Object* g = Object::Create("Ground");
    g->SetLayer(9);
    g->AddComponent<PolygonCollider2D>()->SetPoints(Terrain(300, 300.f));
    std::vector<Rigidbody2D*> bodies;
    for (int c = 0; c < 3; ++c) {
        float x = 10.f + c * 6.f;
        Object* body = Object::Create("Car");
        body->transform().SetPosition({x, 5.f, 0.f});
        auto* rb = body->AddComponent<Rigidbody2D>();
        body->AddComponent<BoxCollider2D>()->SetSize({2.f, 0.6f});
        bodies.push_back(rb);
        for (int i = 0; i < 2; ++i) {
            Object* w = Object::Create("Wheel");
            w->transform().SetPosition({x + (i ? 0.8f : -0.8f), 4.4f, 0.f});
            auto* wr = w->AddComponent<Rigidbody2D>();
            w->AddComponent<CircleCollider2D>()->SetRadius(0.4f);
            auto* j = body->AddComponent<WheelJoint2D>();
            j->SetConnectedBody(wr);
            // The anchor is relative to the car: from its centre at y = 5 it lies at 5 - 0.6 = 4.4
            // and 0.8 to the side, exactly on the wheel's centre.
            j->SetAnchor({i ? 0.8f : -0.8f, -0.6f});
            j->SetUseMotor(true);
            j->SetMotor({-600.f, 40.f});
            bodies.push_back(wr);
        }
    }
    Rigidbody2D* prev = nullptr;
    for (int i = 0; i < 10; ++i) {
        Object* p = Object::Create("Plank");
        p->transform().SetPosition({60.f + i * 1.5f, 8.f, 0.f});
        auto* rb = p->AddComponent<Rigidbody2D>();
        p->AddComponent<BoxCollider2D>()->SetSize({1.4f, 0.2f});
        auto* h = p->AddComponent<HingeJoint2D>();
        // Planks are 1.5 apart and 1.4 wide, so -0.75 puts the hinge in the middle of the 0.1 gap
        // to the previous plank.
        h->SetAnchor({-0.75f, 0.f});
        // The first plank has no predecessor, so its hinge is left without a connected body.
        if (prev) h->SetConnectedBody(prev);
        prev = rb;
        bodies.push_back(rb);
    }
    auto hash = [&] {
        std::uint64_t h = 1469598103934665603ull;
        // Follows the order of creation, which is the same in each run. An order based on
        // addresses could change the hash by itself.
        for (Rigidbody2D* rb : bodies) {
            glm::vec3 p = rb->transform().position();
            h = Mix(Mix(Mix(h, p.x), p.y), rb->rotation());
        }
        return h;
    };
    world->Flush();
    *start = hash();
    // Steps the world directly with a constant time step, so the duration of real frames has no
    // influence.
    for (int i = 0; i < steps; ++i) world->Step(1.f / 90.f);
    return hash();
}

}  // namespace

TEST(PhysicsDeterminism, SameSceneSameStepsSameHash) {
    std::uint64_t start1 = 0, start2 = 0;
    std::uint64_t a = RunScene(400, &start1);
    std::uint64_t b = RunScene(400, &start2);
    EXPECT_EQ(start1, start2);
    EXPECT_EQ(a, b);
    // Without this, a scene in which nothing moves would pass the comparison above.
    EXPECT_NE(a, start1);  // the scene did move
}
