// A rendered sandbox frame against the reference picture. llvmpipe renders deterministically, so a
// small tolerance only absorbs rounding; a changed look (or a broken scene) shows as many pixels off.
// Refresh the picture on purpose with RIDGE_UPDATE_REFERENCE=1.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <engine/render/Texture.h>

#include "SandboxFixture.h"

using sandbox_test::SandboxWorld;

namespace {
constexpr int kW = 320, kH = 180;
constexpr int kFrame = 600;  // the last frame of the headless run: bridge, car in the pond, splash

bool Near(const std::uint8_t* px, eng::Color want, int tol) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<int>(px[i]) - static_cast<int>(std::lround(want[i] * 255.f))) > tol) return false;
    return true;
}
}  // namespace

TEST(SandboxRender, FrameMatchesTheReferencePicture) {
    SandboxWorld world(eng::DisplayMode::Headless, kW, kH);
    ASSERT_NE(world.display, nullptr) << "headless EGL rendering must work without a window system";
    world.Frames(kFrame - 1);  // the world's first frame activated the scene
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(world.display->ReadPixels(px));
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
    // A handful of draws: sky, hills, decoration, ground, car body, two axles, bridge, water,
    // particles, trail and the overlay.
    EXPECT_LE(world.display->lastDrawCalls(), 16);

    const std::string ref = sandbox_test::RepoDir() + "/tests/fixtures/sandbox/sandbox_frame600.png";
    if (std::getenv("RIDGE_UPDATE_REFERENCE")) {
        ASSERT_TRUE(world.display->SaveScreenshot(ref));
    }
    auto expected = eng::Texture::Load(ref);
    ASSERT_NE(expected, nullptr) << "missing " << ref << " (run once with RIDGE_UPDATE_REFERENCE=1)";
    ASSERT_EQ(expected->width(), kW);
    ASSERT_EQ(expected->height(), kH);
    int off = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The texture's row 0 is the bottom; ReadPixels gives the top row first.
            const std::uint8_t* p = &px[(static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4];
            if (!Near(p, expected->GetPixel(x, y), 6)) ++off;
        }
    EXPECT_LE(off, kW * kH / 200) << "pixels differing from the reference";
}
