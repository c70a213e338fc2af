// Rewarded videos through the mediation providers and the SDK stand-in: the statuses a caller hears,
// the retry delays, the bid on first requests and the revenue events.
#include <string>
#include <utility>
#include <vector>

#include "ServicesFixture.h"
#include "services/MDAnalytics.h"
#include "services/MDGDPR.h"
#include "ui/PushButton.h"
#include "services/MDMediation.h"
#include "services/MaxSdk.h"

namespace servicestest {
namespace {

// Drives the providers without a launch: the test decides when consent counts as finished and what
// time it is. The state of the mediation is static, so it is reset on both sides of each test.
class MediationTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        MDMediation::Reset();
        // Time comes from the now member, so retry delays can be stepped over without waiting. It
        // is set after Reset, and the status test repeats the two in the same order for each row.
        MDMax::clock = [this] { return now; };
        StartEngine();
    }
    void TearDown() override {
        MDMediation::Reset();
        ServicesTest::TearDown();
    }
    // The two providers as the boot objects create them, then consent finishing.
    void StartMediation() {
        // Both providers have to exist before Initialize, which stands here for the end of the
        // consent flow and triggers the first loads.
        max = eng::Object::Create("ApplovinMax")->AddComponent<MDMax>();
        amazon = eng::Object::Create("Amazon")->AddComponent<MDAmazonWithMax>();
        MDMediation::Initialize();
    }
    // Keeps the statuses in the order they arrive and the returned arguments beside them. When two
    // requests use it, their statuses land in the same list, which makes their order visible.
    MDMediation::ShowCallback Recorder() {
        return [this](const std::string& status, const std::string& s, int i) {
            statuses.push_back(status);
            args.emplace_back(s, i);
        };
    }
    double now = 0.0;
    MDMax* max = nullptr;
    MDAmazonWithMax* amazon = nullptr;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::string, int>> args;
};

TEST_F(MediationTest, NothingLoadsBeforeConsentThenEveryFormatLoads) {
    max = eng::Object::Create("ApplovinMax")->AddComponent<MDMax>();
    // Creating the provider must load nothing; the loads appear only after Initialize below. They
    // are complete when it returns, as no frame runs in between.
    EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), 0);
    EXPECT_FALSE(MDMediation::IsRewardedVideoLoaded());
    amazon = eng::Object::Create("Amazon")->AddComponent<MDAmazonWithMax>();
    MDMediation::Initialize();
    EXPECT_TRUE(MaxSdk::IsInitialized());
    EXPECT_TRUE(MaxSdk::HasSdkKey());
    // Exactly one load for each format: a second one would mean that both providers had started
    // the same request.
    EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), 1);
    EXPECT_EQ(MaxSdk::CountCalls("LoadInterstitial"), 1);
    EXPECT_EQ(MaxSdk::CountCalls("CreateBanner"), 1);
    EXPECT_EQ(MaxSdk::CountCalls("ShowBanner"), 0) << "the game shows no banner";
    EXPECT_EQ(max->rewardedAdUnitId, "dev-android-rewarded") << "the Android units are the ones used";
    EXPECT_TRUE(MDMediation::IsRewardedVideoLoaded());
}

