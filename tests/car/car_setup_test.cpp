// The car built from the catalog: physics per car and per upgrade level, equipment changes while the
// car exists, damaged records, and the spawn's ground search.
#include <algorithm>
#include <set>

#include <engine/Templates.h>
#include <engine/physics/Collider.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/Texture.h>

#include "CarFixture.h"
#include "race/car/CarLayers.h"
#include "race/car/CarParts.h"

using namespace car_test;
using Kind = UnlockableContentType;

namespace {

// Share of the paint texture's pixels that are exactly `c` (to 8 bits).
float ShareOf(const eng::Texture& t, glm::vec4 c) {
    int hits = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            glm::vec4 p = t.GetPixel(x, y);
            // Alpha is left out. The limit is a distance in colour space, about 5 steps of 255 if
            // one channel alone is off.
            if (glm::length(glm::vec3(p) - glm::vec3(c)) < 0.02f) ++hits;
        }
    // Needs a texture with at least one pixel, since the count of all pixels is the divisor.
    return static_cast<float>(hits) / static_cast<float>(t.width() * t.height());
}

}  // namespace

TEST(CarSetup, EveryShippedCarGetsItsOwnPhysics) {
    CarWorld w;
    w.Track();
    std::set<float> masses, caps;
    for (const auto& entry : w.assets.cars) {
        SCOPED_TRACE(entry.id);
        // Selected before the spawn, because the car is built from the current selection. The
        // assert stops the test if the catalog entry is refused.
        ASSERT_TRUE(w.ops.SetCurrentUnlockableContent(Kind::CAR, entry.index));
        CarController* car = w.Spawn({0.f, 3.f});
        const CarDatas& d = entry.carDatas;
        EXPECT_FLOAT_EQ(car->rigidBody->mass(), d.carMass);
        EXPECT_FLOAT_EQ(car->frontTire()->rigidBody->mass(), d.wheelFrontMass);
        EXPECT_FLOAT_EQ(car->backTire()->rigidBody->mass(), d.wheelBackMass);
        EXPECT_FLOAT_EQ(car->maxAngularVelocity(), d.maxSpeed);
        EXPECT_FLOAT_EQ(car->carTorque(), d.carTorque);
        EXPECT_FLOAT_EQ(car->savedSpeed(), d.minCarStats().acceleration);  // level 0
        EXPECT_FLOAT_EQ(car->frontTire()->tirePhysicsMaterial.friction, d.minCarStats().friction);
        // The body's shape is the entry's own.
        auto* col = car->object().GetComponent<eng::PolygonCollider2D>();
        // Has to stop the test here, as the next line reads through the pointer.
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->points(), entry.carModel.collider);
        // Collected from the built cars, not from the catalog, so the counts at the end speak
        // about real physics values.
        masses.insert(car->rigidBody->mass());
        caps.insert(car->maxAngularVelocity());
        // The old car is removed and given a frame to go before the next one is spawned at the
        // same point, where the two would collide.
        eng::Object::Destroy(&car->object());
        w.Frames(1);
    }
    // Were the entries all alike, the comparisons above could pass even for a car that ignored its
    // entry. At least three different values rule that out.
    EXPECT_GE(masses.size(), 3u);
    EXPECT_GE(caps.size(), 3u);
}

TEST(CarSetup, TwoCarsDriveDifferently) {
    // Same track, same finger: the lighter, faster car is further after 3 s.
    auto run = [](int carIndex) {
        // Each run gets its own world, so both cars start from the same state and the first leaves
        // nothing behind for the second.
        CarWorld w;
        w.Track({.ramp = false});
        w.ops.SetCurrentUnlockableContent(Kind::CAR, carIndex);
        CarController* car = w.Spawn({0.f, 3.f});
        w.Frames(30);
        w.Hold(true);
        w.Seconds(3.0);
        return car->position().x;
    };
    const float scout = run(0), boulder = run(3);
    EXPECT_GT(scout, 5.f);
    EXPECT_GT(boulder, 5.f);
    // The difference is taken without its sign, so the check asks only that the cars end up apart
    // and not which one leads.
    EXPECT_GT(std::fabs(scout - boulder), 0.5f);
}

