// Push buttons: the click's analytics event, sound and haptic; ad buttons following the video
// availability; hold-to-repeat timing.
#include <fstream>
#include <sstream>
#include <vector>

#include "StackFixture.h"
#include "core/sound/Vibration.h"

using namespace stacktest;

namespace {
class Buttons : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        canvas = UiFactory::MakeCanvas("Canvas", 0);
    }
    // The anchor is the canvas centre, so pos is an offset from there. The name is also the label.
    PushButton* Make(const char* name, glm::vec2 pos) {
        return UiFactory::MakeButton(name, canvas, {0.5f, 0.5f}, {300, 120}, pos, name, eng::ColorFromHex("#3C8DDE"));
    }
    eng::Object* canvas = nullptr;
};
}  // namespace

TEST_F(Buttons, ClickSendsTheDesignEventNamedAfterTheButton) {
    PushButton* play = Make("PlayBtn", {0, 0});
    int clicks = 0;
    play->onClick.Add([&] { ++clicks; });
    Vibration::SetHapticsActive(true);
    // Emptied so that the last haptic found below can only come from this tap.
    Vibration::backend().ClearRecord();
    Tap(&play->object());
    ASSERT_EQ(clicks, 1);
    // Stops the test here when nothing was recorded, since back() on an empty list is undefined.
    ASSERT_FALSE(MDAnalytics::recorded().empty());
    EXPECT_EQ(MDAnalytics::recorded().back().kind, "design");
    EXPECT_EQ(MDAnalytics::recorded().back().id, "PlayBtn");
    EXPECT_TRUE(log.Contains("Design Event triggered : {PlayBtn ; 0}"));
    ASSERT_FALSE(Vibration::backend().played().empty());
    EXPECT_EQ(Vibration::backend().played().back(), HapticTypes::Selection);
    // The event must already be in the file while the engine is still running.
    std::ifstream in(MDAnalytics::RecordFilePath());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("\"id\":\"PlayBtn\""), std::string::npos) << ss.str();

    // Not interactable: no click, no event.
    play->SetInteractable(false);
    // The first tap's event is still in the list, so the count is compared, not emptiness.
    const size_t before = MDAnalytics::recorded().size();
    Tap(&play->object());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(MDAnalytics::recorded().size(), before);
    EXPECT_TRUE(play->m_blackVeil->activeSelf()) << "the veil shows while not interactable";
}

TEST_F(Buttons, AdButtonFollowsVideoAvailability) {
    MDMediation::SetStandInVideoLoaded(false);
    Frames(70);  // the availability poll runs every second of game time
    ASSERT_FALSE(ApplicationManager::canWatchRewardedVideo());
    PushButton* rv = Make("RvBtn", {0, 200});
    // The wish set here is remembered: once a video is there the button turns interactable with no
    // second call.
    rv->SetAdButton(true);
    rv->SetInteractable(true);
    EXPECT_FALSE(rv->isInteractable()) << "no video: not interactable whatever the wish";
    MDMediation::SetStandInVideoLoaded(true);
    Frames(70);
    EXPECT_TRUE(rv->IsAdAvailable());
    EXPECT_TRUE(rv->isInteractable()) << "the availability event makes it interactable by itself";
    rv->SetInteractable(false);
    EXPECT_FALSE(rv->isInteractable());
}

TEST_F(Buttons, HoldRepeatsAfterTheDelayAtTheFrequency) {
    PushButton* plus = Make("PlusBtn", {0, -200});
    plus->m_repeatOnHold = true;
    plus->m_holdDelay = 0.5f;
    plus->m_holdFrequency = 0.1f;
    plus->m_playSoundOnClick = false;
    std::vector<int> clickFrames;
    // The callback holds this by reference and so notes the frame it ran in. Both loops advance
    // the same counter, which keeps the release on the same time line as the hold.
    int frame = 0;
    plus->onClick.Add([&] { clickFrames.push_back(frame); });
    eng::Input::InjectTouch(4, eng::TouchPhase::Began, CentreOf(&plus->object()));
    for (frame = 0; frame < 90; ++frame) engine->Frame(0);  // 1.5 s held
    eng::Input::InjectTouch(4, eng::TouchPhase::Ended, CentreOf(&plus->object()));
    for (; frame < 120; ++frame) engine->Frame(0);
    // Pressed on frame 1 (events show one frame later); 0.5 s = 30 frames of holding.
    ASSERT_GE(clickFrames.size(), 8u);
    // The two spare frames allow for the input delay and for rounding of the summed steps.
    EXPECT_GE(clickFrames[0], 30);
    EXPECT_LE(clickFrames[0], 32);
    // 0.1 s is 6 frames, or 7 when the summed steps fall just short. The last gap is left out
    // because the release may click at any point of a repeat period.
    for (size_t i = 1; i + 1 < clickFrames.size(); ++i) {
        const int gap = clickFrames[i] - clickFrames[i - 1];
        EXPECT_GE(gap, 6) << i;
        EXPECT_LE(gap, 7) << i;
    }
    // The release click ends it; nothing repeats after the finger left.
    EXPECT_LE(clickFrames.back(), 92);
}
