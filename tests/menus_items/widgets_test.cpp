// The small menu widgets: the repeating mover, the three-toggle gate, page dots, the vibration switch.
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "MenusFixture.h"
#include "core/GameDatas.h"
#include "core/sound/Vibration.h"
#include "ui/MenuWidgets.h"

using namespace menus_test;

namespace {

// Builds each widget by hand below the menu's own object, so it gets the same frames and layout as
// the real ones.
class Widgets : public MenusTest {
protected:
    eng::Object* Rect(const char* name) {
        return UiFactory::MakeRect(name, &ui->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {100.f, 100.f});
    }
};

TEST_F(Widgets, AutoMoveRepeatsAfterItsDelayAndPauses) {
    eng::Object* o = Rect("Mover");
    // Hidden while the component is added and filled in, so the mover first starts at
    // SetActive(true) below, with these values and not its defaults.
    o->SetActive(false);
    auto* mover = o->AddComponent<AutoMoveGameObject>();
    mover->m_target = o->GetComponent<eng::RectTransform>();
    mover->m_localPoses[0] = {0.f, 0.f};
    mover->m_localPoses[1] = {100.f, 0.f};
    mover->m_duration = 0.5f;
    mover->m_delay = 1.f;
    mover->m_pause = 0.25f;
    o->SetActive(true);
    Seconds(0.9f);
    EXPECT_EQ(mover->m_target->anchoredPosition.x, 0.f) << "waits its delay";
    // At 1.3 s the mover is 0.3 s into its 0.5 s move, which began at 1 s.
    Seconds(0.4f);
    EXPECT_GT(mover->m_target->anchoredPosition.x, 10.f);
    // At 1.6 s the first move, which ended at 1.5 s, is counted, and the pause lasts until 1.75 s.
    Seconds(0.3f);
    EXPECT_EQ(mover->cycles(), 1);
    EXPECT_EQ(mover->m_target->anchoredPosition.x, 0.f) << "back at the start for the pause";
    // At 2.35 s the second move, from 1.75 to 2.25 s, is done. If the full delay of 1 s were
    // waited again, that move would not start before 2.5 s and the count would still be 1.
    Seconds(0.75f);
    EXPECT_EQ(mover->cycles(), 2) << "the later moves wait only the pause";
    o->SetActive(false);
    const float x = mover->m_target->anchoredPosition.x;
    // Twenty frames are a third of a second, longer than what is left of the pause, so a mover
    // still running would have left its place.
    Frames(20);
    EXPECT_EQ(mover->m_target->anchoredPosition.x, x) << "hidden, it stops";
}

TEST_F(Widgets, ToggleCheckOpensTheButtonAtThreeToggles) {
    PushButton* b = UiFactory::MakeButton("Go", &ui->object(), {0.5f, 0.5f}, {100.f, 100.f}, {0.f, 0.f}, "GO", eng::Colors::White);
    eng::Object* overlay = Rect("Overlay");
    auto* gate = b->object().AddComponent<ToggleCheck>();
    gate->overlay = overlay;
    // The gate closes the button and shows the overlay on its own in its first frame, before any
    // toggle is touched.
    Frames(1);
    EXPECT_FALSE(b->isInteractable());
    EXPECT_TRUE(overlay->activeSelf());
    struct Step {
        bool on;
        bool open;
    };
    // The gate counts calls rather than knowing the toggles. The count runs 1, 2, 3, 2, 3, so the
    // button opens at the third, closes again when one goes off and reopens. The overlay is the
    // exact opposite of the button.
    for (Step s : {Step{true, false}, Step{true, false}, Step{true, true}, Step{false, false}, Step{true, true}}) {
        gate->OnSwitch(s.on);
        EXPECT_EQ(b->isInteractable(), s.open) << gate->toggledOn();
        EXPECT_EQ(overlay->activeSelf(), !s.open) << gate->toggledOn();
    }
}

TEST_F(Widgets, PageDotsGrowToTheCountAndMarkTheCurrentPage) {
    eng::Object* o = Rect("Dots");
    auto* dots = o->AddComponent<PagePointManager>();
    dots->SetPageCount(4);
    ASSERT_EQ(dots->m_points.size(), 4u);
    dots->SetPageIndex(2);
    // Time for the scale animation to end, so the dots can be compared with their final sizes 1
    // and 0.
    Seconds(0.6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(dots->m_points[static_cast<std::size_t>(i)]->m_inner->transform().localScale().x,
                        i == 2 ? 1.f : 0.f)
            << i;
    dots->SetPageCount(2);
    EXPECT_EQ(dots->m_points.size(), 4u) << "dots are kept, the extra ones hidden";
    EXPECT_FALSE(dots->m_points[2]->object().activeSelf());
    // Dot 2 was the marked one and is now hidden. No frame runs before the check, so its scale has
    // to be set directly; otherwise it could come back large when the page count grows.
    dots->SetPageIndex(0);
    EXPECT_FLOAT_EQ(dots->m_points[2]->m_inner->transform().localScale().x, 0.f)
        << "a hidden dot jumps to its end scale";
}

TEST_F(Widgets, VibrateButtonFlipsTheSavedSwitchAndTheHaptics) {
    datas().SetVibrationActive(true);
    Vibration::SetHapticsActive(true);
    PushButton* b = UiFactory::MakeButton("Vib", &ui->object(), {0.5f, 0.5f}, {100.f, 100.f}, {0.f, 0.f}, "", eng::Colors::White);
    auto* v = b->object().AddComponent<VibrateButton>();
    v->m_pushButton = b;
    // Despite its name, m_image takes a text: the button's first label, where the two states are
    // shown.
    v->m_image = b->m_texts.front();
    Frames(1);
    EXPECT_EQ(v->m_image->text, v->m_vibration);
    b->InvokeOnClick();
    EXPECT_FALSE(datas().isVibrationActive());
    EXPECT_FALSE(Vibration::activeState());
    EXPECT_EQ(v->m_image->text, v->m_noVibration);
    // Taken after switching off, so the count covers only what switching on again plays.
    const auto played = Vibration::backend().playedCount();
    b->InvokeOnClick();
    EXPECT_TRUE(datas().isVibrationActive());
    EXPECT_EQ(Vibration::backend().playedCount(), played + 1) << "turning it on is felt";
}

}  // namespace
