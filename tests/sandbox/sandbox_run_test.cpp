// The sandbox scene driven headless with the fixed clock: what the `--sandbox` run promises.
#include <algorithm>
#include <cmath>

#include <engine/Object.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/TrailRenderer.h>

#include "SandboxFixture.h"
#include "sandbox/SandboxHud.h"
#include <engine/ui/Text.h>
#include "support/TestSupport.h"

using sandbox_test::SandboxWorld;
namespace layout = sandbox::layout;

namespace {
constexpr int kRunFrames = 600;  // the headless run: 10 s at 60 frames per second
}

// Collects the extremes and flags on each frame and judges most of them after the loop, so a fault
// lasting a single frame still shows at the end.
TEST(SandboxRun, HoldDrivesTheCarOverTheBridgeUprightInsideTheWorld) {
    // Declared before the world, so it exists while the scene loads and is destroyed after it.
    ridge::test::LogCapture log;
    SandboxWorld world;
    ASSERT_NE(world.car, nullptr);
    ASSERT_NE(world.bridge, nullptr);
    ASSERT_NE(world.water, nullptr);
    sandbox::SandboxCar& car = *world.car;
    const float startX = car.body()->position().x;

    float worstHingeGap = 0.f;
    // Start values far outside the world, so the first sample replaces them.
    float lowestY = 1e9f, minX = 1e9f, maxX = -1e9f;
    bool dust = false, trail = false;
    for (int f = 0; f < kRunFrames; ++f) {
        world.Frames(1);
        for (eng::Rigidbody2D* rb : {car.body(), car.frontWheel(), car.backWheel()}) {
            lowestY = std::min(lowestY, rb->position().y);
            minX = std::min(minX, rb->position().x);
            maxX = std::max(maxX, rb->position().x);
        }
        // Every hinge point sits where its neighbour's is: on the bank or on the next plank's end.
        const std::vector<glm::vec2> pts = world.bridge->HingePoints();
        // N planks have N + 1 hinge points, one at each bank and one between neighbours. Asserted
        // inside the loop because front(), back() and pts[i + 1] below rely on it.
        ASSERT_EQ(pts.size(), static_cast<size_t>(layout::kPlankCount + 1));
        worstHingeGap = std::max(worstHingeGap, glm::length(pts.front() - layout::kBridgeLeft));
        worstHingeGap = std::max(worstHingeGap, glm::length(pts.back() - layout::kBridgeRight));
        const auto& planks = world.bridge->planks();
        // Stops before the last plank, whose right end belongs to the bank and is covered by
        // pts.back(). Writing i + 1 on the left also avoids an unsigned wrap when there are no
        // planks.
        for (size_t i = 0; i + 1 < planks.size(); ++i) {
            const eng::Transform& t = planks[i]->transform();
            // The upper right corner in the plank's own space, carried through its position and
            // rotation. With spacing 2 and thickness 0.4 that is the local point (1, 0.2).
            const glm::vec2 rightEnd(t.TransformPoint({world.bridge->plankSpacing() * 0.5f, world.bridge->plankThickness() * 0.5f, 0.f}));
            worstHingeGap = std::max(worstHingeGap, glm::length(rightEnd - pts[i + 1]));
        }
        // Latched: one emitting frame at either wheel is enough, whatever happens later.
        dust = dust || car.dust(0)->isEmitting() || car.dust(1)->isEmitting();
        trail = trail || car.trail()->positionCount() > 2;
    }

    EXPECT_TRUE(car.crossedBridge()) << "car stopped at x = " << car.body()->position().x;
    EXPECT_GT(car.crossTime(), 1.f);
    // 600 / 60 gives 10 s, the whole length of the run.
    EXPECT_LE(car.crossTime(), kRunFrames / 60.f);
    // Exactly one line, although the car stays past the bridge for the rest of the run.
    EXPECT_EQ(log.Count("Sandbox: car crossed the bridge at "), 1);
    EXPECT_GT(car.body()->position().x, layout::kBridgeRight.x);
    EXPECT_GT(car.body()->position().x, startX + 50.f);

    EXPECT_LT(car.maxTilt(), 60.f) << "the car must never go over";
    EXPECT_GT(minX, layout::kWorldMinX);
    EXPECT_LT(maxX, layout::kWorldMaxX);
    EXPECT_GT(lowestY, layout::kFloorY);
    // The ravine floor is 9 units below the banks: a car that fell through would be far below this.
    EXPECT_GT(lowestY, sandbox::GroundHeight(layout::kBridgeLeft.x + 1.f) + 1.f);

    // The worst gap over all frames and hinges, in world units, so a brief opening counts as much
    // as a lasting one.
    EXPECT_LT(worstHingeGap, 0.15f) << "a plank came off its hinge";
    for (const auto& plank : world.bridge->planks()) {
        ASSERT_TRUE(plank);
        EXPECT_EQ(plank->object().tag(), "Bridge");
        for (eng::HingeJoint2D* h : plank->object().GetComponents<eng::HingeJoint2D>()) EXPECT_TRUE(h->isBuilt());
    }

    EXPECT_EQ(car.waterEnterCount(), 1);
    EXPECT_GE(world.water->splashCount(), 1);
    EXPECT_TRUE(dust) << "no dust rose at the wheels";
    EXPECT_TRUE(trail) << "no trail was left";
}

