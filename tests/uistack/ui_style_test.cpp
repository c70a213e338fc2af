// The shared look read from data/ui/style.json: the shipped file matches the built-in style, a bad
// field is reported by name and keeps its default, and an override reaches the built widgets.
#include <fstream>
#include <string>

#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "ui/UiStyle.h"

using namespace stacktest;

namespace {

void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a test loads it.
    std::ofstream(path, std::ios::binary) << text;
}

void ExpectColorNear(eng::Color a, eng::Color b, const std::string& what) {
    // Allows one step of an 8-bit channel, about 0.004. Colours in the file are hex with 256
    // levels per channel, and a built-in float may fall between two of them.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1.f / 255.f) << what << " channel " << i;
}

// Keeps just the log lines that mention UiStyle, so messages from other code cannot disturb a
// check. An empty result means that the loader reported nothing.
std::string StyleLines(const ridge::test::LogCapture& log) {
    std::string out;
    for (const std::string& l : log.lines())
        if (l.find("UiStyle") != std::string::npos) out += l + "\n";
    return out;
}

}  // namespace

TEST(UiStyleFile, ShippedFileLoadsCleanAndMatchesTheBuiltInLook) {
    // The capture has to exist before the load, or the loader's messages would be missed.
    ridge::test::LogCapture log;
    const UiStyle s = UiStyle::Load(std::string(RIDGE_SOURCE_DATA_DIR) + "/ui/style.json");
    EXPECT_EQ(StyleLines(log), "");
    // A default-constructed style is the built-in look, so the values are not repeated in this
    // test. A change to a default must be made in the shipped file as well, or the comparison
    // below fails.
    const UiStyle d;
    ExpectColorNear(s.panel, d.panel, "panel");
    ExpectColorNear(s.text, d.text, "text");
    ExpectColorNear(s.gold, d.gold, "gold");
    ExpectColorNear(s.coin, d.coin, "coin");
    ExpectColorNear(s.coinMark, d.coinMark, "coinMark");
    ExpectColorNear(s.player, d.player, "player");
    ExpectColorNear(s.rival, d.rival, "rival");
    ExpectColorNear(s.success, d.success, "success");
    ExpectColorNear(s.danger, d.danger, "danger");
    ExpectColorNear(s.modalDim, d.modalDim, "modalDim");
    ExpectColorNear(s.resultDim, d.resultDim, "resultDim");
    ExpectColorNear(s.pressVeil, d.pressVeil, "pressVeil");
    ExpectColorNear(s.hudBack, d.hudBack, "hudBack");
    ExpectColorNear(s.hudBarBack, d.hudBarBack, "hudBarBack");
    ExpectColorNear(s.hintBack, d.hintBack, "hintBack");
    ExpectColorNear(s.counterBack, d.counterBack, "counterBack");
    // Sizes are plain numbers in the file and lose nothing to hex rounding, so they are held to
    // float equality.
    EXPECT_FLOAT_EQ(s.panelRadius, d.panelRadius);
    EXPECT_FLOAT_EQ(s.popupRadius, d.popupRadius);
    EXPECT_FLOAT_EQ(s.buttonRadiusRatio, d.buttonRadiusRatio);
    EXPECT_FLOAT_EQ(s.panelPadding, d.panelPadding);
    EXPECT_FLOAT_EQ(s.buttonHeight, d.buttonHeight);
    EXPECT_FLOAT_EQ(s.pressScale, d.pressScale);
    EXPECT_FLOAT_EQ(s.titleFont, d.titleFont);
    EXPECT_FLOAT_EQ(s.bodyFont, d.bodyFont);
    EXPECT_FLOAT_EQ(s.buttonFont, d.buttonFont);
    EXPECT_FLOAT_EQ(s.hudFont, d.hudFont);
    EXPECT_FLOAT_EQ(s.hudTitleFont, d.hudTitleFont);
    EXPECT_FLOAT_EQ(s.hintFont, d.hintFont);
    EXPECT_FLOAT_EQ(s.promptFont, d.promptFont);
}

struct BadField {
    const char* json;   // the style file
    const char* field;  // what the log line must name
};

// Each case pairs one bad field with a good fonts.body of 33, which shows that an error stays
// local and does not discard the rest of the file.
class UiStyleBadField : public ::testing::TestWithParam<BadField> {};

