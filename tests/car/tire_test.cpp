// The deformable tire: the sector table, flattening against the ground and rocks, springing back in
// the air, contact counting; and the spring deformer.
#include <engine/physics/Collider.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "CarFixture.h"
#include "race/car/CarMeshes.h"
#include "race/car/MeshDeformer.h"

using namespace car_test;

namespace {

// Largest inward move of the vertices whose rest position lies within `halfAngle` degrees of the
// mesh direction `dirDeg` (0 = up, counter-clockwise), as a share of their rest distance.
float Squash(const Tire& t, float dirDeg, float halfAngle = 12.f) {
    // Starting from 0 means outward moves count as no squash. A vertex at rest 0.55 from the
    // centre and now at 0.45 gives 1 - 0.45 / 0.55, about 0.18.
    float worst = 0.f;
    const auto& now = t.tireMesh()->vertices();
    for (const auto& beam : t.beams())
        for (const auto& vi : beam.angleVerticesInfos) {
            glm::vec2 rest{vi.basePos.x, vi.basePos.y};
            const float len = glm::length(rest);
            // A vertex on the axis has no direction, and its length would be a division by zero
            // below.
            if (len < 1e-4f) continue;
            const float a = eng::Mathf::SignedAngle({0.f, 1.f}, rest);
            // The wrapped difference matters around the top: a vertex at -5 degrees is 5 away from
            // direction 0 and also 5 away from 360.
            if (std::fabs(eng::Mathf::DeltaAngle(a, dirDeg)) > halfAngle) continue;
            const glm::vec3& v = now[static_cast<size_t>(vi.idVertex)];
            worst = std::max(worst, 1.f - glm::length(glm::vec2(v.x, v.y)) / len);
        }
    return worst;
}

// Unlike Squash this is a plain distance, in any direction and over the whole tire, so it shows
// whether anything is out of shape at all.
float MaxOffset(const Tire& t) {
    float m = 0.f;
    const auto& now = t.tireMesh()->vertices();
    for (const auto& beam : t.beams())
        for (const auto& vi : beam.angleVerticesInfos)
            m = std::max(m, glm::length(now[static_cast<size_t>(vi.idVertex)] - vi.basePos));
    return m;
}

// A lone wheel (no car), held in place, with a tire of radius 0.55.
struct LoneWheel {
    // First member, so the world exists before the constructor body creates objects in it.
    CarWorld w;
    eng::Object* wheel = nullptr;
    Tire* tire = nullptr;
    LoneWheel() {
        wheel = eng::Object::Create("Wheel");
        wheel->SetLayer(12);
        wheel->transform().SetPosition({0.f, 5.f, 0.f});
        auto* rb = wheel->AddComponent<eng::Rigidbody2D>();
        // Kinematic, so neither gravity nor a rock moves the wheel and the depth of each press is
        // known from the positions.
        rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
        // Smaller than the 0.55 rubber, which therefore reaches 0.07 beyond the solid wheel and
        // has something to give.
        wheel->AddComponent<eng::CircleCollider2D>()->SetRadius(0.48f);
        tire = wheel->AddComponent<Tire>();
        // The configuration and the radii go in before Init, which works from them; changing a
        // radius later calls for another Init, as the zero-length ray test does.
        tire->SetConfig(&w.config);
        tire->m_outerRadius = 0.55f;
        tire->m_innerRadius = 0.2f;
        tire->SetModelRadius(0.55f);
        tire->Init(w.assets.wheels[0], false);
        w.Frames(1);
    }
    eng::Object* Rock(glm::vec2 centre, glm::vec2 size) {
        eng::Object* r = eng::Object::Create("Rock");
        r->SetLayer(9);
        r->transform().SetPosition({centre.x, centre.y, 0.f});
        r->AddComponent<eng::BoxCollider2D>()->SetSize(size);
        return r;
    }
};

}  // namespace

TEST(TireSectors, EveryVertexBelongsToTheSectorOfItsAngle) {
    LoneWheel lw;
    const Tire& t = *lw.tire;
    ASSERT_EQ(t.nbSubdiv(), 20);
    EXPECT_FLOAT_EQ(t.angleOffset(), 18.f);
    ASSERT_EQ(t.beams().size(), 20u);
    size_t total = 0;
    for (int i = 0; i < 20; ++i)
        for (const auto& vi : t.beams()[static_cast<size_t>(i)].angleVerticesInfos) {
            ++total;
            const float a = eng::Mathf::SignedAngle({0.f, 1.f}, {vi.basePos.x, vi.basePos.y});
            // Sector i is centred on i * 18 degrees and reaches 9 to each side, so sector 1 covers
            // 9 to 27. Sector 0 straddles the top from -9 to 9, which is why the difference has to
            // wrap.
            EXPECT_LE(std::fabs(eng::Mathf::DeltaAngle(a, static_cast<float>(i) * 18.f)), 9.f + 1e-3f)
                << "vertex " << vi.idVertex << " at " << a << " in sector " << i;
        }
    // A vertex left out of the sectors would stay rigid while its neighbours move; the total shows
    // that as a shortfall.
    EXPECT_EQ(total, static_cast<size_t>(t.tireMesh()->vertexCount()));
}