TEST(CarSetup, UpgradeLevelChangesTheStats) {
    CarWorld w;
    w.Track();
    CarController* car = w.Spawn();
    const UnlockableContentScriptable& entry = w.ops.GetCurrentUnlockableContent(Kind::CAR);
    const CarStats& lo = entry.carDatas.minCarStats();
    const CarStats& hi = entry.carDatas.maxCarStats();
    // With two upgrades, level 1 lies halfway, which is where t = 0.5 in the table comes from.
    // Another count would shift every expected value in between.
    ASSERT_EQ(w.config.game.carUpgradeCount, 2) << "the mid level below assumes two upgrades";
    struct Step { int level; float t; };
    const Step steps[] = {{0, 0.f}, {1, 0.5f}, {2, 1.f}, {2, 1.f}};  // the last upgrade is refused at the top
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        // The car is not spawned again between steps, so a new value can only come from its
        // reaction to the upgrade. Step 0 upgrades nothing and checks the starting stats.
        if (s.level > 0) w.ops.UpgradeCars(w.datas.selectedCar());  // the car hears it and re-reads
        EXPECT_EQ(w.ops.GetCarLevel(w.datas.selectedCar()), s.level);
        // A straight blend between the lowest and highest stats: with 10 and 20, level 1 would
        // give 10 + 0.5 x 10 = 15.
        EXPECT_FLOAT_EQ(car->savedSpeed(), lo.acceleration + s.t * (hi.acceleration - lo.acceleration));
        EXPECT_FLOAT_EQ(car->savedFrontSpeed(), lo.wheelSpeed + s.t * (hi.wheelSpeed - lo.wheelSpeed));
        EXPECT_FLOAT_EQ(car->backTire()->tirePhysicsMaterial.friction, lo.friction + s.t * (hi.friction - lo.friction));
    }
    // Upgrading another car leaves this one alone.
    const float before = car->savedSpeed();
    // A different index from the selected car's, so this car has to tell its own upgrades from
    // those of others.
    w.ops.UpgradeCars(w.datas.selectedCar() + 1);
    EXPECT_FLOAT_EQ(car->savedSpeed(), before);
}

