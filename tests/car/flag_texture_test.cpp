// Flag pictures: a look still shown somewhere is shared rather than painted again, any difference in
// the look gets its own picture, and a run without graphics paints none for the car's cloth.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/render/Display.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/Texture.h>

#include "race/car/CarMeshes.h"
#include "race/car/CarParts.h"

namespace {

// Fields not set here keep their defaults, so two calls with equal arguments describe the same
// look even though the objects are separate.
FlagModelDatas Look(FlagPattern pattern, std::vector<glm::vec4> colors, float aspect = 1.5f) {
    FlagModelDatas f;
    f.pattern = pattern;
    f.colors = std::move(colors);
    f.aspect = aspect;
    return f;
}

const glm::vec4 kRed{0.8f, 0.1f, 0.1f, 1.f}, kWhite{1.f, 1.f, 1.f, 1.f}, kBlue{0.1f, 0.2f, 0.7f, 1.f};

TEST(FlagTexture, SameLookIsSharedWhileShownAndPaintedTheSameAfterwards) {
    const FlagModelDatas star = Look(FlagPattern::Star, {kBlue, kWhite});
    auto first = car_meshes::BuildFlagTexture(star);
    ASSERT_TRUE(first);
    // Compares pointers, not pictures. The second handle is a temporary that dies with this
    // statement, which leaves `first` as the test's one owner for the release check below.
    EXPECT_EQ(car_meshes::BuildFlagTexture(Look(FlagPattern::Star, {kBlue, kWhite})), first);
    // A copy of the bytes is needed, because the texture they belong to is about to be destroyed.
    const std::vector<std::uint8_t> pixels = first->pixels();
    // The weak pointer watches the texture without owning it. It expires on reset as long as the
    // sharing table holds no strong reference.
    std::weak_ptr<eng::Texture> gone = first;
    first.reset();
    ASSERT_TRUE(gone.expired()) << "the shared pictures must not keep a released one alive";
    auto again = car_meshes::BuildFlagTexture(star);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels(), pixels);
}

// Each case changes one thing against the red and white cross, so a failure points at the property
// that was left out when looks are compared.
TEST(FlagTexture, EveryDifferenceInTheLookGetsItsOwnPicture) {
    const FlagModelDatas base = Look(FlagPattern::Cross, {kRed, kWhite});
    struct Case {
        const char* what;
        FlagModelDatas look;
    };
    const Case cases[] = {
        {"another field colour", Look(FlagPattern::Cross, {kBlue, kWhite})},
        {"another emblem colour", Look(FlagPattern::Cross, {kRed, kBlue})},
        {"another pattern", Look(FlagPattern::NordicCross, {kRed, kWhite})},
        {"another shape", Look(FlagPattern::Cross, {kRed, kWhite}, 2.f)},
        {"a third colour", Look(FlagPattern::Cross, {kRed, kWhite, kBlue})},
    };
    // Kept alive through the loop, since a look is shared while it is shown; a released base could
    // not be handed out by mistake.
    auto shown = car_meshes::BuildFlagTexture(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = car_meshes::BuildFlagTexture(c.look);
        ASSERT_TRUE(other);
        EXPECT_NE(other, shown);
        // A separate texture is not enough: if the pixels matched, the changed property would have
        // been noticed but not painted.
        EXPECT_NE(other->pixels(), shown->pixels());
    }
}

TEST(FlagTexture, TheCarClothHasAPictureOnlyWhenSomethingDraws) {
    for (const bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "no display given: pictures as before" : "no rendering");
        // A new engine per pass keeps the display made in the second pass apart from the first,
        // which has none.
        eng::Engine engine;
        if (!graphics) ASSERT_TRUE(eng::Display::Create(engine, {eng::DisplayMode::None, 320, 200, "flag"}));
        auto* flag = eng::Object::Create("Flag")->AddComponent<Flag>();
        flag->Build(Look(FlagPattern::Disc, {kWhite, kRed}));
        ASSERT_NE(flag->m_clothRenderer, nullptr);
        // The cloth renderer and its material are there in both cases; without rendering just the
        // texture stays null.
        EXPECT_EQ(static_cast<bool>(flag->m_clothRenderer->material()->texture), graphics);
    }
}

}  // namespace
