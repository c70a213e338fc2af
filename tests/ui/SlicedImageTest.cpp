// A sliced image draws its centre untextured when the texture is one opaque colour there: the
// pixels must come out as they did through the texture, and a centre that is not uniform keeps it.
#include <cstdint>
#include <vector>

#include "UiFixture.h"
#include "engine/render/Display.h"
#include "engine/render/Texture.h"

using namespace eng;
using uitest::Pixel;
using uitest::UiTest;

TEST_F(UiTest, SlicedCentresMatchTheirTexture) {
    Display* display = Display::Create(*engine, {DisplayMode::Headless, 400, 200, "sliced"});
    ASSERT_NE(display, nullptr);
    canvasObj->GetComponent<Canvas>()->matchMode = ScreenMatchMode::ConstantPixelSize;
    Image* back = Box("Back", canvasObj, 0, 0, 400, 200);
    back->color = {1.f, 0.f, 0.f, 1.f};

    Image* solid = Box("Solid", canvasObj, 10, 10, 180, 180);
    solid->SetRounded(20.f);
    solid->color = {0.2f, 0.4f, 0.6f, 1.f};

    Image* glass = Box("Glass", canvasObj, 210, 10, 80, 180);
    glass->SetRounded(20.f);
    glass->color = {0.f, 0.f, 1.f, 0.5f};

    // A texture whose middle is not one colour: the centre must still be sampled.
    std::vector<std::uint8_t> px(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[static_cast<size_t>(y * 8 + x) * 4 + 1] = static_cast<std::uint8_t>(x < 4 ? 0 : 255);
    auto split = std::make_shared<Texture>(8, 8, std::move(px));
    split->filter = TextureFilter::Nearest;
    Image* striped = Box("Split", canvasObj, 300, 10, 90, 180);
    striped->sprite = split;
    striped->type = ImageType::Sliced;
    striped->border = glm::vec4(2.f);

    Frames(1);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(display->ReadPixels(out));
    const auto at = [&](int x, int y) { return Pixel(out, 400, 200, x, y); };
    EXPECT_EQ(at(100, 100), glm::ivec4(51, 102, 153, 255)) << "opaque centre";
    EXPECT_EQ(at(11, 11), glm::ivec4(255, 0, 0, 255)) << "the rounded corner still lets the back through";
    const glm::ivec4 mid = at(250, 100);
    EXPECT_NEAR(mid.r, 128, 1) << "a translucent centre is still blended";
    EXPECT_NEAR(mid.b, 128, 1);
    EXPECT_EQ(at(320, 100).g, 0) << "left half of a non-uniform centre";
    EXPECT_EQ(at(370, 100).g, 255) << "right half";
}
