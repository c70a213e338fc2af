// Start-up, launch bookkeeping, deferred saves and currencies of the application manager, driven on a
// fixed clock without a window.
#include <gtest/gtest.h>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Platform.h>
#include <engine/Prefs.h>
#include <engine/Time.h>

#include <ctime>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/Singleton.h"
#include "core/config/GameConfig.h"
#include "support/TestSupport.h"

namespace {

// Runs ApplicationManager in an engine with a fixed clock and a temporary save folder, and checks
// launch days, saves, currency events and single instances. Launch puts the manager on the
// fixture's config and datas; Frames then steps the engine so the load routine and the save
// countdown can advance. The launch check comes in the load routine's second frame unless a resume
// brings it forward, so tests run frames before reading its results. Times come from Utc, which
// reads its arguments as UTC and defaults to noon.
std::uint32_t Utc(int year, int month, int day, int hour = 12) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    return static_cast<std::uint32_t>(timegm(&tm));
}

class AppTest : public ::testing::Test {
protected:
    AppTest() : engine(Cfg()) {
        // The folder has to be set before Prefs reloads, so that the preferences come from this
        // test's own directory.
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
    }
    ~AppTest() override {
        eng::Platform::SetUtcOverride(0);
        ApplicationManager::ResetStatics();
    }
    // A fixed step makes each frame advance time by the same amount on any machine; the save tests
    // count 60 frames as one second.
    static eng::EngineConfig Cfg() {
        eng::EngineConfig c;
        c.fixedDt = true;
        return c;
    }
    ApplicationManager* Launch(std::uint32_t now) {
        // The clock is set before the component exists, so start-up code cannot see the real time.
        eng::Platform::SetUtcOverride(now);
        auto* app = eng::Object::Create("ApplicationManager")
                        ->AddComponent<ApplicationManager>(ApplicationManager::SharedData{&config, nullptr, &datas});
        return app;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0);
    }
    // Loading through a separate GameDatas shows what is on disk, not the values still held in
    // memory by datas.
    SavedDatas ReadSave() {
        auto bytes = eng::Files::ReadAll(dir.File("product.sav"));
        EXPECT_TRUE(bytes.has_value());
        GameDatas fresh;
        fresh.LoadDatas();
        return fresh.savedDatas();
    }

    // Declared first and so destroyed last: the folder still exists when the engine's teardown
    // writes its final save.
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    // The engine goes first at destruction: its objects' OnDestroy still saves through `datas`.
    GameConfig config;
    GameDatas datas;
    eng::Engine engine;
};

TEST_F(AppTest, StartUpCountsTheSessionAndSetsThePhysicsStep) {
    Launch(Utc(2026, 3, 10));
    Frames(3);
    EXPECT_EQ(datas.sessionCount(), 1u);
    EXPECT_TRUE(ApplicationManager::utcInitialized);
    EXPECT_EQ(ApplicationManager::utcLaunchTime, Utc(2026, 3, 10));
    EXPECT_FLOAT_EQ(eng::Time::FixedDeltaTime(), 1.f / 90.f);
    EXPECT_EQ(eng::Time::TargetFrameRate(), 60);
}

struct FirstLaunchCase {
    int month, day;
    std::uint32_t consecutive;
    bool newDay;
};

class FirstLaunchTest : public AppTest, public ::testing::WithParamInterface<FirstLaunchCase> {};

// Only the day of the year is compared. 1 January 2027 is day 1, like the unset 1970 date, so it
// is no new day and the count stays 0. 2 January is day 2, a new day with a count of 1. Later
// dates are not the day after either, so the count starts at 1 again.
TEST_P(FirstLaunchTest, DayCountsFollowTheDayOfYearRules) {
    const auto c = GetParam();
    const std::uint32_t now = Utc(2027, c.month, c.day);
    Launch(now);
    Frames(2);
    EXPECT_EQ(datas.firstApplicationLaunchTime(), now);
    EXPECT_EQ(datas.consecutiveDaysLaunches(), c.consecutive);
    EXPECT_EQ(ApplicationManager::newDay, c.newDay);
    EXPECT_EQ(ApplicationManager::timeSinceLastAppQuit, 0) << "no quit stored yet";
    EXPECT_EQ(datas.lastApplicationLaunchTime(), 0u) << "only the resume check writes it";
}

