// The damped position mover of the options bar, the counting label and the black veil.
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "ui/BlackScreen.h"
#include "ui/RectTransformPositionsLerp.h"
#include "ui/TopCanvases.h"
#include "ui/UICurrencyUpdater.h"

using namespace stacktest;

TEST_F(StackTest, OptionsBarGlidesToItsPositionsAndSnapsWhenDisabled) {
    MainSceneUIManager* ui = UiFactory::BuildMainSceneUI();
    auto* options = ui->GetTopCanvas<OptionsTopCanvas>();
    RectTransformPositionsLerp* lerp = options->m_posLerp;
    lerp->SetPos(0, true);
    EXPECT_EQ(lerp->m_rect->anchoredPosition, lerp->m_poses[0]);
    ui->ShowTopCanvas<OptionsTopCanvas>();
    EXPECT_TRUE(lerp->isInLerp());
    Frames(20);
    const float y = lerp->m_rect->anchoredPosition.y;
    EXPECT_LT(y, lerp->m_poses[0].y);
    EXPECT_GT(y, lerp->m_poses[1].y) << "damped: not there yet after a third of a second";
    // A new index during the move is followed by the same move.
    lerp->SetPos(0, false);
    Frames(600);
    EXPECT_FALSE(lerp->isInLerp());
    EXPECT_EQ(lerp->m_rect->anchoredPosition, lerp->m_poses[0]);
    // Disabled mid-move: it lands on the target at once.
    lerp->SetPos(1, false);
    Frames(5);
    lerp->SetEnabled(false);
    EXPECT_EQ(lerp->m_rect->anchoredPosition, lerp->m_poses[1]);
    lerp->SetEnabled(true);
    lerp->SetPos(7, false);  // no such position: logged, nothing moves
    EXPECT_TRUE(log.Contains("no position 7"));
}

TEST_F(StackTest, CountingLabelCountsToTheNewValueAndSaysWhenDone) {
    eng::Object* canvas = UiFactory::MakeCanvas("Canvas", 0);
    eng::Object* o = UiFactory::MakeRect("Amount", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100});
    eng::Text* label = UiFactory::AddText(o, "", 50.f, eng::Colors::White);
    auto* updater = o->AddComponent<UICurrencyUpdater>();
    int ends = 0;
    updater->onAnimationEndEvent.Add([&] { ++ends; });
    updater->UpdateValue(0, 2000, true);
    updater->TriggerUpdate(0.5f);
    EXPECT_TRUE(updater->counting());
    Frames(15);
    const int mid = updater->currentDisplayed;
    EXPECT_GT(mid, 500);
    EXPECT_LT(mid, 1500);
    Frames(30);
    EXPECT_EQ(label->text, "2,000");
    EXPECT_EQ(ends, 1);
    updater->UpdateValue(2000, 10, false);  // not animated: shown when it is next enabled
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(label->text, "10");
}

TEST_F(StackTest, BlackScreenFadesInThenOutAndKeepsOneInstance) {
    eng::Object* canvas = UiFactory::MakeCanvas("Canvas", 50);
    auto* first = canvas->AddComponent<BlackScreen>();
    UiFactory::AddImage(UiFactory::MakeStretched("Veil", canvas), eng::Colors::Black);
    eng::Object* other = UiFactory::MakeCanvas("Other", 51);
    other->AddComponent<BlackScreen>();
    Frames(2);
    EXPECT_EQ(BlackScreen::singleton, first);
    // The duplicate is gone: its object was freed at the end of a frame, so only its name can be asked.
    EXPECT_EQ(eng::Object::Find("Other"), nullptr);
    other = nullptr;
    ASSERT_NE(first->m_image, nullptr);
    EXPECT_FALSE(first->m_image->object().activeSelf());
    int shown = 0;
    first->onShowComplete = [&] { ++shown; };
    BlackScreen::Show(0.2f);
    Frames(20);
    EXPECT_FLOAT_EQ(first->m_image->color.a, 1.f);
    EXPECT_EQ(shown, 1);
    BlackScreen::Hide(0.2f);
    Frames(20);
    EXPECT_FALSE(first->m_image->object().activeSelf());
}
