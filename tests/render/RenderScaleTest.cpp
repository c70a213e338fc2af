// The render scale: the rule that lowers and raises it from frame times, and a scene drawn smaller
// and stretched over the full frame.
#include "RenderFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderScale.h"

using namespace eng;
using rtest::Near;
using rtest::PixelAt;

namespace {
// Feeds whole windows of frames, each window at one work time, and gives the scale after each.
std::vector<float> ScalesAfterWindows(RenderScaleController& ctl, const std::vector<double>& windowMs) {
    std::vector<float> out;
    for (double ms : windowMs) {
        for (int i = 0; i < ctl.rule().window; ++i) ctl.AddFrame(ms);
        out.push_back(ctl.scale());
    }
    return out;
}
}  // namespace

TEST(RenderScaleRule, StepsDownWhenSlowUpWhenFastAndHoldsBetween) {
    struct Case {
        const char* what;
        std::vector<double> windowMs;
        std::vector<float> scales;
    };
    // Default rule: lower above 16.6 ms, raise below 11 ms, steps of 0.125, never below 0.5; a step
    // down must save 5 % or it is taken back and not tried again for 20 windows.
    const Case cases[] = {
        {"fast frames keep full resolution", {5.0, 10.9, 8.0}, {1.f, 1.f, 1.f}},
        {"slow frames step down while each step pays", {24.0, 20.0, 17.5}, {0.875f, 0.75f, 0.625f}},
        {"never below the floor", {40.0, 36.0, 32.0, 28.0, 25.0, 22.0}, {0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f}},
        {"between the thresholds the scale holds", {20.0, 14.0, 16.6, 11.0}, {0.875f, 0.875f, 0.875f, 0.875f}},
        {"fast again climbs back to full and stops there", {20.0, 16.0, 9.0, 9.0, 9.0}, {0.875f, 0.875f, 1.f, 1.f, 1.f}},
        {"a step that saves nothing is taken back", {20.0, 19.5, 20.0, 20.0}, {0.875f, 1.f, 1.f, 1.f}},
        {"taken back, it is tried again after the hold",
         std::vector<double>(22, 20.0), {0.875f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 0.875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderScaleController ctl;
        EXPECT_EQ(ScalesAfterWindows(ctl, c.windowMs), c.scales);
    }
}

TEST(RenderScaleRule, DecidesOnTheMedianNotOnSpikes) {
    RenderScaleController ctl;
    const int n = ctl.rule().window;
    // A few very slow frames (loading, a hitch) among fast ones: no change.
    for (int i = 0; i < n; ++i) ctl.AddFrame(i < n / 3 ? 80.0 : 9.0);
    EXPECT_EQ(ctl.scale(), 1.f);
    // Mostly slow frames with a few fast ones: one step down, only once the window is full.
    for (int i = 0; i < n - 1; ++i) EXPECT_EQ(ctl.AddFrame(i < n / 3 ? 5.0 : 25.0), 1.f);
    EXPECT_EQ(ctl.AddFrame(25.0), 0.875f);
}

TEST(RenderScaleRule, AForcedScaleIgnoresFrameTimesAndIsClamped) {
    const struct { float asked, held; } cases[] = {{0.5f, 0.5f}, {1.f, 1.f}, {0.1f, 0.5f}, {3.f, 1.f}};
    for (const auto& c : cases) {
        RenderScaleController ctl;
        ctl.Force(c.asked);
        EXPECT_TRUE(ctl.forced());
        EXPECT_EQ(ScalesAfterWindows(ctl, {40.0, 2.0}), (std::vector<float>{c.held, c.held})) << c.asked;
    }
}

using RenderScaleTest = rtest::RenderTest;

TEST_F(RenderScaleTest, ALoweredScaleStretchesTheSceneOverTheWholeFrame) {
    Camera* cam = MakeCamera();
    cam->clearFlags = ClearFlags::Gradient;
    cam->clearColor = {1.f, 0.f, 0.f, 1.f};
    cam->clearColorTop = {0.f, 0.f, 1.f, 1.f};
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    m->RecalculateNormals();
    m->RecalculateBounds();
    Object::Create("Box")->AddComponent<MeshRenderer>(m, Material::Create({0.f, 1.f, 0.f, 1.f}, false));
    const auto full = Frame();
    for (float scale : {0.5f, 0.75f}) {
        SCOPED_TRACE(scale);
        display->SetRenderScale(scale);
        EXPECT_EQ(display->renderScale(), scale);
        const auto px = Frame();
        ASSERT_EQ(px.size(), full.size());  // the frame keeps its size; only the scene is smaller
        // Away from edges the picture is the same: the box in the middle, the sky around it, the
        // gradient running over the whole height.
        for (const glm::ivec2 p : {glm::ivec2{kW / 2, kH / 2}, glm::ivec2{4, 4}, glm::ivec2{kW - 5, kH - 5}, glm::ivec2{4, kH / 2}}) {
            const glm::ivec4 a = PixelAt(full, kW, kH, p.x, p.y), b = PixelAt(px, kW, kH, p.x, p.y);
            EXPECT_TRUE(Near(a, b, 6)) << p.x << "," << p.y << ": " << a.r << "," << a.g << "," << a.b << " vs " << b.r << "," << b.g << "," << b.b;
        }
    }
    display->SetRenderScale(1.f);
    EXPECT_EQ(Frame(), full);  // back at full resolution: the very same pixels
}