// Never launched before: the last launch reads as 1 January 1970 (day 1 of its year).
INSTANTIATE_TEST_SUITE_P(Days, FirstLaunchTest,
                         ::testing::Values(FirstLaunchCase{1, 1, 0, false}, FirstLaunchCase{1, 2, 1, true},
                                           FirstLaunchCase{1, 3, 1, true}, FirstLaunchCase{7, 14, 1, true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so month and day are joined without a separator.
                             return "Month" + std::to_string(info.param.month) + "Day" + std::to_string(info.param.day);
                         });

TEST_F(AppTest, ConsecutiveDaysGrowOnlyFromYesterday) {
    datas.LoadDatas();
    // The two launches are two hours apart but fall on neighbouring days, so the count goes from 4
    // to 5; the hours between them do not matter.
    datas.SetLastApplicationLaunchTime(Utc(2026, 5, 4, 23));
    datas.SetLastApplicationQuitTime(Utc(2026, 5, 4, 23));
    datas.SetConsecutiveDaysLaunches(4);
    // The manager reads the save from disk during start-up, so the prepared values must be written
    // before Launch.
    datas.SaveDatas();
    Launch(Utc(2026, 5, 5, 1));
    Frames(2);
    EXPECT_EQ(ApplicationManager::datas().consecutiveDaysLaunches(), 5u);
    EXPECT_TRUE(ApplicationManager::newDay);
    EXPECT_EQ(ApplicationManager::timeSinceLastAppQuit, 2 * 3600);
}

TEST_F(AppTest, ResumeBeforeTheLaunchCheckRunsTheLaunchCheck) {
    Launch(Utc(2026, 8, 1));
    engine.SetApplicationPaused(true);  // arrives before the load routine's second frame
    engine.SetApplicationPaused(false);
    EXPECT_TRUE(ApplicationManager::utcInitialized);
    EXPECT_EQ(datas.lastApplicationLaunchTime(), 0u) << "the launch check, not the focus check";

    // The launch check is done by now, so this second resume takes the focus check, which does
    // store the launch time.
    eng::Platform::SetUtcOverride(Utc(2026, 8, 2));
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    EXPECT_EQ(datas.lastApplicationLaunchTime(), Utc(2026, 8, 2));
}

class ResumeOrderTest : public AppTest, public ::testing::WithParamInterface<int> {};
// A result of 5 needs both halves: the stored 4 must be read before counting, even when the resume
// comes first, and the load routine must not count again. The launch check leaves the last launch
// time alone, so a second count would still compare with 4 May and give 6.
TEST_P(ResumeOrderTest, AResumeBeforeTheLaunchCheckCountsTheDayOnce) {
    datas.LoadDatas();
    datas.SetLastApplicationLaunchTime(Utc(2026, 5, 4, 23));
    datas.SetConsecutiveDaysLaunches(4);
    datas.SaveDatas();
    Launch(Utc(2026, 5, 5, 1));
    Frames(GetParam());                 // 0: before the save is read; 1: after, before the launch check
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    Frames(3);                          // the load routine's own launch check has run
    EXPECT_EQ(ApplicationManager::datas().consecutiveDaysLaunches(), 5u);
}
INSTANTIATE_TEST_SUITE_P(Frames, ResumeOrderTest, ::testing::Values(0, 1));

TEST_F(AppTest, PauseStoresTheQuitTimeAndSavesAtOnce) {
    Launch(Utc(2026, 9, 9));
    Frames(3);
    // Moving the clock on by an hour tells the quit time apart from the launch time.
    eng::Platform::SetUtcOverride(Utc(2026, 9, 9, 13));
    engine.SetApplicationPaused(true);
    // No frame runs after the pause, so the save cannot have waited for the delayed write.
    EXPECT_EQ(ReadSave().lastApplicationQuitTime, Utc(2026, 9, 9, 13));
    EXPECT_TRUE(log.Contains("OnApplicationPause: true"));
}

TEST_F(AppTest, SaveRequestsHalfASecondApartGiveOneWriteASecondAfterTheLast) {
    Launch(Utc(2026, 1, 20));
    Frames(3);
    datas.SaveDatas();  // settle the start-up changes
    const auto before = eng::Files::ReadAll(dir.File("product.sav"));
    // Each request restarts the one-second countdown. The loop ends 30 frames after the last
    // request; 28 more make 58, just short of a second, and 3 more make 61, just past it. Staying
    // off frame 60 itself avoids depending on rounding. The single write then holds all three
    // additions, 30 coins.
    for (int i = 0; i < 3; ++i) {
        ApplicationManager::AddSoftCurrency(10);
        Frames(30);  // half a second
    }
    // Last request was 0.5 s ago: nothing written yet.
    EXPECT_EQ(eng::Files::ReadAll(dir.File("product.sav")), before);
    Frames(28);
    EXPECT_EQ(eng::Files::ReadAll(dir.File("product.sav")), before);
    Frames(3);
    EXPECT_EQ(ReadSave().softCurrency, 30u);
    EXPECT_FALSE(datas.dirty());
}

TEST_F(AppTest, SaveRequestedWhileGameTimeIsStoppedIsStillWritten) {
    Launch(Utc(2026, 1, 20));
    Frames(3);
    // A time scale of 0 freezes game time, so the countdown has to run on unscaled time or the
    // coins would never be written.
    eng::Time::SetTimeScale(0.f);
    ApplicationManager::AddSoftCurrency(7);
    Frames(61);
    EXPECT_EQ(ReadSave().softCurrency, 7u);
}

TEST_F(AppTest, CurrencyChangesRaiseEventsAndNeverWrap) {
    Launch(Utc(2026, 1, 20));
    Frames(2);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> coins, hard;
    ApplicationManager::onCoinsChange.Add([&](std::uint64_t o, std::uint64_t n) { coins.emplace_back(o, n); });
    ApplicationManager::onHardChange.Add([&](std::uint64_t o, std::uint64_t n) { hard.emplace_back(o, n); });
    ApplicationManager::AddSoftCurrency(50);
    ApplicationManager::RemoveSoftCurrency(20);
    // Only 30 coins are left. The unsigned balance stops at 0 instead of wrapping to a huge
    // number, and the event reports the real change, {30, 0}.
    ApplicationManager::RemoveSoftCurrency(100);  // more than the balance
    ApplicationManager::AddHardCurrency(3);
    using P = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(coins, (std::vector<P>{{0, 50}, {50, 30}, {30, 0}}));
    EXPECT_EQ(hard, (std::vector<P>{{0, 3}}));
    EXPECT_EQ(datas.softCurrency(), 0u);
    EXPECT_TRUE(log.Contains("RemoveSoftCurrency"));
    // A positive countdown shows that the currency changes have asked for a save that is still
    // pending.
    EXPECT_GT(ApplicationManager::singleton->timeBeforeSave(), 0.f);
}

TEST_F(AppTest, SecondApplicationManagerDestroysItself) {
    auto* first = Launch(Utc(2026, 2, 2));
    eng::Ref<eng::Object> second(eng::Object::Create("Again"));
    second->AddComponent<ApplicationManager>(ApplicationManager::SharedData{&config, nullptr, &datas});
    Frames(1);
    // The Ref reads as false once its object is destroyed, where a plain pointer would be left
    // dangling.
    EXPECT_FALSE(second);
    EXPECT_EQ(ApplicationManager::singleton, first);
    EXPECT_TRUE(first->object().persistent());
}

TEST_F(AppTest, CultureFallsBackToEnglish) {
    eng::Platform::SetSystemLanguageOverride("French");
    Launch(Utc(2026, 2, 2));
    EXPECT_EQ(ApplicationManager::currentCulture.name, "fr-FR");
    EXPECT_EQ(ApplicationManager::currentCulture.decimalSeparator, ',');
    ApplicationManager::ResetStatics();
    eng::Platform::SetSystemLanguageOverride("Klingon");
    // The lookup is made directly, without a second launch. Using rfind from position 0 is a
    // prefix test, so a region after "English" is allowed.
    EXPECT_EQ(Cultures::ForLanguage("Klingon").englishName.rfind("English", 0), 0u);
    eng::Platform::SetSystemLanguageOverride("");
}

TEST_F(AppTest, RewardedVideoEventFiresOnlyOnChanges) {
    int fired = 0;
    // The handler is added before Launch so that an event raised during start-up would be counted
    // too.
    ApplicationManager::onRewardedVideoAvailabilityChange.Add([&](bool) { ++fired; });
    Launch(Utc(2026, 2, 2));
    Frames(300);
    EXPECT_EQ(fired, 0) << "no video is ever available without a mediation provider";
    EXPECT_FALSE(ApplicationManager::canWatchRewardedVideo());
}

// An empty component used by no other test, so the first Instance call finds none and has to
// create it.
struct Probe : eng::Component {};

TEST_F(AppTest, SingletonFindsOrCreatesOneSurvivingInstance) {
    Probe* made = Singleton<Probe>::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->object().name().rfind("~", 0), 0u);
    EXPECT_TRUE(made->object().persistent());
    // The second call must find the existing component and return the same pointer, not build
    // another.
    EXPECT_EQ(Singleton<Probe>::Instance(), made);
    EXPECT_TRUE(log.Contains("[Singleton] An instance of "));
}

}  // namespace
