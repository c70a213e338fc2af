// Rewarded videos through the main-scene manager and the stand-in mediation: one outcome per video,
// game time stopped while it plays and restored after.
#include <vector>

#include <engine/ui/Text.h>

#include "StackFixture.h"
#include "app/MainSceneManager.h"

using namespace stacktest;

namespace {
class Rewarded : public StackTest {
protected:
    void SetUp() override {
        StackTest::SetUp();
        MainSceneUIManager* ui = UiFactory::BuildMainSceneUI();
        eng::Object* o = eng::Object::Create("MainSceneManager");
        // The manager must have its UI before it wakes, so the object is switched on only after
        // SetUIManager.
        o->SetActive(false);
        manager = o->AddComponent<MainSceneManager>();
        manager->SetUIManager(ui);
        o->SetActive(true);
        Frames(70);  // the availability poll has seen the loaded video
        ASSERT_TRUE(ApplicationManager::canWatchRewardedVideo());
    }
    // The return value says only whether a video started; the outcome arrives later in results.
    // The callback holds this fixture, so it must not run after the test is over.
    bool Show() {
        return manager->ShowRewardedVideo([this](RewardedVideoEvent e) { results.push_back(e); }, "RV_Test");
    }
    MainSceneManager* manager = nullptr;
    std::vector<RewardedVideoEvent> results;
};
}  // namespace

TEST_F(Rewarded, WatchingToTheEndRewardsOnceAndRestoresTime) {
    ASSERT_TRUE(Show());
    EXPECT_TRUE(log.Contains("SHOW REWARDED VIDEO CALLED:)"));
    EXPECT_TRUE(log.Contains("CAN WATCH REWARDED VIDEO :)"));
    EXPECT_TRUE(MDMediation::IsShowingVideo());
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.f);
    // The refused call passes a callback too, so the single result at the end also shows that this
    // one never ran.
    EXPECT_FALSE(Show()) << "one video at a time";
    Frames(30);
    EXPECT_TRUE(results.empty());
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.f) << "game time stays stopped while the video plays";
    // 70 frames in all, 1.17 s. The video has to run on unscaled time, since game time stands
    // still until it ends.
    Frames(40);  // past the stand-in's one second of unscaled time
    EXPECT_EQ(results, std::vector<RewardedVideoEvent>{RewardedVideoEvent::Rewarded});
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.f);
    EXPECT_FALSE(MDMediation::IsShowingVideo());
    EXPECT_FALSE(manager->UI()->processingPopupShown());
    EXPECT_TRUE(log.Contains("FIND REWARDED VIDS :)"));
    // Two more seconds, to catch a second outcome that comes late.
    Frames(120);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(Rewarded, ClosingEarlyFails) {
    ASSERT_TRUE(Show());
    Frames(10);
    eng::Object* close = eng::Object::Find("StandInVideoCloseBtn");
    ASSERT_NE(close, nullptr);
    Tap(close);
    EXPECT_EQ(results, std::vector<RewardedVideoEvent>{RewardedVideoEvent::Failed});
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.f);
    EXPECT_TRUE(log.Contains("DIDN'T FIND REWARDED VIDS !!!!!!!!!!!!!!!!! :("));
    Frames(120);
    EXPECT_EQ(results.size(), 1u) << "the outcome reaches the caller once";
    EXPECT_EQ(eng::Object::Find("StandInVideoCloseBtn"), nullptr);
}

TEST_F(Rewarded, NoVideoReturnsFalseAndLeavesTimeRunning) {
    MDMediation::SetStandInVideoLoaded(false);
    // No frame runs between the change and this call, so the refusal does not wait for the next
    // availability poll.
    EXPECT_FALSE(Show());
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.f);
    EXPECT_FALSE(manager->UI()->processingPopupShown());
    Frames(30);
    EXPECT_TRUE(results.empty()) << "the callback never runs";

    // Offline: no video either.
    MDMediation::SetStandInVideoLoaded(true);
    eng::Platform::SetNetworkReachable(false);
    EXPECT_FALSE(Show());
    // Reachability is global and would carry over into later tests. The check above is an EXPECT,
    // so this line runs even when it fails.
    eng::Platform::SetNetworkReachable(true);
}

TEST_F(Rewarded, TimeScaleSetBeforeTheVideoComesBack) {
    // Half speed, because a manager that simply set the scale back to 1 would pass the other
    // tests.
    eng::Time::SetTimeScale(0.5f);
    ASSERT_TRUE(Show());
    MDMediation::CloseVideo();
    // Closing restores the time scale and delivers the outcome within the call, with no frame in
    // between.
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.5f);
    EXPECT_EQ(results, std::vector<RewardedVideoEvent>{RewardedVideoEvent::Failed});
}
