// A RectMask clips what its children draw and where they take touches.
#include <cstdint>
#include <vector>

#include "UiFixture.h"
#include "engine/Files.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectMask.h"

using namespace eng;
using uitest::Pixel;
using uitest::UiTest;

TEST_F(UiTest, MaskClipsTouchesToItsRectangle) {
    Object* mask = Rect("Viewport", canvasObj, 100, 100, 300, 300);
    mask->AddComponent<RectMask>();
    Image* wide = Box("Content", mask, -100, 0, 800, 300);  // pokes out on both sides
    int clicks = 0;
    wide->object().AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    Tap({250, 250});
    EXPECT_EQ(clicks, 1);
    Tap({600, 250});  // on the content but outside the mask
    EXPECT_EQ(clicks, 1);
    Tap({50, 250});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, MaskClipsDrawingExactlyAndNestedMasksIntersect) {
    Display* display = Display::Create(*engine, {DisplayMode::Headless, 400, 200, "mask"});
    ASSERT_NE(display, nullptr);
    // 400 x 200 screen, reference 1920 x 1080 -> scale 1/5.4 with Expand... use a pixel canvas instead.
    canvasObj->GetComponent<Canvas>()->matchMode = ScreenMatchMode::ConstantPixelSize;
    Object* outer = Rect("Outer", canvasObj, 50, 20, 200, 160);
    outer->AddComponent<RectMask>();
    Image* red = Box("Red", outer, -50, -20, 400, 200);  // covers the whole screen
    red->color = {1.f, 0.f, 0.f, 1.f};
    Object* inner = Rect("Inner", outer, 100, -20, 300, 80);  // x 150..450, y 0..80 on screen
    inner->AddComponent<RectMask>();
    Image* green = Box("Green", inner, -150, 0, 400, 200);
    green->color = {0.f, 1.f, 0.f, 1.f};
    Frames(1);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(display->ReadPixels(px));
    const auto at = [&](int x, int y) { return Pixel(px, 400, 200, x, y); };
    EXPECT_EQ(at(60, 100), glm::ivec4(255, 0, 0, 255)) << "inside the outer mask";
    EXPECT_EQ(at(45, 100).r, 0) << "left of the outer mask";
    EXPECT_EQ(at(255, 100).r, 0) << "right of the outer mask";
    EXPECT_EQ(at(60, 185).r, 0) << "above the outer mask";
    EXPECT_EQ(at(200, 50), glm::ivec4(0, 255, 0, 255)) << "inside both masks";
    EXPECT_EQ(at(200, 90).g, 0) << "above the inner mask: red shows";
    EXPECT_EQ(at(200, 90).r, 255);
    EXPECT_EQ(at(300, 50).g, 0) << "inside the inner mask but outside the outer one";
    EXPECT_EQ(at(200, 10).g, 0) << "below the outer mask";
    EXPECT_EQ(at(200, 25).g, 255);
}