TEST(CarSetup, EquippingRedressesTheCar) {
    CarWorld w;
    w.Track();
    CarController* car = w.Spawn();
    w.Frames(5);

    // BODY: new paint on the same body.
    const auto& bodies = w.assets.bodies;
    ASSERT_GE(bodies.size(), 2u);
    // A copy, not a reference, because the body's paint is replaced below and the old colour is
    // still needed for comparison.
    const PaintDatas oldPaint = car->carBody()->paint();
    // The catalog must hold a body whose main colour is more than 0.2 away. That is far beyond the
    // 0.02 of ShareOf, so no pixel can count for both the old and the new paint.
    const auto& next = *std::find_if(bodies.begin() + 1, bodies.end(), [&](const auto& b) {
        return glm::length(glm::vec3(b.paint.primary) - glm::vec3(oldPaint.primary)) > 0.2f;
    });
    EXPECT_GT(ShareOf(*car->carBody()->paintTexture(), oldPaint.primary), 0.3f);
    CarBody* bodyBefore = car->carBody();
    w.ops.SetCurrentUnlockableContent(next);
    // The same body object is repainted in place, so pointers to it stay valid across a change of
    // paint.
    EXPECT_EQ(car->carBody(), bodyBefore);
    EXPECT_GT(ShareOf(*car->carBody()->paintTexture(), next.paint.primary), 0.3f);
    EXPECT_LT(ShareOf(*car->carBody()->paintTexture(), oldPaint.primary), 0.05f);
    // Slot 1 of the body's renderer is the glass, which takes the trim colour of the paint and
    // must follow the change too.
    eng::Material* glass = car->carBody()->m_renderer->material(1);
    EXPECT_NEAR(glass->color.r, next.paint.trim.r, 1e-5f);

    // WHEEL: both tires rebuilt for the new model, sector table included.
    const int vertsBefore = car->frontTire()->tireMesh()->vertexCount();
    const auto& wheels = w.assets.wheels;
    // Picks a wheel whose outline has a different number of points. Otherwise the vertex count
    // could stay the same and the check below could not tell a rebuilt tire from an old one.
    const auto& otherWheel = *std::find_if(wheels.begin(), wheels.end(), [&](const auto& e) {
        return BuildWheelOutline(e.wheel).size() != BuildWheelOutline(w.ops.GetCurrentUnlockableContent(Kind::WHEEL).wheel).size();
    });
    w.ops.SetCurrentUnlockableContent(otherWheel);
    for (Tire* t : {car->frontTire(), car->backTire()}) {
        EXPECT_NE(t->tireMesh()->vertexCount(), vertsBefore);
        // Adds up the vertices listed in all sectors. The sum must equal the new mesh's count; a
        // table kept from the old wheel would give the old number.
        size_t inTable = 0;
        for (const auto& beam : t->beams()) inTable += beam.angleVerticesInfos.size();
        EXPECT_EQ(inTable, static_cast<size_t>(t->tireMesh()->vertexCount()));
    }

    // FLAG: a new flag at the body's anchor, following the car's body.
    Flag* oldFlag = car->flag();
    w.ops.SetCurrentUnlockableContent(Kind::FLAG, 3);
    ASSERT_NE(car->flag(), nullptr);
    // Unlike the body, the flag is replaced by a new object, so a pointer taken before the change
    // must not be used afterwards.
    EXPECT_NE(car->flag(), oldFlag);
    EXPECT_EQ(car->flag()->linkedBody(), car->rigidBody);
    EXPECT_EQ(car->flag()->transform().parent(), car->carBody()->flagTransform);

    // CAR: new body model and physics; the flag moves to the new anchor.
    const auto& boulder = w.assets.cars[3];
    Flag* flag = car->flag();
    w.ops.SetCurrentUnlockableContent(boulder);
    EXPECT_FLOAT_EQ(car->rigidBody->mass(), boulder.carDatas.carMass);
    EXPECT_EQ(car->carBody()->model().bodyOutline, boulder.carModel.bodyOutline);
    // Changing the car keeps the flag object and only hangs it on the new anchor, in contrast to
    // the flag change above.
    EXPECT_EQ(car->flag(), flag);
    EXPECT_EQ(car->flag()->transform().parent(), car->carBody()->flagTransform);
    const glm::vec3 anchor = car->carBody()->flagTransform->localPosition();
    EXPECT_NEAR(anchor.x, boulder.carModel.flagAnchor.x, 1e-5f);
    // The flag waves with the car's speed once it moves.
    w.Hold(true);
    w.Seconds(2.0);
    // Makes sure that the formula below is tested on a moving car and not only at its resting
    // value.
    EXPECT_GT(car->flag()->m_speed, 1.f);
    // The shader value never starts from zero: a flag at rest gets 5, one at speed 2 gets 2 x 5 +
    // 5 = 15.
    EXPECT_FLOAT_EQ(car->flag()->m_clothRenderer->material()->GetFloat("_Speed"), car->flag()->m_speed * 5.f + 5.f);
}

