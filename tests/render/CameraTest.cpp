// Projection between the world and the screen, and the virtual camera brain. No graphics needed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/VirtualCamera.h"

using namespace eng;

namespace {
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<Engine>(cfg);
        Screen::SetSize(1280, 720);
        auto* o = Object::Create("Camera");
        o->transform().SetPosition({0.f, 0.f, -10.f});
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = 60.f;
    }
    void TearDown() override {
        engine.reset();
        Log::SetConsole(true);
    }
    VirtualCamera* MakeVcam(glm::vec3 pos, int priority) {
        auto* o = Object::Create("Vcam");
        o->transform().SetPosition(pos);
        auto* v = o->AddComponent<VirtualCamera>();
        v->SetPriority(priority);
        return v;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->Frame(0);
            cam->UpdateBrain(1.f / 60.f);  // no display in these tests: drive the brain by hand
        }
    }
    std::unique_ptr<Engine> engine;
    Camera* cam = nullptr;
};

struct ProjCase { glm::vec3 world; glm::vec3 screen; };
}  // namespace

TEST_F(CameraTest, WorldToScreenMapsKnownPoints) {
    const float t = std::tan(glm::radians(30.f)) * 10.f;  // half the view height at the origin
    const float aspect = 1280.f / 720.f;
    const ProjCase cases[] = {
        {{0, 0, 0}, {640, 360, 10}},
        {{0, t, 0}, {640, 720, 10}},
        {{0, -t, 0}, {640, 0, 10}},
        {{t * aspect, 0, 0}, {1280, 360, 10}},
        {{-t * aspect * 0.5f, t * 0.5f, 0}, {320, 540, 10}},
        {{0, 0, 10}, {640, 360, 20}},
    };
    for (const ProjCase& c : cases) {
        const glm::vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.z, c.screen.z, 1e-3f);
    }
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0.f);  // behind the camera
}

TEST_F(CameraTest, ScreenRaysPassThroughTheProjectedPoints) {
    cam->transform().SetEulerAngles({15.f, -20.f, 0.f});
    const glm::vec3 points[] = {{1, 2, 3}, {-4, 0.5f, 8}, {0, -1, 1}};
    for (const glm::vec3& p : points) {
        const glm::vec3 s = cam->WorldToScreenPoint(p);
        const Ray r = cam->ScreenPointToRay(glm::vec2(s));
        const glm::vec3 toP = p - r.origin;
        const float along = glm::dot(toP, r.direction);
        EXPECT_LT(glm::length(toP - r.direction * along), 1e-3f);
        EXPECT_NEAR(glm::length(cam->ScreenToWorldPoint(s) - p), 0.f, 1e-3f);
    }
}

TEST_F(CameraTest, ViewportShrinksTheProjectionToItsRect) {
    cam->viewport = {0.25f, 0.f, 0.5f, 1.f};  // side bars
    const glm::vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 640.f, 0.05f);
    EXPECT_NEAR(cam->aspect(), 640.f / 720.f, 1e-5f);
}

TEST_F(CameraTest, HighestPriorityVirtualCameraIsLive) {
    auto* a = MakeVcam({1, 0, -10}, 10);
    auto* b = MakeVcam({5, 0, -10}, 5);
    Frames(1);
    EXPECT_EQ(cam->liveVirtualCamera(), a);
    EXPECT_TRUE(a->isLive());
    EXPECT_NEAR(cam->transform().position().x, 1.f, 1e-5f);  // the first live camera is a cut

    // Equal priorities: the one changed last wins.
    b->SetPriority(10);
    Frames(1);
    EXPECT_EQ(cam->liveVirtualCamera(), b);
    // Disabling the live one hands over to the other.
    b->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(cam->liveVirtualCamera(), a);
}

TEST_F(CameraTest, ChangingTheLiveCameraBlendsOverBlendTime) {
    cam->blendTime = 1.f;
    auto* a = MakeVcam({0, 0, -10}, 10);
    a->fieldOfView = 40.f;
    auto* b = MakeVcam({10, 4, -10}, 1);
    b->fieldOfView = 80.f;
    Frames(2);
    ASSERT_EQ(cam->liveVirtualCamera(), a);
    b->SetPriority(20);
    Frames(1);  // the switch is seen: the blend starts at a
    EXPECT_TRUE(cam->isBlending());
    EXPECT_NEAR(cam->transform().position().x, 0.f, 1e-4f);
    Frames(30);  // half way, and the ease in and out is symmetric about it
    EXPECT_NEAR(cam->transform().position().x, 5.f, 1e-3f);
    EXPECT_NEAR(cam->transform().position().y, 2.f, 1e-3f);
    EXPECT_NEAR(cam->fieldOfView, 60.f, 1e-2f);
    Frames(8);  // eased: slower than linear near the end
    EXPECT_GT(cam->transform().position().x, 5.f + 10.f * 8.f / 60.f);
    Frames(30);
    EXPECT_FALSE(cam->isBlending());
    EXPECT_NEAR(cam->transform().position().x, 10.f, 1e-4f);
    EXPECT_NEAR(cam->fieldOfView, 80.f, 1e-4f);
}

TEST_F(CameraTest, FollowingVirtualCameraTracksItsTargetWithTheOffset) {
    auto* target = Object::Create("Car");
    auto* v = MakeVcam({0, 0, 0}, 10);
    v->SetFollow(&target->transform());
    v->followOffset = {-12.37f, 4.37f, -15.52f};
    target->transform().SetPosition({30, 2, 0});
    Frames(1);
    const glm::vec3 p = cam->transform().position();
    EXPECT_NEAR(p.x, 30.f - 12.37f, 1e-4f);
    EXPECT_NEAR(p.y, 2.f + 4.37f, 1e-4f);
    EXPECT_NEAR(p.z, -15.52f, 1e-4f);
    Object::Destroy(target);
    Frames(1);  // a destroyed target leaves the view where the virtual camera object is
    EXPECT_EQ(v->follow(), nullptr);
    EXPECT_NEAR(cam->transform().position().x, 0.f, 1e-4f);
}