TEST_P(UiStyleBadField, KeepsTheDefaultAndNamesTheField) {
    const BadField c = GetParam();
    ridge::test::TempDir dir;
    const std::string path = dir.File("style.json");
    Write(path, c.json);
    ridge::test::LogCapture log;
    const UiStyle s = UiStyle::Load(path);
    const UiStyle d;
    const std::string lines = StyleLines(log);
    EXPECT_NE(lines.find(c.field), std::string::npos) << lines;
    // The path must be in the log too, so that the message says which file to mend.
    EXPECT_NE(lines.find(path), std::string::npos) << lines;
    // The bad field kept its default, the good one next to it was applied.
    ExpectColorNear(s.panel, d.panel, "panel");
    // Panel, title and press scale are compared in every case, though one of them is bad at a
    // time; the other two are absent from the file and keep their defaults for that reason.
    EXPECT_FLOAT_EQ(s.titleFont, d.titleFont);
    EXPECT_FLOAT_EQ(s.pressScale, d.pressScale);
    EXPECT_FLOAT_EQ(s.bodyFont, 33.f);
}

// The colours cover a word, five digits instead of six, letters outside hex and a plain number;
// the sizes cover text, a negative, a value out of range and null, which counts as bad and not as
// absent. In the last case the whole colors group is a string, and the report still names
// colors.panel.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiStyleBadField,
    ::testing::Values(BadField{R"({"colors":{"panel":"blue"},"fonts":{"body":33}})", "colors.panel"},
                      BadField{R"({"colors":{"panel":"#12345"},"fonts":{"body":33}})", "colors.panel"},
                      BadField{R"({"colors":{"panel":"#GG0000"},"fonts":{"body":33}})", "colors.panel"},
                      BadField{R"({"colors":{"panel":42},"fonts":{"body":33}})", "colors.panel"},
                      BadField{R"({"fonts":{"body":33,"title":"big"}})", "fonts.title"},
                      BadField{R"({"fonts":{"body":33,"title":-4}})", "fonts.title"},
                      BadField{R"({"fonts":{"body":33},"sizes":{"pressScale":3}})", "sizes.pressScale"},
                      BadField{R"({"fonts":{"body":33},"sizes":{"pressScale":null}})", "sizes.pressScale"},
                      BadField{R"({"fonts":{"body":33},"colors":"#000000"})", "colors.panel"}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, c.field); });

TEST(UiStyleFile, UnreadableOrMalformedFileGivesTheBuiltInStyle) {
    ridge::test::TempDir dir;
    const std::string broken = dir.File("broken.json");
    // Both closing braces are missing. The panel colour before the break is well formed, yet it
    // must not be applied: a file that does not parse counts as a whole.
    Write(broken, R"({"colors": {"panel": "#FF0000")");
    for (const std::string& path : {broken, dir.File("absent.json")}) {
        // A new capture for each path, so a message about the first file cannot satisfy the check
        // for the second.
        ridge::test::LogCapture log;
        const UiStyle s = UiStyle::Load(path);
        EXPECT_NE(StyleLines(log).find(path), std::string::npos) << path;
        ExpectColorNear(s.panel, UiStyle{}.panel, path);
    }
}

namespace {
class UiStyleOverride : public StackTest {
protected:
    void TearDown() override {
        // The style is shared by the whole process and the test's temporary folder is already
        // gone, so the path is put back before the reload. Being in TearDown, this also happens
        // after a failed assertion.
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        UiStyle::Reload();  // later tests see the shipped look
        StackTest::TearDown();
    }
};
}  // namespace

TEST_F(UiStyleOverride, ColoursFromTheFileReachAFactoryButton) {
    ridge::test::TempDir assets;
    // Opening a file for writing does not create its folder, so the folder is made first.
    eng::Files::MakeDirs(assets.File("ui"));
    Write(assets.File("ui/style.json"),
          R"({"colors":{"text":"#102030","pressVeil":"#FF000080"},"sizes":{"buttonRadiusRatio":0.5},"fonts":{"button":20}})");
    eng::Files::SetAssetsPath(assets.path());
    // Comes after the path switch and before the button is built, so the factory works with the
    // new values.
    UiStyle::Reload();

    eng::Object* canvas = UiFactory::MakeCanvas("Canvas", 0);
    PushButton* b = UiFactory::MakeButton("StyledBtn", canvas, {0.5f, 0.5f}, {400, 200}, {}, "GO", eng::Colors::Blue);
    ASSERT_EQ(b->m_texts.size(), 1u);
    ExpectColorNear(b->m_texts[0]->color, eng::ColorFromHex("#102030"), "label");
    EXPECT_FLOAT_EQ(b->m_texts[0]->fontSize, 20.f);
    ASSERT_NE(b->m_blackVeil, nullptr);
    // The last two hex digits are alpha: 80 is 128 of 255, about half. The comparison covers all
    // four channels, so a loader that dropped alpha would fail here.
    ExpectColorNear(b->m_blackVeil->GetComponent<eng::Image>()->color, eng::ColorFromHex("#FF000080"), "veil");
    // The background takes the colour passed to the factory, not one from the style, and must come
    // through unchanged.
    ExpectColorNear(b->m_animationTransform->object().GetComponent<eng::Image>()->color, eng::Colors::Blue, "background");
}
