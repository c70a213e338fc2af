// Headless pictures of the car on the test track: tires flattened on the ground and a rock, and a
// flip over the ramp with its trails and floating text. Written to /tmp for a look; the checks make
// sure the car is really in the picture.
#include <cstdio>
#include <set>

#include <engine/render/Camera.h>
#include <engine/render/Display.h>
#include <engine/render/TrailRenderer.h>

#include "CarFixture.h"
#include "race/car/CarParts.h"

using namespace car_test;

namespace {

constexpr int kW = 960, kH = 540;

struct Picture {
    CarWorld w{false};
    eng::Display* display = nullptr;
    Picture() {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        w.engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        w.world = w.engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        w.engine->AddSystem(std::make_unique<eng::TweenManager>());
        display = eng::Display::Create(*w.engine, {eng::DisplayMode::Headless, kW, kH, "car"});
    }
    // Distinct colours in the frame (a blank or one-colour frame means nothing was drawn).
    int Colours() {
        std::vector<std::uint8_t> px;
        if (!display->ReadPixels(px)) return 0;
        std::set<std::uint32_t> seen;
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 7)
            seen.insert(static_cast<std::uint32_t>(px[i]) << 16 | static_cast<std::uint32_t>(px[i + 1]) << 8 | px[i + 2]);
        return static_cast<int>(seen.size());
    }
};

}  // namespace

// A patterned paint and lugged tires, so the picture shows the looks as well.
void DressUp(CarWorld& w) {
    for (const auto& b : w.assets.bodies)
        if (b.paint.style == PaintStyle::Flames || b.paint.style == PaintStyle::Racing) { w.ops.SetCurrentUnlockableContent(b); break; }
    for (const auto& wh : w.assets.wheels)
        if (wh.wheel.treadCount >= 10 && wh.wheel.treadDepth >= 0.1f) { w.ops.SetCurrentUnlockableContent(wh); break; }
    for (const auto& f : w.assets.flags)
        if (f.flag.pattern == FlagPattern::NordicCross || f.flag.pattern == FlagPattern::Star) { w.ops.SetCurrentUnlockableContent(f); break; }
}

TEST(CarPictures, OnTheTrackWithFlattenedTires) {
    Picture p;
    if (!p.display) GTEST_SKIP() << "no headless rendering here";
    DressUp(p.w);
    p.w.Track({.ramp = false, .rock = true, .rockX = 8.f, .rockRadius = 0.45f});
    // The back wheel comes to rest on the rock, the front one on the flat.
    CarController* car = p.w.Spawn({8.f + 1.15f, 3.f});
    auto* cam = CarTestTrack::AddFollowCamera(car->transform(), {-1.2f, 0.9f, -7.5f}, 40.f);
    cam->object().GetComponent<FollowCamera>()->lookOffset = {0.f, 0.f, 0.f};
    p.w.Frames(90);
    ASSERT_TRUE(p.display->SaveScreenshot("/tmp/car_track.png"));
    EXPECT_GT(p.Colours(), 40);
    EXPECT_LT(car->backTire()->lastMinPressure(), 0.9f);   // squeezed by the rock
    EXPECT_LT(car->frontTire()->lastMinPressure(), 0.95f); // flattened on the ground
}

TEST(CarPictures, AFlipWithItsTrailsAndText) {
    Picture p;
    if (!p.display) GTEST_SKIP() << "no headless rendering here";
    DressUp(p.w);
    p.w.Track({.ramp = true, .rampX = 30.f, .rampLength = 20.f, .rampHeight = 10.f});
    CarController* car = p.w.Spawn({0.f, 3.f});
    CarTestTrack::AddFollowCamera(car->transform(), {-4.f, 1.5f, -17.f}, 45.f);
    auto* flip = car->object().GetComponent<FlipModule>();
    int flips = 0;
    eng::Subscription sub(flip->onFlipCounted, [&](int) { ++flips; });
    p.w.Frames(20);
    p.w.Hold(true);
    bool airShot = false;
    for (int i = 0; i < 900 && flips == 0; ++i) {
        p.w.Frames(1);
        const float z = car->transform().eulerAngles().z;
        if (!airShot && !car->isGrounded && std::fabs(eng::Mathf::DeltaAngle(z, 180.f)) < 10.f) {
            airShot = true;
            ASSERT_TRUE(p.display->SaveScreenshot("/tmp/car_flip_air.png"));
            EXPECT_TRUE(flip->m_leftTrailRenderer->emitting);
            EXPECT_GT(flip->m_leftTrailRenderer->positionCount(), 3);
        }
    }
    ASSERT_GT(flips, 0) << "the kicker and the finger should give a backflip";
    EXPECT_TRUE(airShot);
    p.w.Frames(40);
    ASSERT_TRUE(p.display->SaveScreenshot("/tmp/car_flip.png"));
    EXPECT_GT(p.Colours(), 40);
    EXPECT_FALSE(eng::Object::FindObjectsOfType<FlipFeedback>().empty());
    EXPECT_FLOAT_EQ(car->speedBoost(), 1.5f);
    EXPECT_TRUE(flip->m_speedBoostTrailRenderer->emitting);
}