TEST_F(MediationTest, StatusesOfOneRequest) {
    struct Case {
        const char* name;
        bool loaded;
        int outcome;  // 0: not shown, 1: watched, 2: closed early
        std::vector<std::string> expected;
        const char* designEvent;
    };
    // A shown video reports twice: succeeded when it appears, then success if it was watched or
    // fail if it was closed early. Without an ad there is a single fail. The event id is put
    // together from a prefix, the caller's garage argument and the status.
    const Case cases[] = {
        {"no ad ready", false, 0, {"fail"}, "RewardedNoAdgarage:NoAdReady"},
        {"watched", true, 1, {"succeeded", "success"}, "Rewardedgarage:succeeded"},
        {"closed early", true, 2, {"succeeded", "fail"}, "Rewardedgarage:succeeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MDMediation::Reset();
        MDMax::clock = [this] { return now; };
        MDAnalytics::ClearRecorded();
        statuses.clear();
        args.clear();
        // Set only for the first row. The later rows need ads that fill again, so they depend on
        // the Reset at the top of the loop.
        if (!c.loaded) MaxSdk::fill = [](const std::string&, int) { return false; };
        StartMediation();
        MDMediation::ShowRewarded(Recorder(), "Garage", "garage", 7);
        if (c.outcome == 1) MaxSdk::FinishShownAd();
        if (c.outcome == 2) MaxSdk::CloseShownAd();
        // Later SDK events never reach a resolved caller again.
        MaxSdk::CloseShownAd();
        MaxSdk::FinishShownAd();
        EXPECT_EQ(statuses, c.expected);
        for (const auto& a : args) EXPECT_EQ(a, std::make_pair(std::string("garage"), 7)) << "the caller's arguments come back";
        // The waiting callbacks must be cleared once the outcome is known; that is what keeps the
        // two late SDK events above from adding a status.
        EXPECT_TRUE(max->_rewardedCallback.empty());
        bool sawDesign = false;
        for (const auto& r : MDAnalytics::recorded()) sawDesign |= r.kind == "design" && r.id == c.designEvent;
        EXPECT_TRUE(sawDesign) << c.designEvent;
        if (c.outcome != 0) EXPECT_TRUE(MDMediation::IsRewardedVideoLoaded()) << "the next video loads after the hidden event";
        // Each row creates new providers, so the old ones are destroyed, and a frame is run to
        // complete that before the next row begins.
        eng::Object::Destroy(&max->object());
        eng::Object::Destroy(&amazon->object());
        Frames(1);
    }
}

TEST_F(MediationTest, FailedLoadsRetryAfterDoublingDelaysAndResetOnFill) {
    int failuresLeft = 3;
    // The counter is compared before it is lowered, so the rewarded unit sees 3, 2, 1 and fails,
    // then 0 and fills. Other units fill without touching the counter, because the first half of
    // the condition already decides.
    MaxSdk::fill = [&](const std::string& unit, int) { return unit != "dev-android-rewarded" || failuresLeft-- <= 0; };
    StartMediation();
    EXPECT_FALSE(max->isRewardedLoaded);
    const double expected[] = {2.0, 4.0, 8.0};
    double at = 0.0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int loads = MaxSdk::CountCalls("LoadRewardedAd");
        // Delays run from the previous attempt, so the retries fall at 2, 6 and 14 seconds. The
        // pumps at 1.99, 5.99 and 13.99 must not load. The retry at 14 is the fourth request, and
        // it fills.
        now = at + expected[i] - 0.01;
        max->PumpTimers();
        EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), loads) << "not before the delay";
        at += expected[i];
        now = at;
        max->PumpTimers();
        EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), loads + 1);
    }
    EXPECT_EQ(max->retryDelays, (std::vector<double>{2.0, 4.0, 8.0}));
    EXPECT_TRUE(max->isRewardedLoaded);
    // The next failure would therefore start again at 2 seconds instead of going on to 16.
    EXPECT_EQ(max->_rewardedRetryAttempt, 0) << "a fill resets the delay";
}

TEST_F(MediationTest, OnlyTheFirstRewardedRequestBids) {
    StartMediation();
    auto bids = [] {
        int n = 0;
        for (const auto& c : AmazonSdk::Calls()) n += c == "Bid:320x480";
        return n;
    };
    EXPECT_EQ(bids(), 1);
    // The bid's response has to be attached to the ad unit for MAX to take it into account in the
    // request that follows.
    EXPECT_EQ(MaxSdk::LocalExtraParameter("dev-android-rewarded", "amazon_ad_response"), "standin-bid");
    const int loads = MaxSdk::CountCalls("LoadRewardedAd");
    // Asks again by hand. The load count must rise by one while the bid count stays at 1, so the
    // bid belongs to the first request alone.
    amazon->RequestRewarded();
    EXPECT_EQ(bids(), 1) << "the second request goes straight to MAX";
    EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), loads + 1);
}

TEST_F(MediationTest, AFailedBidNeverBlocksLoading) {
    AmazonSdk::bidFails = [](const std::string&) { return true; };
    StartMediation();
    // When the bid fails, its error is attached in place of a response and the load goes ahead, so
    // a player still gets a video.
    EXPECT_EQ(MaxSdk::LocalExtraParameter("dev-android-rewarded", "amazon_ad_error"), "standin-no-bid");
    EXPECT_TRUE(max->isRewardedLoaded);
}

TEST_F(MediationTest, AWatchedVideoRaisesTheRewardedRevenueEvent) {
    StartMediation();
    std::vector<MDAdImpression> seen;
    eng::Subscription sub(MDMediation::onRewardedAdRevenuePaid, [&](const MDAdImpression& i) { seen.push_back(i); });
    // The placement given here must come back in the impression, so revenue can be assigned to the
    // place in the game that showed the video.
    MDMediation::ShowRewarded(Recorder(), "Shop", "", 0);
    MaxSdk::FinishShownAd();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].placement, "Shop");
    EXPECT_EQ(seen[0].adUnitIdentifier, "dev-android-rewarded");
}

TEST_F(MediationTest, TwoRequestsWhilePendingBothHearTheOutcome) {
    StartMediation();
    MDMediation::ShowRewarded(Recorder(), "A", "", 0);
    MDMediation::ShowRewarded(Recorder(), "B", "", 0);  // the first still shows: no ad ready
    MaxSdk::FinishShownAd();
    // The first request shows its video and hears succeeded. The second finds no ad ready and
    // hears fail at once, while the first is still open. Finishing the video then gives success to
    // the first alone.
    EXPECT_EQ(statuses, (std::vector<std::string>{"succeeded", "fail", "success"}));
}