TEST(CarSetup, DamagedCarRecordIsMendedNotObeyed) {
    CarWorld w;
    w.Track();
    // The test edits the shared catalog entry and puts it back.
    UnlockableContentScriptable& entry = w.assets.cars[0];
    const CarDatas saved = entry.carDatas;
    // Puts the record back in its destructor, so the shared catalog is repaired even when an
    // assert leaves the test early. It has to be created before the first edit below.
    struct Restore { UnlockableContentScriptable& e; CarDatas d; ~Restore() { e.carDatas = d; } } restore{entry, saved};
    // Four kinds of damage: zero, negative, not a number and infinite. The last two slip through
    // simple tests, since NaN compares false with everything and infinity is greater than zero.
    entry.carDatas.carMass = 0.f;
    entry.carDatas.wheelFrontMass = -3.f;
    entry.carDatas.maxSpeed = std::nanf("");
    entry.carDatas.listCarStats[0].acceleration = std::numeric_limits<float>::infinity();

    // Must exist before the spawn, because the messages are written while the car is being built.
    ridge::test::LogCapture log;
    CarController* car = w.Spawn();
    EXPECT_TRUE(log.Contains("carMass 0"));
    EXPECT_TRUE(log.Contains("maxSpeed"));
    // A default-made record supplies the expected values: each damaged field is replaced by its
    // own default.
    const CarDatas defaults;
    EXPECT_FLOAT_EQ(car->rigidBody->mass(), defaults.carMass);
    EXPECT_FLOAT_EQ(car->frontTire()->rigidBody->mass(), defaults.wheelFrontMass);
    EXPECT_FLOAT_EQ(car->maxAngularVelocity(), defaults.maxSpeed);
    EXPECT_FLOAT_EQ(car->savedSpeed(), CarStats{}.acceleration);
    w.Hold(true);
    w.Seconds(2.0);
    const glm::vec2 p = car->position();
    // One bad number in a mass or a speed would spread through the physics into the position, so
    // driving for two seconds shows what the single field checks could miss.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GT(p.x, 1.f);
}

TEST(CarSetup, EmptyGroundMaskFallsBackToTheGeneratedGround) {
    CarWorld w;
    // Cleared before track and car are made, so the car finds the empty mask when it is set up.
    w.config.game.groundLayerMask = 0;
    w.Track();
    ridge::test::LogCapture log;
    CarController* car = w.Spawn();
    EXPECT_EQ(car->groundMask(), eng::Physics2D::MaskOf(9));
    // The tires keep a mask of their own, so the fallback has to reach them as well as the body.
    EXPECT_EQ(car->frontTire()->ownLayerMask(), eng::Physics2D::MaskOf(9));
    w.Frames(30);
    EXPECT_TRUE(car->isGrounded);
}

TEST(CarSpawn, GroundSearchSkipsCarsAndTriggers) {
    CarWorld w;
    w.Track({.ramp = false});
    CarController* old = w.Spawn({0.f, 3.f});
    w.Frames(30);
    eng::Object* checkpoint = eng::Object::Create("Checkpoint");
    checkpoint->transform().SetPosition({0.f, 6.f, 0.f});
    auto* box = checkpoint->AddComponent<eng::BoxCollider2D>();
    // Centred at y 6 and 2 high, it fills y 5 to 7, between the start of the search at y 10 and
    // the ground.
    box->SetSize({4.f, 2.f});
    box->SetTrigger(true);
    // The search passes the trigger first and then the parked car. Stopping at the trigger's top
    // would give 7 + 1 = 8 instead of 1.
    const car_factory::GroundPose pose = car_factory::FindGroundBelow({0.f, 10.f});
    ASSERT_TRUE(pose.found);
    EXPECT_NEAR(pose.position.y, 1.f, 1e-3f);  // 1 above the ground, not above the car or the trigger
    EXPECT_NEAR(pose.angle, 0.f, 1e-3f);
    (void)old;
    // Nothing below: the point itself.
    const car_factory::GroundPose none = car_factory::FindGroundBelow({5000.f, 10.f});
    EXPECT_FALSE(none.found);
    // Without ground the point comes back unchanged, without the lift of 1, so callers have to
    // look at found to tell the cases apart.
    EXPECT_EQ(none.position, glm::vec2(5000.f, 10.f));
}

TEST(CarSpawn, OnASlopeTheCarIsTurnedToTheGround) {
    CarWorld w;
    eng::Object* slope = eng::Object::Create("Slope");
    slope->SetLayer(9);
    // The upper edge climbs from (-20, -20) to (20, 0), which is 20 over 40, a slope of 0.5.
    slope->AddComponent<eng::PolygonCollider2D>()->SetPoints({{-20.f, -20.f}, {20.f, 0.f}, {20.f, -30.f}, {-20.f, -30.f}});
    const car_factory::GroundPose pose = car_factory::FindGroundBelow({0.f, 20.f});
    ASSERT_TRUE(pose.found);
    // atan(0.5) is about 26.57 degrees. The pose holds degrees, hence the conversion from radians.
    EXPECT_NEAR(pose.angle, std::atan(0.5f) * 180.f / 3.14159265f, 0.05f);
    CarController* car = w.Spawn({0.f, 20.f});
    EXPECT_NEAR(car->transform().eulerAngles().z, pose.angle, 1.f);
}

// --- The shape a computer driver takes --------------------------------------------------------------

namespace {

// A driver that decides for itself (always drives) and keeps every piece of the car's physics.
class AlwaysDriving : public CarController {
public:
    static constexpr const char* kObjectName = "TestOpponent";
    // This answer alone makes the shared code treat the car as an opponent; the test below sees it
    // in layer, tag, tires and the missing flag.
    bool IsOpponent() const override { return true; }
    int frames = 0;

protected:
    // Runs in place of the player's frame decision, so no touch is read. It takes the speeds and
    // probes the ground like any car, then simply decides to move; the shared physics step does
    // the driving.
    void DriveFrame() override {
        ++frames;
        TakeFrameSpeeds();
        ProbeGround();
        isMoving = true;
        MotorSound(0.65f);
    }
};

}  // namespace

TEST(CarDriver, AComputerDriverReusesTheCarAndOnlyDecides) {
    CarWorld w;
    w.Track({.ramp = false});
    auto* bot = car_factory::Create<AlwaysDriving>(nullptr, {0.f, 1.f}, 0.f, &w.ops, 5.f);
    // Shows car 2 while the player's selection stays as it is, so looks and physics can be checked
    // against two different entries.
    bot->Init(w.assets.cars[2], w.assets.bodies[3], w.assets.wheels[2], w.assets.flags[2]);
    w.Frames(1);
    EXPECT_EQ(bot->object().layer(), car_layers::kOpponentCar);
    EXPECT_EQ(bot->object().tag(), "Enemy");
    EXPECT_EQ(bot->flag(), nullptr);  // opponents get theirs from their label
    EXPECT_TRUE(bot->frontTire()->isOpponent());
    // Physics of the player's selected car, whatever car it shows.
    const auto& selected = w.ops.GetCurrentUnlockableContent(Kind::CAR);
    EXPECT_FLOAT_EQ(bot->rigidBody->mass(), selected.carDatas.carMass);
    EXPECT_EQ(bot->carBody()->model().bodyOutline, w.assets.cars[2].carModel.bodyOutline);
    // Washed out: the shell is tinted by the opponents' saturation.
    const float s = w.config.game.opponentSaturation;
    EXPECT_NEAR(bot->carBody()->m_renderer->material(0)->color.r, s, 1e-5f);
    w.Seconds(2.0);
    // Two seconds are about 120 frames, so 100 leaves some slack while still proving that the
    // override runs frame by frame.
    EXPECT_GT(bot->frames, 100);
    EXPECT_GT(bot->position().x, 3.f);  // the shared drive moved it
    // It does not follow the player's shop.
    const PaintDatas before = bot->carBody()->paint();
    // Goes through the same content object the bot was created with, so the bot has to ignore a
    // change that a player's car would take on.
    w.ops.SetCurrentUnlockableContent(Kind::BODY, 5);
    EXPECT_EQ(bot->carBody()->paint().primary, before.primary);
    bot->InitOpponentFlag(0);
    ASSERT_NE(bot->flag(), nullptr);
    EXPECT_TRUE(bot->flag()->m_poleRenderer->material()->transparent());
}

