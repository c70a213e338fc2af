// Contact feedback in a race: pieces sound (once per contact) and raise dust when a car strikes
// them; a car's body sounds a crash when it lands on its roof, not when its wheels land.
#include <engine/physics/Collider.h>

#include "CarFixture.h"
#include "race/ContactEffects.h"
#include "race/car/CarLayers.h"
#include "track/effects/FXOnCollision.h"
#include "track/effects/SFXOnCollision.h"
#include "track/obstacles/ObstacleSO.h"

using namespace car_test;

namespace {

// One row of the table. `sound` must point to a string even when nothing should play, because the
// test reads its first character to choose which check to make.
struct PieceCase {
    const char* piece;   // built-in piece kind
    const char* tag;     // what falls on it
    int layer;
    const char* sound;   // expected; empty: none
};

class PieceContact : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceContact, SoundsOncePerContact) {
    const PieceCase& c = GetParam();
    CarWorld w;
    w.Track({.ramp = false});
    ObstacleSO so;
    so.name = "one";
    // Two keys at height 0 with no slope make the pattern's own curve flat, so the piece's height
    // comes from its position and the spawn origin alone.
    so.curve = eng::KeyedCurve({{0.f, 0.f, 0.f, 0.f}, {10.f, 0.f, 0.f, 0.f}});
    PatternPiece p;
    p.templateName = c.piece;
    p.position = {5.f, 0.5f};
    p.hasRigidbodyType = true;
    p.isRigidbodyType = eng::RigidbodyType2D::Static;  // held still: only the falling box moves
    so.objectsDatas = {p};
    eng::Object* root = eng::Object::Create("Track");
    SpawnContext ctx;
    // The origin sits on the track surface as measured at x = 5, the same x as the piece, so the
    // piece lands on the ground there and right under the falling box.
    ctx.origin = {0.f, CarTestTrack::SurfaceY(w.trackOptions, 5.f)};
    ctx.parent = &root->transform();
    const auto pieces = SpawnPatternPieces(so, ctx);
    ASSERT_EQ(pieces.size(), 1u);
    // The result counts newly fitted pieces: 1 the first time, 0 when repeated. A second set of
    // components on one piece would sound twice for one contact.
    ASSERT_EQ(contact_effects::AttachToPieces(*root, ParticleDatas{}), 1);
    EXPECT_EQ(contact_effects::AttachToPieces(*root, ParticleDatas{}), 0) << "fitted once";
    auto* sfx = pieces[0]->GetComponent<SFXOnCollision>();
    ASSERT_NE(sfx, nullptr);
    EXPECT_NE(pieces[0]->GetComponent<FXOnCollision>(), nullptr);

    const glm::vec2 top{5.f, ctx.origin.y + 4.f};
    eng::Object* box = eng::Object::Create("Faller");
    box->transform().SetPosition({top.x, top.y, 0.f});
    box->SetTag(c.tag);
    box->SetLayer(c.layer);
    auto* rb = box->AddComponent<eng::Rigidbody2D>();
    rb->SetMass(20.f);
    box->AddComponent<eng::BoxCollider2D>()->SetSize({1.f, 1.f});
    // Moving the box back to the top ends the first contact, so the second landing is a new one
    // and the count goes from 1 to 2.
    for (int drop = 1; drop <= 2; ++drop) {
        rb->SetPosition(top);
        rb->SetVelocity({0.f, -12.f});
        // At 12 units a second the 4-unit drop takes about a third of a second. The rest of the
        // time the box settles, which is when a sound repeated on each step would push the count
        // too high.
        w.Seconds(1.5);  // it lands and rests on the piece: one contact
        if (*c.sound == 0) {
            EXPECT_EQ(sfx->playCount(), 0);
            continue;
        }
        EXPECT_EQ(sfx->playCount(), drop);
        EXPECT_EQ(sfx->lastSound(), c.sound);
    }
}

// The first and last rows use the same piece and differ in the faller's tag and layer, so the
// silence of the last one comes from what struck the rock.
INSTANTIATE_TEST_SUITE_P(Pieces, PieceContact,
                         ::testing::Values(PieceCase{"Rock", "Player", car_layers::kPlayerCar, "Rock Impact"},
                                           PieceCase{"SmallRock", "Enemy", car_layers::kOpponentCar, "Rock Impact"},
                                           PieceCase{"Log", "Player", car_layers::kPlayerCar, "Wood Impact"},
                                           PieceCase{"Plank", "Player", car_layers::kPlayerCar, "Wood Impact"},
                                           PieceCase{"Rock", "Untagged", 0, ""}),
                         [](const auto& info) {
                             // The index keeps the names apart, since Rock appears twice: Rock_0
                             // and Rock_4.
                             return std::string(info.param.piece) + "_" + std::to_string(info.index);
                         });

TEST(CarContact, ACrashSoundsWhenTheBodyHitsTheGroundNotTheWheels) {
    struct Case {
        float angle;
        int crashes;
    };
    // Each angle gets a fresh world, so the sound count starts again at zero.
    for (const Case c : {Case{0.f, 0}, Case{180.f, 1}}) {
        CarWorld w;
        eng::Object* track = w.Track({.ramp = false});
        CarController* car = w.Spawn({0.f, 3.f});
        eng::Object* ground = nullptr;
        for (eng::Collider* col : track->GetComponentsInChildren<eng::Collider>())
            if (col->object().layer() == car_layers::kGround) ground = &col->object();
        ASSERT_NE(ground, nullptr);
        // The ground is found by layer, but the car is told about it by tag, read from the track
        // itself so that the test does not depend on its spelling.
        contact_effects::AttachToCar(*car, ground->tag());
        auto* sfx = car->object().GetComponent<SFXOnCollision>();
        ASSERT_NE(sfx, nullptr);
        CarWorld::Place(*car, {0.f, CarTestTrack::SurfaceY(w.trackOptions, 0.f) + 3.f}, c.angle);
        w.Seconds(2.0);
        EXPECT_EQ(sfx->playCount(), c.crashes) << "turned " << c.angle;
        if (c.crashes) EXPECT_EQ(sfx->lastSound(), "Car Crash");
    }
}

}  // namespace