// The boot objects' modules on a launch: nothing before the player answers the consent popup, then
// a watched video pays out and a closed one does not; neither the key nor a unit id reaches the log.
class MediationLaunch : public ServicesTest {
protected:
    void TearDown() override {
        // The length is static and the test shortens it, so it is put back for whatever runs next
        // in the same process.
        MDMediation::standInVideoSeconds = 5.f;
        ServicesTest::TearDown();
    }
};

TEST_F(MediationLaunch, AfterConsentAWatchedVideoPaysAndAClosedOneDoesNot) {
    ridge::test::LogCapture log;
    server->SetLocation("FR", "IDF");
    Launch();
    ASSERT_TRUE(FramesUntil([] { return NewGDPR::Instance() && NewGDPR::Instance()->isShowing(); }));
    EXPECT_EQ(MaxSdk::CountCalls("LoadRewardedAd"), 0) << "nothing loads before consent";
    EXPECT_FALSE(MDMediation::IsRewardedVideoLoaded());
    NewGDPR::Instance()->playButton->InvokeOnClick();
    ASSERT_TRUE(MDMediation::IsSdkInitialized());
    ASSERT_TRUE(MDMediation::IsRewardedVideoLoaded());
    EXPECT_GE(MaxSdk::CountCalls("SetHasUserConsent"), 1);

    // Shortened so that the wait for the second status needs about a second of frames.
    MDMediation::standInVideoSeconds = 1.f;
    std::vector<std::string> watched, closed;
    MDMediation::ShowRewarded([&](const std::string& st, const std::string&, int) { watched.push_back(st); }, "", "", 0);
    ASSERT_TRUE(MDMediation::IsShowingVideo());
    ASSERT_TRUE(FramesUntil([&] { return watched.size() == 2; }));
    EXPECT_EQ(watched, (std::vector<std::string>{"succeeded", "success"}));
    ASSERT_TRUE(MDMediation::IsRewardedVideoLoaded()) << "the next one loaded after the first closed";
    MDMediation::ShowRewarded([&](const std::string& st, const std::string&, int) { closed.push_back(st); }, "", "", 0);
    // Ten frames are well inside the one-second video, so CloseVideo interrupts it. The 70 frames
    // afterwards run past the point where it would have ended, so a late success would show up in
    // the list.
    Frames(10);
    MDMediation::CloseVideo();
    Frames(70);
    EXPECT_EQ(closed, (std::vector<std::string>{"succeeded", "fail"}));

    const MDMaxSettings& s = MDMaxSettings::settings();
    // An empty text is found at the start of every line, so the search below would fail on each
    // one without saying anything about the key.
    ASSERT_FALSE(s.maxSdkKey.empty());
    for (const std::string& secret : {s.maxSdkKey, s.androidRewardedAdUnitId, s.androidInterstitialAdUnitId})
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    EXPECT_TRUE(log.Contains("[MD ApplovinMax] Initialize started"));
    EXPECT_TRUE(log.Contains("Initializing MarduneAds"));
    EXPECT_TRUE(log.Contains("[MD Mediation] Rewarded Impression validated"));
    EXPECT_EQ(MaxSdk::CountCalls("ShowBanner"), 0);
    EXPECT_EQ(MaxSdk::CountCalls("ShowInterstitial"), 0);
}

TEST(MDadInfoText, PartsJoinedInOrder) {
    MDadInfo i;
    i.AdUnitIdentifier = "u";
    i.AdFormat = "REWARDED";
    i.NetworkName = "n";
    i.NetworkPlacement = "np";
    i.CreativeIdentifier = "c";
    i.Placement = "p";
    // The number is expected as 0.5, without trailing zeros, which a fixed number of decimals
    // would break.
    i.Revenue = 0.5;
    i.RevenuePrecision = "exact";
    EXPECT_EQ(i.ToString(),
              "[AdInfo adUnitIdentifier: u, adFormat: REWARDED, networkName: n, networkPlacement: np, creativeIdentifier: c, "
              "placement: p, revenue: 0.5, revenuePrecision: exact]");
}

TEST(MDMaxSettingsKey, OnlyWellFormedKeysAreUsed) {
    // A key has exactly 86 characters. The last case has the right length, 85 + 1, and is refused
    // for its exclamation mark, so length and characters are checked separately.
    EXPECT_TRUE(MDMaxSettings::IsWellFormedKey(std::string(86, 'a')));
    EXPECT_FALSE(MDMaxSettings::IsWellFormedKey(std::string(85, 'a')));
    EXPECT_FALSE(MDMaxSettings::IsWellFormedKey(std::string(85, 'a') + "!"));
}

}  // namespace
}  // namespace servicestest