TEST(CarRank, CrownAtRankOneAndTheLabelHearsItInIOMode) {
    struct Case { int fakeMulti; bool labelHears; };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.fakeMulti);
        CarWorld w;
        w.config.game.cohortFakeMulti = c.fakeMulti;
        w.Track({.ramp = false});
        CarController* car = w.Spawn();
        // Zero is not among the ranks used below, so a value of 0 afterwards means that the
        // callback was never called.
        int heard = 0;
        // Stands in for the name label, which would otherwise be the one to receive the rank.
        car->fakeId = [&](int rank) { heard = rank; };
        EXPECT_EQ(car->IOActive(), c.fakeMulti != 0);
        // The order 2, 1, 3 checks both directions: the crown has to appear at rank 1 and go away
        // again when the rank is lost.
        car->UpdateRank(2);
        EXPECT_FALSE(car->crown()->activeSelf());
        car->UpdateRank(1);
        EXPECT_TRUE(car->crown()->activeSelf());
        EXPECT_EQ(heard, c.labelHears ? 1 : 0);
        car->UpdateRank(3);
        EXPECT_FALSE(car->crown()->activeSelf());
    }
}

TEST(CarBridge, BridgePlanksAreSeenAndLeaveNoTrail) {
    CarWorld w;
    eng::Object* plank = eng::Object::Create("Plank");
    // The ground layer makes the plank count as ground, and the tag alone marks it as a bridge.
    // Both are needed for the checks below.
    plank->SetLayer(9);
    plank->SetTag("Bridge");
    plank->transform().SetPosition({0.f, -0.5f, 0.f});
    plank->AddComponent<eng::BoxCollider2D>()->SetSize({60.f, 1.f});
    CarController* car = w.Spawn({0.f, 3.f});
    w.Frames(30);
    w.Hold(true);
    w.Seconds(1.0);
    EXPECT_TRUE(car->isOnBridge());
    EXPECT_EQ(car->backTire()->contactType, "Bridge");
    // The car is driving on the ground here, where trails would normally run, so it must be the
    // bridge that keeps them off.
    for (Trail* t : car->currentTrails()) EXPECT_FALSE(t->emitting());
    // On plain ground the trails run.
    plank->SetTag("Untagged");
    // The car stays on the same collider throughout, so the tag must be read again during a
    // lasting contact and not just on first touch.
    w.Seconds(0.5);
    EXPECT_FALSE(car->isOnBridge());
}

TEST(CarTemplates, ACarTemplateFromJsonBuildsTheCar) {
    CarWorld w;
    w.Track({.ramp = false});
    // Has to come before the templates are instantiated, as it makes the component types named in
    // the JSON known.
    car_factory::RegisterTemplates();
    std::string error;
    ASSERT_TRUE(eng::Templates::LoadText(R"({"templates": {
        "TestCar": {"position": [0, 1, 0], "components": [{"type": "CarController"},
                                                          {"type": "FlipModule", "bonusDuration": 2.5}]},
        "BadFlip": {"components": [{"type": "CarController"}, {"type": "FlipModule", "bonusDuration": "long"}]}}})",
                                         "cars.json", &error))
        << error;
    eng::Object* o = eng::Templates::Instantiate("TestCar");
    ASSERT_NE(o, nullptr);
    auto* car = o->GetComponent<CarController>();
    ASSERT_NE(car, nullptr);
    // A template builds the car without any content. SetContent must come before Init, and the
    // flip module gets its configuration through it too.
    car->SetContent(&w.ops);
    car->Init(w.assets.cars[1], w.assets.bodies[0], w.assets.wheels[0], w.assets.flags[0]);
    auto* flip = o->GetComponent<FlipModule>();
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->m_linkedCar, car);
    EXPECT_FLOAT_EQ(flip->m_bonusDuration, 2.5f);
    w.Hold(true);
    w.Seconds(1.5);
    EXPECT_TRUE(flip->enabled());  // the configuration came with SetContent, after creation
    EXPECT_GT(car->position().x, 1.f);
    ridge::test::LogCapture log;
    eng::Object* bad = eng::Templates::Instantiate("BadFlip");
    // A wrong property costs only its own component: the object is still made, without the
    // FlipModule and with a message in the log.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetComponent<FlipModule>(), nullptr);
    EXPECT_TRUE(log.Contains("bonusDuration: must be a number"));
    // Templates are kept globally, so they are removed here to keep them from reaching later
    // tests.
    eng::Templates::Clear();
}