TEST(TireDeform, OnlyTheSideUnderTheRockFlattensAndItFollowsTheTurn) {
    LoneWheel lw;
    // A rock face 0.45 to the right of the centre (inside the rubber's 0.55 reach).
    lw.Rock({0.45f + 0.5f, 5.f}, {1.f, 2.f});
    lw.w.Frames(20);
    // Angles run counter-clockwise from the top, so +x is 270. Pressing 0.55 down to 0.45 is a
    // squash of about 0.18, and the limit leaves room for vertices that lie off the centre of the
    // face.
    EXPECT_GT(Squash(*lw.tire, 270.f), 0.12f);  // the side facing +x
    EXPECT_LT(Squash(*lw.tire, 90.f), 1e-4f);   // the far side keeps its shape
    EXPECT_LT(Squash(*lw.tire, 0.f), 1e-4f);
    // Turn the wheel a quarter: the flattened side stays against the rock, now other vertices.
    lw.wheel->GetComponent<eng::Rigidbody2D>()->SetRotation(90.f);
    // Long enough for the old dent to fade: at 30 percent a frame, 0.7 to the power 30 is about
    // 0.00002 of it.
    lw.w.Frames(30);
    // The mesh turned by +90: the rock (+x in the world) now faces the mesh's -y side (180).
    EXPECT_GT(Squash(*lw.tire, 180.f), 0.12f);
    EXPECT_LT(Squash(*lw.tire, 270.f), 0.01f);
}

TEST(TireDeform, FreeOfTheGroundEverySectorRelaxesThirtyPercentAFrame) {
    LoneWheel lw;
    // The rock is 1 high and centred 0.9 below the wheel, so its top face lies 0.4 below the
    // centre and presses 0.15 into the 0.55 reach.
    eng::Object* rock = lw.Rock({0.f, 5.f - 0.4f - 0.5f}, {3.f, 1.f});
    lw.w.Frames(25);
    const float pressed = MaxOffset(*lw.tire);
    // Makes sure there is a real dent first; with next to none, the ratios below would prove
    // nothing.
    ASSERT_GT(pressed, 0.05f);
    rock->SetActive(false);
    lw.w.Frames(1);
    // Each frame keeps 70 percent of the offset: 0.7 of the dent after one, 0.7 * 0.7 = 0.49 after
    // two.
    EXPECT_NEAR(MaxOffset(*lw.tire), pressed * 0.7f, pressed * 0.01f);
    lw.w.Frames(1);
    EXPECT_NEAR(MaxOffset(*lw.tire), pressed * 0.49f, pressed * 0.01f);
    lw.w.Frames(30);
    EXPECT_LT(MaxOffset(*lw.tire), 1e-4f);
}

TEST(TireDeform, CarTiresFlattenOnTheGroundAndRecoverInTheAir) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* car = w.Spawn();
    w.Frames(60);
    for (Tire* t : {car->frontTire(), car->backTire()}) {
        // The contact patch points down in the world; the tire's own turn decides which vertices.
        const float down = eng::Mathf::Repeat(180.f - t->rigidBody->rotation(), 360.f);
        EXPECT_GT(Squash(*t, down), 0.06f);
        EXPECT_LT(Squash(*t, down + 180.f), 1e-3f);
        EXPECT_GT(t->contactCount, 0);
    }
    CarWorld::Float(*car, true);
    CarWorld::Place(*car, {0.f, 6.f});
    w.Frames(30);
    for (Tire* t : {car->frontTire(), car->backTire()}) {
        EXPECT_LT(MaxOffset(*t), 1e-3f);
        // Lifting the car away must also deliver the exits, or the tires would still count as
        // touching.
        EXPECT_EQ(t->contactCount, 0);
        EXPECT_EQ(t->contactType, "");
    }
}

