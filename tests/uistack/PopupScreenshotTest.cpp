// The processing message and the placeholder rewarded video at phone, tall-phone and tablet shapes:
// each stays whole on screen. Set RIDGE_UI_SHOTS to a folder to also get the pictures.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <engine/render/Display.h>
#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "app/MainSceneManager.h"
#include "ui/UiStyle.h"

using namespace stacktest;

namespace {
// The tag ends up in test names and picture names, so it must be unique and hold only letters,
// digits or underscores.
struct Shape {
    int w, h;
    const char* tag;
};

glm::ivec4 Pixel(const std::vector<std::uint8_t>& rgba, int w, int h, int x, int y) {
    const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Corner 0 is the bottom left and corner 2 the top right; half a pixel is allowed for rounding. A
// missing object ends only this helper, and the test that called it goes on.
void ExpectOnScreen(const eng::Object* o, const Shape& s) {
    ASSERT_NE(o, nullptr);
    glm::vec2 c[4];
    o->GetComponent<eng::RectTransform>()->GetScreenCorners(c);
    EXPECT_GE(c[0].x, -0.5f) << o->name() << " at " << s.tag;
    EXPECT_GE(c[0].y, -0.5f) << o->name() << " at " << s.tag;
    EXPECT_LE(c[2].x, s.w + 0.5f) << o->name() << " at " << s.tag;
    EXPECT_LE(c[2].y, s.h + 0.5f) << o->name() << " at " << s.tag;
}

class PopupShots : public StackTest, public ::testing::WithParamInterface<Shape> {
protected:
    // Does nothing when the variable is unset or empty. With it set, a picture is named like
    // processing_16x9.png; the folder is not created here.
    void Save(eng::Display* display, const std::string& what) {
        const char* dirEnv = std::getenv("RIDGE_UI_SHOTS");
        if (!dirEnv || !*dirEnv) return;
        const std::string path = eng::Cat(dirEnv, "/", what, "_", GetParam().tag, ".png");
        EXPECT_TRUE(display->SaveScreenshot(path)) << path;
    }
};
}  // namespace

TEST_P(PopupShots, ProcessingMessageAndPlaceholderVideoFitTheScreen) {
    const Shape s = GetParam();
    eng::Display* display = eng::Display::Create(*engine, {eng::DisplayMode::Headless, s.w, s.h, "ui"});
    ASSERT_NE(display, nullptr);
    MainSceneUIManager* ui = UiFactory::BuildMainSceneUI();
    eng::Object* o = eng::Object::Create("MainSceneManager");
    // Kept inactive until the UI manager is set, so that the component does not wake without it.
    o->SetActive(false);
    auto* manager = o->AddComponent<MainSceneManager>();
    manager->SetUIManager(ui);
    o->SetActive(true);
    // 70 frames are 1.17 s, enough for the availability poll that runs once a second.
    Frames(70);
    ASSERT_TRUE(ApplicationManager::canWatchRewardedVideo());

    ui->OpenProcessingPopup("Loading ad");
    Frames(30);
    ASSERT_TRUE(ui->processingPopupShown());
    ExpectOnScreen(eng::Object::Find("Box"), s);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(display->ReadPixels(px));
    // The box centre shows the panel colour, the corner the dimmed backdrop.
    const glm::ivec4 box = Pixel(px, s.w, s.h, s.w / 2, s.h / 2 + s.h / 20);
    const eng::Color panel = UiStyle::Get().panel;
    // Colours run from 0 to 1 and pixels from 0 to 255, hence the factor. Only blue is compared.
    EXPECT_NEAR(box.b, panel.b * 255.f, 12.f) << s.tag;
    Save(display, "processing");
    ui->CloseProcessingPopup();

    // Long enough that the video is still playing after the 60 frames, one second, that run before
    // the checks.
    MDMediation::standInVideoSeconds = 5.f;
    ASSERT_TRUE(manager->ShowRewardedVideo([](RewardedVideoEvent) {}, "RV_Shot"));
    Frames(60);
    ASSERT_TRUE(MDMediation::IsShowingVideo());
    ExpectOnScreen(eng::Object::Find("StandInVideoCloseBtn"), s);
    ExpectOnScreen(eng::Object::Find("Title"), s);
    ExpectOnScreen(eng::Object::Find("ProgressBack"), s);
    Save(display, "video");
    MDMediation::CloseVideo();
    Frames(2);
    EXPECT_FALSE(MDMediation::IsShowingVideo());
}

// The name function turns the tag into a suffix such as Ratio16x9.
INSTANTIATE_TEST_SUITE_P(Shapes, PopupShots,
                         ::testing::Values(Shape{960, 540, "16x9"}, Shape{1040, 480, "19x9"}, Shape{960, 720, "4x3"}),
                         [](const auto& info) { return std::string("Ratio") + info.param.tag; });