namespace {

// A car whose frame decision the test makes: the bridge rules are driven with chosen angles.
class ScriptedCar : public CarController {
public:
    static constexpr const char* kObjectName = "ScriptedCar";
    // Writes the values that the ground probe would otherwise supply. It also sets isMoving, so a
    // caller who wants no drive must clear that afterwards.
    void Set(float angle, bool onBridge, bool frontOnBridge) {
        m_carAngleToGround = angle;
        m_isOnBridge = onBridge;
        m_isFrontOnBridge = frontOnBridge;
        isMoving = true;
    }
    bool bridgeMove() const { return m_bridgeMove; }
    // Runs a single drive step of 1/90 s by hand, outside the normal frame, so its effect can be
    // measured alone.
    void Step() { DriveStep(1.f / 90.f); }

protected:
    // Left empty so that no frame decision overwrites the values given to Set.
    void DriveFrame() override {}
};

}  // namespace

TEST(CarBridge, SteepBridgeClimbsArePushedAndSettle) {
    struct Case { float angle; bool frontOnBridge; bool pushes; bool setsMove; };
    const Case cases[] = {
        {55.f, true, true, true},    // steep, a tire was seen on the planks
        {55.f, false, true, false},  // steep, pushed without marking the climb
        {85.f, false, true, false},  // still slow or touching: the first rule applies
        {45.f, true, false, false},  // not steep enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CarWorld w;
        w.Track({.ramp = false});
        auto* car = car_factory::Create<ScriptedCar>(nullptr, {0.f, 1.f}, 0.f, &w.ops);
        car->Init(w.assets.cars[0], w.assets.bodies[0], w.assets.wheels[0], w.assets.flags[0]);
        w.Frames(30);
        car->Set(c.angle, true, c.frontOnBridge);
        const float spin0 = car->rigidBody->angularVelocity();
        car->Step();
        // The push only shows in the angular velocity once the physics world has advanced.
        // Stepping the world directly gives exactly one step instead of a whole frame.
        w.world->Step(1.f / 90.f);
        const float gained = car->rigidBody->angularVelocity() - spin0;
        if (c.pushes) EXPECT_GT(gained, 0.5f);  // nose up
        else EXPECT_LT(gained, 0.5f);
        // The push and the mark are separate: a steep climb without a tire on the planks is pushed
        // but leaves the mark unset, so nothing has to settle later.
        EXPECT_EQ(car->bridgeMove(), c.setsMove);
        if (c.setsMove) {
            car->rigidBody->SetAngularVelocity(40.f);
            car->frontTire()->rigidBody->SetAngularVelocity(-500.f);
            car->Set(10.f, false, false);
            // Must follow Set, which has just switched isMoving on.
            car->isMoving = false;  // settling alone, no drive in the same step
            car->Step();
            EXPECT_FALSE(car->bridgeMove());
            // Settling halves the body's spin, from 40 to 20, and stops the wheel completely. No
            // world step follows, so the values can be compared exactly.
            EXPECT_FLOAT_EQ(car->rigidBody->angularVelocity(), 20.f);
            EXPECT_FLOAT_EQ(car->frontTire()->rigidBody->angularVelocity(), 0.f);
        }
    }
}