TEST(TireContacts, OverlappingContactsCountAndKeepTheTag) {
    CarWorld w;
    eng::Object* wheel = eng::Object::Create("Wheel");
    auto* tire = wheel->AddComponent<Tire>();
    eng::Object* a = eng::Object::Create("A");
    a->SetTag("Bridge");
    eng::Object* b = eng::Object::Create("B");
    b->SetTag("Ground");
    // The callbacks are called by hand with just the other object filled in, so the counting is
    // tested without any physics step.
    eng::Collision ca, cb;
    ca.object = a;
    cb.object = b;
    tire->OnCollisionEnter(ca);
    tire->OnCollisionEnter(cb);
    EXPECT_EQ(tire->contactCount, 2);
    // The tag of the latest contact wins. It survives while any contact is left and is cleared
    // when the count reaches zero.
    EXPECT_EQ(tire->contactType, "Ground");
    tire->OnCollisionExit(ca);
    EXPECT_EQ(tire->contactCount, 1);
    EXPECT_EQ(tire->contactType, "Ground");
    tire->OnCollisionExit(cb);
    EXPECT_EQ(tire->contactCount, 0);
    EXPECT_EQ(tire->contactType, "");
    tire->OnCollisionExit(cb);  // an unmatched exit does not go negative
    EXPECT_EQ(tire->contactCount, 0);
}

TEST(TireDeform, ProbeRadiiWithoutRoomKeepTheShape) {
    LoneWheel lw;
    lw.Rock({0.f, 5.f - 0.4f - 0.5f}, {3.f, 1.f});
    ridge::test::LogCapture log;
    // With equal radii the probe rays have no length, and any share of that length would be a
    // division by zero.
    lw.tire->m_innerRadius = lw.tire->m_outerRadius;  // zero-length rays
    lw.tire->Init(lw.w.assets.wheels[0], false);
    EXPECT_TRUE(log.Contains("leave no room to probe"));
    lw.w.Frames(10);
    EXPECT_LT(MaxOffset(*lw.tire), 1e-6f);
    // Needed beside the offset check: std::max keeps its first argument when the second is not a
    // number, so MaxOffset would pass over a broken vertex.
    for (const glm::vec3& v : lw.tire->tireMesh()->vertices()) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST(TireLook, OpponentTiresAreSeeThroughAndProbeTheirOwnLayers) {
    LoneWheel lw;
    // The mask has to be in place before Init; the `true` there makes this an opponent's tire,
    // which takes its probe layers from this setting.
    lw.w.config.game.aIGroundLayerMask = eng::Physics2D::MaskOf(9) | eng::Physics2D::MaskOf(15);
    lw.tire->Init(lw.w.assets.wheels[1], true);
    EXPECT_EQ(lw.tire->ownLayerMask(), lw.w.config.game.aIGroundLayerMask);
    for (auto* r : lw.tire->model()->GetComponentsInChildren<eng::MeshRenderer>(true))
        for (const auto& m : r->sharedMaterials()) {
            EXPECT_TRUE(m->transparent());
            EXPECT_FLOAT_EQ(m->color.a, lw.w.config.game.opponentOpacity);
        }
}

TEST(MeshDeformerTest, DentsNearTheGroundAndSpringsBack) {
    CarWorld w;
    eng::Object* ground = eng::Object::Create("Ground");
    ground->SetLayer(9);
    // The box is 1 high, so its top face is at y = -1, below a ball at the origin that the test
    // gives no collider. The dent comes from ground being near, found through the mask.
    ground->transform().SetPosition({0.f, -1.5f, 0.f});
    ground->AddComponent<eng::BoxCollider2D>()->SetSize({10.f, 1.f});
    eng::Object* ball = eng::Object::Create("Ball");
    ball->AddComponent<eng::MeshRenderer>(eng::Mesh::Sphere(0.5f, 8), eng::Material::Create());
    auto* def = ball->AddComponent<MeshDeformer>();
    def->SetGroundMask(eng::Physics2D::MaskOf(9));
    w.Frames(60);
    float moved = 0.f;
    for (size_t i = 0; i < def->originalVertices().size(); ++i)
        moved = std::max(moved, glm::length(def->displacedVertices()[i] - def->originalVertices()[i]));
    EXPECT_GT(moved, 1e-3f);
    ground->SetActive(false);
    w.Seconds(4.0);
    float left = 0.f;
    for (size_t i = 0; i < def->originalVertices().size(); ++i)
        left = std::max(left, glm::length(def->displacedVertices()[i] - def->originalVertices()[i]));
    // Measured against the dent itself, so the check holds whatever the depth: after 4 s less than
    // a twentieth may be left.
    EXPECT_LT(left, moved * 0.05f);
}
