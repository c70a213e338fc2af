// The track viewer: option checks, and a headless render that frames the track under its sky.
#include <cstdlib>

#include <engine/Scene.h>
#include <engine/render/Camera.h>
#include <engine/render/Display.h>

#include "TerrainFixture.h"
#include "support/TestSupport.h"
#include "track/TrackView.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackBuilder.h"

namespace terrain_test {
namespace {

// One set of options that must be refused. `name` becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores; `message` is a fragment to find in the error
// text, not the whole text.
struct BadOptions {
    const char* name;
    const char* level;
    float from, to;
    const char* message;
};

// Serves both TEST_P and TEST_F. A TEST_F on this fixture has no parameter, so it must not call
// GetParam().
class TrackViewOptionsTest : public TerrainTest, public ::testing::WithParamInterface<BadOptions> {};

TEST_P(TrackViewOptionsTest, AreRefusedBeforeRegistering) {
    const BadOptions c = GetParam();
    // Emptied first, so that the last check speaks of this call and not of a scene registered by
    // an earlier test.
    eng::Scenes::ClearRegistry();
    std::string err;
    EXPECT_EQ(RegisterTrackViewScene({c.level, c.from, c.to, kData}, &err), -1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(eng::Scenes::IsRegistered(kTrackViewSceneIndex));
}

// Reversed keeps both ends within 0 to 1 but puts 0.6 before 0.2; Outside is in order but ends at
// 1.5. Missing has a good range, so its refusal must come from the level, and the error must name
// it.
INSTANTIATE_TEST_SUITE_P(Cases, TrackViewOptionsTest,
                         ::testing::Values(BadOptions{"NoLevel", "", 0.f, 1.f, "no level"},
                                           BadOptions{"Reversed", "levels/short/level_01.json", 0.6f, 0.2f, "track range"},
                                           BadOptions{"Outside", "levels/short/level_01.json", 0.f, 1.5f, "track range"},
                                           BadOptions{"Missing", "levels/short/level_99.json", 0.f, 1.f, "level_99"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackViewOptionsTest, RegistersSceneThreeForALevelAndForASeed) {
    eng::Scenes::ClearRegistry();
    std::string err;
    EXPECT_EQ(RegisterTrackViewScene({"levels/short/level_01.json", 0.f, 0.3f, kData}, &err), 3) << err;
    EXPECT_TRUE(eng::Scenes::IsRegistered(3));
    // Registers over the earlier scene without emptying the registry; this must give the same
    // index, and the load below then builds the seeded track.
    EXPECT_EQ(RegisterTrackViewScene({"random:17", 0.f, 1.f, kData}, &err), 3) << err;
    // Loading the scene builds the generated track and a camera over it.
    eng::Scenes::Load(3);
    Frames(2);
    auto* spawner = eng::Object::FindObjectOfType<EnviroSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_GT(spawner->generatedPieceCount(), 1);
    auto* cam = eng::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_GT(cam->transform().position().x, spawner->m_xOffset);
    EXPECT_LT(cam->transform().position().z, -10.f);
    eng::Scenes::ClearRegistry();
}

// Renders a stretch headless; RIDGE_TRACK_SHOTS=<folder> also writes the pictures there.
class TrackViewRender : public TerrainTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TrackViewRender, FramesTheGroundUnderTheSky) {
    eng::Display* display = eng::Display::Create(engine, {eng::DisplayMode::Headless, 480, 270});
    // The display comes before the track, so a machine without one leaves the test here with
    // nothing built.
    if (!display) GTEST_SKIP() << "no headless display on this machine";
    BuiltTrack track;
    std::string err;
    ASSERT_TRUE(BuildTrackView({GetParam(), 0.25f, 0.45f, kData}, nullptr, &track, &err)) << err;
    Frames(2);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(display->ReadPixels(px));
    const int w = display->width(), h = display->height();
    const Enviro& env = ShippedAssets().GetEnviro(track.enviro);
    auto at = [&](int x, int y) {
        // Four bytes per pixel, row after row: in a 480 wide picture (240, 1) starts at byte (1 *
        // 480 + 240) * 4 = 2880.
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
        return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.f;
    };
    // Top row: the sky's upper colour; some pixels of the lower half close to the ground's top or faces.
    const glm::vec3 sky = at(w / 2, 1);
    EXPECT_LT(glm::length(sky - glm::vec3(env.backgroundGO.skyTop)), 0.35f);
    // Every third pixel of every third row from 135 down gives 45 * 160 = 7200 samples, so the 200
    // asked for below is under 3% of them.
    int groundish = 0;
    for (int y = h / 2; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const glm::vec3 c = at(x, y);
            // The break counts a pixel once even when it lies close to several of the five
            // materials.
            for (int m = 0; m < 5; ++m)
                if (glm::length(c - glm::vec3(env.listMaterials[static_cast<std::size_t>(m)].color)) < 0.2f) { ++groundish; break; }
        }
    EXPECT_GT(groundish, 200) << "the ground should fill part of the lower half";
    if (const char* dir = std::getenv("RIDGE_TRACK_SHOTS")) {
        std::string name = GetParam();
        // Slashes, dots and colons would break the file name: "random:5" becomes "random_5". The
        // cast keeps isalnum defined for negative char values.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        display->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, TrackViewRender,
                         ::testing::Values("levels/short/level_01.json", "levels/short/level_04.json", "random:5"),
                         [](const auto& info) {
                             // GoogleTest accepts no slashes, dots or colons in a test name, so
                             // the level path gets the same replacement as the screenshot's name.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace terrain_test

namespace terrain_test {
namespace {

TEST(TrackViewShot, AHeadlessShotWithoutAFrameCountEndsAtTheFirstDrawnFrame) {
    // The README's example: no --frames. Before, the run went on until it was killed.
    ridge::test::TempDir dir;
    const std::string shot = dir.path() + "/track.png";
    std::string out;
    // The 120 second timeout is there because a run that failed to stop by itself would otherwise
    // hold up the whole test program.
    ASSERT_EQ(ridge::test::RunGame({"--track-view", "levels/short/level_01.json", "--track-range", "0.2:0.4", "--headless",
                                    "--size", "320x180", "--screenshot", shot, "--data-dir", dir.path()},
                                   &out, {"LP_NUM_THREADS=2", "timeout 120"}),
              0)
        << out;
    EXPECT_NE(out.find("Quit after 2 frames"), std::string::npos) << out;
    EXPECT_TRUE(eng::Files::Exists(shot)) << out;
}

}  // namespace
}  // namespace terrain_test