TEST(SandboxRun, WithoutTheHoldTheCarWaitsAtTheStart) {
    // The size is spelled out only because hold is the last parameter.
    SandboxWorld world(eng::DisplayMode::None, 320, 180, /*hold=*/false);
    ASSERT_NE(world.car, nullptr);
    const glm::vec2 start = world.car->body()->position();
    world.Frames(120);
    EXPECT_FALSE(world.car->isMoving());
    // The tolerance leaves room for the car to settle after loading.
    EXPECT_NEAR(world.car->body()->position().x, start.x, 0.3f);
    EXPECT_FALSE(world.car->dust(0)->isEmitting());
    EXPECT_FALSE(world.car->trail()->emitting);
    auto* hud = eng::Object::FindObjectOfType<sandbox::SandboxHud>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->hint()->text, "Hold to drive");
    // The tween is looked up by the address of the transform it moves, and the same address is
    // used below to see that it has ended.
    EXPECT_TRUE(eng::Tweens::IsTweening(&hud->hint()->transform())) << "the invitation should breathe";

    // Holding then starts it; letting go leaves it rolling, not driven.
    eng::Input::SetSimulatedHold(true);
    // 90 frames are 1.5 s, so the check for more than 3 units asks for an average above 2 units
    // per second.
    world.Frames(90);
    EXPECT_TRUE(world.car->isMoving());
    EXPECT_EQ(hud->hint()->text, "Driving: release to roll");
    EXPECT_FALSE(eng::Tweens::IsTweening(&hud->hint()->transform()));
    EXPECT_NE(hud->status()->text.find("km/h"), std::string::npos);
    const float driven = world.car->body()->position().x - start.x;
    EXPECT_GT(driven, 3.f);
    eng::Input::SetSimulatedHold(false);
    // The position is left unchecked because the car may still roll. isMoving() tells whether it
    // is driven, not whether it has speed.
    world.Frames(2);
    EXPECT_FALSE(world.car->isMoving());
    EXPECT_FALSE(world.car->trail()->emitting);
}

// Both runs share one process, and each world is destroyed before the next is built, so state
// leaking from the first run into the second would also show as a different hash.
TEST(SandboxRun, TwoRunsLeaveEveryBodyAtTheSameBits) {
    std::uint64_t first = 0, initial = 0;
    for (int run = 0; run < 2; ++run) {
        SandboxWorld world;
        // Taken right after activation. The last check compares it with the final hash, since two
        // scenes in which nothing moved would match each other as well.
        if (run == 0) initial = SandboxWorld::BodiesHash();
        world.Frames(400);  // past the bridge approach: car, planks and water all involved
        const std::uint64_t h = SandboxWorld::BodiesHash();
        if (run == 0) first = h;
        else EXPECT_EQ(h, first) << "the sandbox run is not reproducible";
    }
    EXPECT_NE(first, initial);
}
