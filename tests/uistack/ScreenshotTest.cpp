// Renders a sample panel with a popup and the money counter at phone and tablet shapes, writes the
// pictures to /tmp and checks that the reference area stays on screen.
#include <cstdint>
#include <vector>

#include <engine/render/Display.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Layout.h>
#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "ui/CurrencyCounter.h"
#include "ui/TopCanvases.h"

using namespace stacktest;

namespace uistack_shot {
// Panels and popups are opened by type, so the sample needs a type of its own for each. The base
// classes supply all the behaviour.
class SamplePanel : public AUIPanel {};
class SamplePopup : public AClosablePopup {};
}  // namespace uistack_shot

namespace {
// The file is a full path and cannot serve in a test name, so the names are made from the size
// instead.
struct Shape {
    int w, h;
    const char* file;
};

glm::ivec4 Pixel(const std::vector<std::uint8_t>& rgba, int w, int h, int x, int y) {
    const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

class Screenshots : public StackTest, public ::testing::WithParamInterface<Shape> {};
}  // namespace

TEST_P(Screenshots, SamplePanelWithPopup) {
    const Shape s = GetParam();
    eng::Display* display = eng::Display::Create(*engine, {eng::DisplayMode::Headless, s.w, s.h, "ui"});
    ASSERT_NE(display, nullptr);
    using namespace UiFactory;
    MainSceneUIManager* ui = BuildMainSceneUI();
    MoneyTopCanvas* money = ui->GetTopCanvas<MoneyTopCanvas>();
    eng::Object* canvas = &ui->object();

    eng::Object* panelObj = MakeStretched("SamplePanel", canvas);
    AddImage(panelObj, eng::ColorFromHex("#7EC8E3"));
    eng::Object* title = MakeRect("Title", panelObj, {0.5f, 1.f}, {0.5f, 1.f}, {1200, 160}, {0, -160});
    AddText(title, "GARAGE", 120.f, eng::Colors::White, true);
    eng::Object* row = MakeRect("Buttons", panelObj, {0.5f, 0.f}, {0.5f, 0.f}, {1500, 180}, {0, 180});
    // The layout group places the buttons, which is why they are made with an empty position. They
    // need 420 + 420 + 150 + 2 * 40 = 1070 of the row's 1500 units.
    auto* h = row->AddComponent<eng::HorizontalLayoutGroup>();
    h->spacing = 40;
    h->childAlignment = eng::TextAlignment::MiddleCenter;
    MakeButton("PlayBtn", row, {0.5f, 0.5f}, {420, 150}, {}, eng::Cat(eng::Icons::Play, " PLAY"), eng::ColorFromHex("#3FAE49"));
    MakeButton("ShopBtn", row, {0.5f, 0.5f}, {420, 150}, {}, "SHOP", eng::ColorFromHex("#3C8DDE"));
    MakeButton("SettingsBtn", row, {0.5f, 0.5f}, {150, 150}, {}, eng::Icons::Gear, eng::ColorFromHex("#6B7785"));
    auto* panel = panelObj->AddComponent<uistack_shot::SamplePanel>();

    // Made after the panel under the same canvas, so it is drawn on top of it.
    eng::Object* popupObj = MakeStretched("SamplePopup", canvas);
    popupObj->SetActive(false);  // fields are set before the popup wakes (its creation step wires them)
    AddImage(popupObj, {0.f, 0.f, 0.f, 0.55f});
    eng::Object* box = MakeRect("Box", popupObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 560});
    AddImage(box, eng::ColorFromHex("#F2F4F7"), 48.f);
    // Anchored to the whole box, so the size is a difference: 900 x 560 less 80 and 200 leaves 820
    // x 360, raised by 60 to clear the button below.
    eng::Object* msg = MakeRect("Message", box, {0, 0}, {1, 1}, {-80, -200}, {0, 60});
    AddText(msg, "Unlocked a new car!", 64.f, eng::ColorFromHex("#1B2A3A"), true);
    PushButton* ok = MakeButton("OkBtn", box, {0.5f, 0.f}, {360, 130}, {0, 120}, "OK", eng::ColorFromHex("#F2B33D"));
    PushButton* close = MakeButton("CloseBtn", box, {1.f, 1.f}, {110, 110}, {-30, -30}, eng::Icons::Close, eng::ColorFromHex("#D9534F"));
    auto* popup = popupObj->AddComponent<uistack_shot::SamplePopup>();
    popup->m_closeButton = close;
    (void)ok;
    // Both must be registered before they are opened, since opening names only the type.
    ui->RegisterPanel(panel);
    ui->RegisterPopup(popup);
    ui->OpenPanel<uistack_shot::SamplePanel>();
    ui->OpenPopup<uistack_shot::SamplePopup>();
    ApplicationManager::AddSoftCurrency(12345);
    ui->ShowTopCanvas<MoneyTopCanvas>();
    // Over three seconds, so that the opening, the sliding counter and its count have settled
    // before the picture is taken.
    Frames(200);
    ASSERT_TRUE(display->SaveScreenshot(s.file));
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(display->ReadPixels(px));
    // The popup's light box sits at the screen centre, dimmed panel around it.
    const glm::ivec4 centre = Pixel(px, s.w, s.h, s.w / 2, s.h / 2 + s.h / 8);
    EXPECT_GT(centre.r, 200) << s.file;
    const glm::ivec4 corner = Pixel(px, s.w, s.h, 4, 4);
    // The backdrop covers 55 percent, so the panel's blue of 227 falls to about 102. Without the
    // popup it would stay far above the limit.
    EXPECT_LT(corner.b, 140) << "the panel is dimmed behind the popup";
    // The whole reference area fits: the counter, anchored top right, is inside the screen.
    glm::vec2 c[4];
    // Corner 2 is the top right, the one that would leave the screen first for a counter anchored
    // there.
    money->m_softCounter->m_rectTransformParent->GetScreenCorners(c);
    EXPECT_LE(c[2].x, s.w + 0.5f);
    EXPECT_LE(c[2].y, s.h + 0.5f);
    EXPECT_GE(c[0].y, 0.f);
    const eng::Canvas* cv = canvas->GetComponent<eng::Canvas>();
    // The canvas grows along one axis when the shape differs from the reference: 1120 x 480 has a
    // scale of 480 / 1080, which gives 2520 x 1080 units, and 800 x 600 gives 1920 x 1440. Neither
    // side may drop below the reference.
    EXPECT_GE(cv->size().x, 1920.f - 0.5f);
    EXPECT_GE(cv->size().y, 1080.f - 0.5f);

    // Closing the popup by its button returns to the panel.
    Tap(&close->object());
    EXPECT_EQ(ui->activePopup(), nullptr);
    EXPECT_FALSE(popupObj->activeSelf());
}

// One shape matches the reference, one is wider and one is taller, so the canvas is tried with
// spare room on either axis.
INSTANTIATE_TEST_SUITE_P(Shapes, Screenshots,
                         ::testing::Values(Shape{960, 540, "/tmp/ui_sample_16x9.png"}, Shape{1120, 480, "/tmp/ui_sample_21x9.png"},
                                           Shape{800, 600, "/tmp/ui_sample_4x3.png"}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });
