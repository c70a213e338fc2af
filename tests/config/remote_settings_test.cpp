// GameConfig's start-up handshake with the remote-config facade: the remote keys, their fallbacks,
// the once-per-run rule and the level-size cohort.
#include <gtest/gtest.h>

#include <engine/Platform.h>

#include "core/Random.h"
#include "core/config/GameConfig.h"
#include "services/MDRemoteConfig.h"
#include "support/TestSupport.h"

namespace {

// Drives GameConfig::Inititialize against the remote-config facade and checks which values end up
// in the game and application groups. A test sets its overrides or hooks first and then calls
// Inititialize, which registers the defaults and fetches; with the built-in answer the values are
// applied before that call returns. The fixture supplies the clock, the random generator and the
// first-launch time. Some tests install a provider that never answers, to see the engine's
// notification work alone, and another repeats notifications to see them ignored.
constexpr std::uint32_t kNow = 1'800'000'000;  // a fixed clock, well after 1970
constexpr std::uint32_t kHour = 3600;

class RemoteSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MDRemoteConfig::Reset();
        eng::Platform::SetUtcOverride(kNow);
        // The config only borrows the generator. Since rng is declared before config, it is
        // destroyed after it.
        config.random = &rng;
        // The field is read when the config asks, not here, so a test can still change firstLaunch
        // after SetUp, as the level-size cases do.
        config.firstApplicationLaunchTime = [this] { return firstLaunch; };
    }
    void TearDown() override {
        MDRemoteConfig::Reset();
        eng::Platform::SetUtcOverride(0);
    }

    Random rng{7};
    std::uint32_t firstLaunch = kNow - kHour;  // launched an hour ago
    GameConfig config;
};

TEST_F(RemoteSettingsTest, RegistersEveryKeyWithItsIntegerDefault) {
    config.Inititialize();
    const MDRemoteValues* values = MDRemoteConfig::GetValuesDictionary();
    ASSERT_NE(values, nullptr);
    // The loop below would not notice an extra key; the size check does.
    EXPECT_EQ(values->size(), 11u);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"FakeMulti", 1}, {"RandomLevels", 0}, {"NewAI", 1}, {"PlayerFlip", 1}, {"ButtonSkin", 1},
        {"NewWinPanel", 1}, {"IngameAdsFormat", 0}, {"HoursBeforeLongLevels", 96},
        {"IngameAdsRotation", 1}, {"Leaderboard", 1}, {"GDPR", 1}};
    for (auto [key, value] : expected) {
        const MDRemoteValue* v = MDRemoteConfig::GetValueByKey(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(*v, MDRemoteValue::Integer(value)) << key;
    }
}

TEST_F(RemoteSettingsTest, WithoutARemoteServiceTheRegisteredDefaultsApply) {
    ridge::test::LogCapture log;
    config.Inititialize();
    ASSERT_TRUE(config.isInitialized);
    const GameSettings& g = config.game;
    EXPECT_EQ(g.cohortFakeMulti, 1);
    EXPECT_EQ(g.cohortRandomLevels, 0);
    EXPECT_EQ(g.cohortNewAI, 1);
    EXPECT_EQ(g.cohortPlayerFlip, 1);
    EXPECT_EQ(g.cohortButtonSkin, 1);
    EXPECT_EQ(g.cohortNewWinPanel, 1);
    EXPECT_EQ(g.cohortIngameAdsFormat, 0);
    EXPECT_EQ(g.hoursBeforeLongLevels, 96);
    // The rotation and leaderboard settings are kept as text even though their defaults are
    // registered as integers, so 1 arrives as "1". The matching flags follow from that text.
    EXPECT_EQ(g.ingameAdsRotation, "1");
    EXPECT_TRUE(g.areIngameAdsRotated);
    EXPECT_EQ(g.leaderboard, "1");
    EXPECT_TRUE(g.useLeaderboard);
    EXPECT_TRUE(g.areBonusCardsShuffled);
    EXPECT_TRUE(g.useCrossPromoCombo);
    EXPECT_EQ(config.application.GDPR, 1);
    // This cohort is drawn at random, so either group is accepted and the test does not depend on
    // the seed.
    EXPECT_TRUE(g.cohortUseIngameAds == 1 || g.cohortUseIngameAds == 2);
    EXPECT_EQ(log.Count("GameConfig - OnRemoteSettingsUpdate()"), 1);
}

// Remote text for one integer key -> the value stored.
struct IntCase {
    const char* key;
    const char* text;
    int expected;
};

class RemoteIntegerTest : public RemoteSettingsTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(RemoteIntegerTest, ParsesWholeTextOrTakesTheFallback) {
    const IntCase& c = GetParam();
    // The key is not registered yet. The facade holds the override until Inititialize has
    // registered the defaults and fetched.
    MDRemoteConfig::SetOverride(c.key, c.text);
    config.Inititialize();
    // Some rows expect 0, the same as this starting value, so the FAIL that ends the chain is what
    // stops a key without a branch from passing.
    int got = 0;
    const std::string key = c.key;
    if (key == "HoursBeforeLongLevels") got = config.game.hoursBeforeLongLevels;
    else if (key == "FakeMulti") got = config.game.cohortFakeMulti;
    else if (key == "PlayerFlip") got = config.game.cohortPlayerFlip;
    else if (key == "RandomLevels") got = config.game.cohortRandomLevels;
    else if (key == "GDPR") got = config.application.GDPR;
    else FAIL() << "no target for " << key;
    EXPECT_EQ(got, c.expected) << c.key << "=\"" << c.text << "\"";
}

// The whole text must be an integer once surrounding blanks are dropped: " 12 " gives 12, but
// "1.0" falls back. So does 99999999999, which is above the 32-bit limit of 2147483647. Negative
// numbers pass through, as -3 shows. The fallback belongs to the key: 96 for the hours, 1 for
// FakeMulti, 0 for RandomLevels.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteIntegerTest,
    ::testing::Values(IntCase{"HoursBeforeLongLevels", "abc", 96}, IntCase{"HoursBeforeLongLevels", "48", 48},
                      IntCase{"HoursBeforeLongLevels", "1.0", 96}, IntCase{"HoursBeforeLongLevels", "", 96},
                      IntCase{"HoursBeforeLongLevels", "99999999999", 96},
                      IntCase{"HoursBeforeLongLevels", " 12 ", 12}, IntCase{"HoursBeforeLongLevels", "-3", -3},
                      IntCase{"FakeMulti", "0", 0}, IntCase{"FakeMulti", "yes", 1}, IntCase{"PlayerFlip", "x", 1},
                      IntCase{"RandomLevels", "2", 2}, IntCase{"RandomLevels", "true", 0},
                      IntCase{"GDPR", "3", 3}, IntCase{"GDPR", "", 1}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, c.key, c.text); });

struct TextCase {
    const char* text;
    bool enabled;
};

class RemoteLeaderboardTest : public RemoteSettingsTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RemoteLeaderboardTest, OnlyTheExactTextOneEnables) {
    const TextCase& c = GetParam();
    MDRemoteConfig::SetOverride("Leaderboard", c.text);
    // Both settings follow the same rule, so one row checks them together.
    MDRemoteConfig::SetOverride("IngameAdsRotation", c.text);
    config.Inititialize();
    // The text is stored unchanged even when it leaves the feature off.
    EXPECT_EQ(config.game.leaderboard, c.text);
    EXPECT_EQ(config.game.useLeaderboard, c.enabled) << "\"" << c.text << "\"";
    EXPECT_EQ(config.game.ingameAdsRotation, c.text);
    EXPECT_EQ(config.game.areIngameAdsRotated, c.enabled);
}

// Unlike the integer keys, these are compared as plain text with no trimming or number parsing, so
// " 1" and "01" both disable.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteLeaderboardTest,
                         ::testing::Values(TextCase{"1", true}, TextCase{"1.0", false}, TextCase{"true", false},
                                           TextCase{"True", false}, TextCase{"0", false}, TextCase{" 1", false},
                                           TextCase{"01", false}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "Text", c.text); });

TEST_F(RemoteSettingsTest, TwoNotificationsApplyTheValuesOnce) {
    // With this flag on, the config also listens to the engine's notification, so the values could
    // arrive by two routes.
    config.application.enableRemoteSettings = true;
    int first = 0, late = 0;
    config.onInitialized.Add([&] { ++first; });
    ridge::test::LogCapture log;
    config.Inititialize();  // the fetch answers at once
    ASSERT_TRUE(config.isInitialized);
    // A second pass would draw the cohort again and could move the player to another group, so the
    // first draw is kept for comparison.
    const int drawnCohort = config.game.cohortUseIngameAds;

    // A later answer with other values, then the engine's own notification.
    MDRemoteConfig::SetOverride("HoursBeforeLongLevels", "5");
    MDRemoteConfig::FetchValue([] {});
    // Added after initialisation, this callback is run neither at once nor by the notifications
    // that follow.
    config.onInitialized.Add([&] { ++late; });
    EngineRemoteSettingsUpdated().Raise();
    // Calling the handler directly bypasses the event, so the once-only rule has to sit in the
    // handler itself.
    config.OnRemoteSettingsUpdate();

    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(config.game.hoursBeforeLongLevels, 96);
    EXPECT_EQ(config.game.cohortUseIngameAds, drawnCohort);
    // The repeated notifications do not even reach the log line.
    EXPECT_EQ(log.Count("GameConfig - OnRemoteSettingsUpdate()"), 1);
}

TEST_F(RemoteSettingsTest, EngineNotificationAloneInitialisesWhenEnabled) {
    // A provider that never answers: only the engine's service can initialise the record.
    MDRemoteConfig::FetchVariablesHook() = [](MDRemoteConfig::FetchCallback) {};
    config.application.enableRemoteSettings = true;
    config.Inititialize();
    // The fetch was started but its callback is never called, so registering the defaults alone
    // must not count as initialised.
    EXPECT_FALSE(config.isInitialized);
    EngineRemoteSettingsUpdated().Raise();
    EXPECT_TRUE(config.isInitialized);
}

TEST_F(RemoteSettingsTest, EngineNotificationIsIgnoredWhenDisabledOrAfterOnDisable) {
    MDRemoteConfig::FetchVariablesHook() = [](MDRemoteConfig::FetchCallback) {};
    config.Inititialize();  // enableRemoteSettings off
    EngineRemoteSettingsUpdated().Raise();
    EXPECT_FALSE(config.isInitialized);

    // This record has neither a generator nor a first-launch function set, as its handler is
    // expected never to run.
    GameConfig other;
    other.application.enableRemoteSettings = true;
    other.Inititialize();
    // OnDisable undoes the subscription that Inititialize made, so the raise below no longer
    // reaches this record.
    other.OnDisable();
    EngineRemoteSettingsUpdated().Raise();
    EXPECT_FALSE(other.isInitialized);
}

TEST_F(RemoteSettingsTest, CallbacksRunOnceThenTheListIsEmpty) {
    int calls = 0;
    config.onInitialized.Add([&] { ++calls; });
    config.onInitialized.Add([&] { ++calls; });
    config.Inititialize();
    EXPECT_EQ(calls, 2);
    // The list is emptied after the run, so a callback cannot fire twice.
    EXPECT_TRUE(config.onInitialized.Empty());
}

// Hours since the first launch and the threshold -> long levels?
struct CohortCase {
    std::int64_t hoursAgo;  // -1: first launch not stamped yet
    const char* threshold;
    int expected;
};

class LevelSizeCohortTest : public RemoteSettingsTest, public ::testing::WithParamInterface<CohortCase> {};

TEST_P(LevelSizeCohortTest, LongLevelsFromTheThreshold) {
    const CohortCase& c = GetParam();
    // A negative value becomes 0, the mark of a first launch not stamped yet. Otherwise the hours
    // are taken off the fixed clock: 96 hours gives kNow - 345600.
    firstLaunch = c.hoursAgo < 0 ? 0 : static_cast<std::uint32_t>(kNow - c.hoursAgo * kHour);
    MDRemoteConfig::SetOverride("HoursBeforeLongLevels", c.threshold);
    config.Inititialize();
    EXPECT_EQ(config.game.cohortLevelSize, c.expected)
        << c.hoursAgo << " h after the first launch, threshold " << c.threshold;
}

// The threshold is inclusive: 95 hours against 96 gives 0, and 96 gives 1. The text "abc" falls
// back to 96, so 10 hours stay below it and 100 pass it. An unstamped launch counts as no time
// elapsed, which still meets a threshold of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelSizeCohortTest,
    ::testing::Values(CohortCase{0, "0", 1},      // threshold 0: every player, even the newest
                      CohortCase{-1, "0", 1},
                      CohortCase{95, "96", 0}, CohortCase{96, "96", 1}, CohortCase{500, "96", 1},
                      CohortCase{-1, "96", 0},   // not stamped yet: this is the first launch, not 1970
                      CohortCase{10, "abc", 0}, CohortCase{100, "abc", 1}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "HoursAgo", c.hoursAgo, "Threshold", c.threshold); });

}  // namespace
