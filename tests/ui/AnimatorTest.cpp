// Animation controllers: triggers, booleans, clip-end events and keyframed properties.
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Time.h"
#include "engine/ui/Animator.h"
#include "engine/ui/CanvasGroup.h"

using namespace eng;
using uitest::UiTest;

namespace {
// Idle (looping, 1 s) -> "Close" trigger -> Close (0.5 s: alpha 1 -> 0, event at its end) -> Closed.
// "loopBounce" true -> Bounce (looping, scale 1 -> 1.2 -> 1); false -> back to Idle.
Animator* MakeCard(Object* o) {
    o->AddComponent<CanvasGroup>();
    auto* a = o->AddComponent<Animator>();
    AnimationClip idle{"Idle", 1.f, true, {}, {{0.5f, "IdleTick"}}};
    AnimationClip close{"Close", 0.5f, false, {{"", AnimProperty::GroupAlpha, KeyedCurve::Linear(0.f, 1.f, 0.5f, 0.f)}}, {{0.5f, "OnCloseAE"}}};
    AnimationClip closed{"Closed", 0.f, false, {{"", AnimProperty::Active, KeyedCurve::Linear(0.f, 1.f, 1.f, 1.f)}}, {}};
    AnimationClip bounce{"Bounce", 0.4f, true, {{"Icon", AnimProperty::Scale, KeyedCurve::Smooth({{0.f, 1.f}, {0.2f, 1.2f}, {0.4f, 1.f}})}}, {}};
    a->AddClip(idle);
    a->AddClip(close);
    a->AddClip(closed);
    a->AddClip(bounce);
    a->AddTransition({"", "Close", TransitionCondition::Trigger, "Close"});
    a->AddTransition({"Close", "Closed", TransitionCondition::ClipEnd, ""});
    a->AddTransition({"Idle", "Bounce", TransitionCondition::BoolTrue, "loopBounce"});
    a->AddTransition({"Bounce", "Idle", TransitionCondition::BoolFalse, "loopBounce"});
    return a;
}
}  // namespace

TEST_F(UiTest, TriggerPlaysTheClipAndItsEndEventFiresOnce) {
    Object* card = Rect("Card", canvasObj, 0, 0, 100, 100);
    Rect("Icon", card, 0, 0, 50, 50);
    Animator* a = MakeCard(card);
    std::vector<std::string> events, ends;
    a->onAnimationEvent.Add([&](const std::string& e) { events.push_back(e); });
    a->onClipEnd.Add([&](const std::string& s) { ends.push_back(s); });
    int closeAE = 0;
    a->SetEventHandler("OnCloseAE", [&] { ++closeAE; });
    EXPECT_EQ(a->currentState(), "Idle");

    Frames(60);  // one second of the looping idle: its tick fired once, no clip end
    EXPECT_EQ(events, std::vector<std::string>{"IdleTick"});
    EXPECT_TRUE(ends.empty());

    a->SetTrigger("Close");
    Frames(1);
    EXPECT_EQ(a->currentState(), "Close");
    EXPECT_FALSE(a->IsTriggerSet("Close")) << "a transition consumes its trigger";
    Frames(14);  // 15 frames = 0.25 s into the clip
    EXPECT_NEAR(card->GetComponent<CanvasGroup>()->alpha, 0.5f, 0.04f);
    EXPECT_EQ(closeAE, 0);
    Frames(15);  // 0.5 s: the clip reaches its end
    EXPECT_EQ(closeAE, 1);
    EXPECT_EQ(ends, std::vector<std::string>{"Close"});
    EXPECT_EQ(a->currentState(), "Closed") << "the clip end leads on";
    EXPECT_FLOAT_EQ(card->GetComponent<CanvasGroup>()->alpha, 0.f) << "the last pose holds";
    Frames(30);
    EXPECT_EQ(closeAE, 1);
    // "Closed" is zero length: it ended on its first frame and said so once.
    EXPECT_EQ(ends, (std::vector<std::string>{"Close", "Closed"}));
}

TEST_F(UiTest, BooleanSwitchesBetweenLoopingStates) {
    Object* card = Rect("Card", canvasObj, 0, 0, 100, 100);
    Object* icon = Rect("Icon", card, 0, 0, 50, 50);
    Animator* a = MakeCard(card);
    a->SetBool("loopBounce", true);
    Frames(7);  // 0.1 s into the bounce (entered on the first frame)
    EXPECT_EQ(a->currentState(), "Bounce");
    EXPECT_GT(icon->transform().localScale().x, 1.05f);
    Frames(24);  // past one full loop: still bouncing
    EXPECT_EQ(a->currentState(), "Bounce");
    a->SetBool("loopBounce", false);
    Frames(1);
    EXPECT_EQ(a->currentState(), "Idle");
    EXPECT_TRUE(a->GetBool("loopBounce") == false);
    // A trigger set while no transition uses it stays pending until one does.
    a->SetTrigger("Unused");
    Frames(3);
    EXPECT_TRUE(a->IsTriggerSet("Unused"));
}

TEST_F(UiTest, UnscaledAnimatorRunsWhileGameTimeIsStopped) {
    Object* card = Rect("Card", canvasObj, 0, 0, 100, 100);
    Rect("Icon", card, 0, 0, 50, 50);
    Animator* a = MakeCard(card);
    a->unscaledTime = true;
    Time::SetTimeScale(0.f);
    a->SetTrigger("Close");
    Frames(40);
    Time::SetTimeScale(1.f);
    EXPECT_EQ(a->currentState(), "Closed");
}
