// The rules of the home screen and the win flow, apart from their screens: the progress strip, which
// opening a showing of the main menu runs, what a won race pays and how far the item gauge moves.
#include <gtest/gtest.h>

#include "core/config/GameConfig.h"
#include "ui/MainPanel.h"
#include "ui/WinReward.h"

namespace {

struct StripCase {
    int done, perWorld, worlds;
    int world, next, slot;
};
class ProgressStrip : public ::testing::TestWithParam<StripCase> {};
TEST_P(ProgressStrip, ShowsTheWorldAndTheSlotToPlay) {
    const StripCase& c = GetParam();
    const auto p = LevelProgressionContainer::Compute(c.done, c.perWorld, c.worlds);
    EXPECT_EQ(p.world, c.world);
    EXPECT_EQ(p.nextWorld, c.next);
    EXPECT_EQ(p.currentSlot, c.slot);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProgressStrip,
                         ::testing::Values(StripCase{0, 4, 7, 0, 1, 0},   // a new player
                                           StripCase{5, 4, 7, 1, 2, 1},   // world 1, the bonus slot to play
                                           StripCase{8, 4, 3, 2, 0, 0},   // the last picture, then the first again
                                           StripCase{27, 4, 7, 6, 0, 3},  // the last slot of the last world
                                           StripCase{-3, 4, 7, 0, 1, 0},  // a damaged count reads as none
                                           StripCase{6, 0, 0, 0, 0, 0}));  // no slots, no pictures: no division by zero

struct OpeningCase {
    bool garage, tournament;
    std::int64_t rank;
    MainPanel::Opening expected;
};
class OpeningChoice : public ::testing::TestWithParam<OpeningCase> {};
TEST_P(OpeningChoice, RunsAtMostOneCeremonyAShowing) {
    const OpeningCase& c = GetParam();
    EXPECT_EQ(MainPanel::ChooseOpening(c.garage, c.tournament, c.rank, 3, 8), c.expected);
}
using O = MainPanel::Opening;
INSTANTIATE_TEST_SUITE_P(Cases, OpeningChoice,
                         ::testing::Values(OpeningCase{false, false, 1, O::ClickDelay},
                                           OpeningCase{false, false, 3, O::GarageCeremony},
                                           // Both ranks reached at once: the garage now, the tournament next time.
                                           OpeningCase{false, false, 9, O::GarageCeremony},
                                           OpeningCase{true, false, 9, O::TournamentCeremony},
                                           OpeningCase{true, false, 7, O::ClickDelay},
                                           OpeningCase{true, true, 40, O::ClickDelay},
                                           // A rank beyond 32 bits is still beyond the thresholds.
                                           OpeningCase{false, false, std::int64_t{1} << 32, O::GarageCeremony}));

GameSettings Tuning() {
    GameSettings g;
    g.softGainByCollectible = 5;
    g.gemTournamentReward = 550;
    g.gemTournamentRewardIncrease = 200;
    g.gemDoneTournamentReward = 500;
    return g;
}

TEST(WinReward, CampaignPaysThePickupsOrFiveTimesTheCollectibleGain) {
    const GameSettings g = Tuning();
    EXPECT_EQ(win_reward::Compute(false, -1, -1, {}, 37, g), 37);
    EXPECT_EQ(win_reward::Compute(false, -1, -1, {}, 0, g), 25);
}

TEST(WinReward, TournamentPaysTheGrowingRewardOnceAndTheRepeatRewardAfter) {
    const GameSettings g = Tuning();
    // First win over nation 4 with 2 nations now beaten (the race's end added 4 and marked it recent).
    EXPECT_EQ(win_reward::Compute(true, 4, 4, {1, 4}, 60, g), 750);
    // The very first nation: the base reward.
    EXPECT_EQ(win_reward::Compute(true, 2, 2, {2}, 0, g), 550);
    // A repeat win (the race's end set recent to -1).
    EXPECT_EQ(win_reward::Compute(true, 1, -1, {1, 4}, 60, g), 500);
}

struct GaugeCase {
    int progression, count;
    float current, target;
};
class ItemGauge : public ::testing::TestWithParam<GaugeCase> {};
TEST_P(ItemGauge, StepsOneWinAtATime) {
    const GaugeCase& c = GetParam();
    const win_reward::Gauge g = win_reward::PanelGauge(c.progression, c.count);
    EXPECT_NEAR(g.current, c.current, 1e-5f);
    EXPECT_NEAR(g.target, c.target, 1e-5f);
    // The popup shows the same gauge in whole percent.
    const win_reward::PopupGauge p = win_reward::PopupGaugeFor(c.progression, c.count);
    EXPECT_EQ(p.shownPercent, win_reward::Percent(c.current));
    EXPECT_EQ(p.targetPercent, win_reward::Percent(c.target));
}
INSTANTIATE_TEST_SUITE_P(Cases, ItemGauge,
                         ::testing::Values(GaugeCase{8, 4, 0.75f, 1.f},   // completes
                                           GaugeCase{9, 4, 0.f, 0.25f},   // a new gauge
                                           GaugeCase{1, 4, 0.f, 0.25f},   // the first win
                                           GaugeCase{5, 5, 0.8f, 1.f},    // another count per gauge
                                           GaugeCase{3, 0, 0.f, 1.f}));   // a bad count completes every win

TEST(WinReward, TheCountDownWritesWholeNumbersAndEndsOnZero) {
    EXPECT_EQ(win_reward::CountdownValue(180, 1.f), 180);
    EXPECT_EQ(win_reward::CountdownValue(180, 0.5f), 90);
    EXPECT_EQ(win_reward::CountdownValue(5, 0.5f), 2) << "halves to even";
    EXPECT_EQ(win_reward::CountdownValue(7, 0.5f), 4) << "halves to even";
    EXPECT_EQ(win_reward::CountdownValue(1, 0.5f), 0);
    EXPECT_EQ(win_reward::CountdownValue(1, 0.f), 0);
    EXPECT_EQ(win_reward::CountdownValue(1, -0.02f), 0) << "never below zero";
}

}  // namespace
