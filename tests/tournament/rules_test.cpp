// The tournament's arithmetic: the cool-down clock in signed 64-bit, the countdown text, the reward
// of a nation, the opponent draws and the plan of a leaderboard showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/Random.h"
#include "core/config/GameConfig.h"
#include "tournament/TournamentRules.h"

namespace {

// Eight hours in seconds, the same length the countdown test prints as 08:00:00.
constexpr std::uint32_t kCooldown = 28800;
// A fixed clock in seconds, low enough that unsigned sums do not wrap: the largest used here, kNow
// + 10 * 86400 = 1,800,864,000, stays well under 2^32.
constexpr std::uint32_t kNow = 1'800'000'000u;

// The inputs are unsigned 32-bit, while the expected value is signed 64-bit because a
// long-finished cool-down goes down to -4,294,967,279, which no 32-bit type can hold.
struct RemainingCase {
    const char* what;
    std::uint32_t end, now;
    std::int64_t expected;
};

// The result is end - now, capped from above at the cool-down but not from below. With the clock
// set back a year the raw difference is 31,536,000 and reads as 28,800, while an end an hour ago
// stays -3600.
TEST(TournamentCooldown, RemainingIsSignedAndNeverLongerThanTheCooldown) {
    const RemainingCase cases[] = {
        {"never started", 0, kNow, -static_cast<std::int64_t>(kNow)},
        {"just ended", kNow, kNow, 0},
        {"ended an hour ago", kNow - 3600, kNow, -3600},
        {"eight hours to go", kNow + kCooldown, kNow, kCooldown},
        {"one minute to go", kNow + 59, kNow, 59},
        // Wrapped as 32-bit these read as a wait of decades or as long over.
        {"end far in the past, near the 32-bit range", 1, 0xFFFFFFF0u, -static_cast<std::int64_t>(0xFFFFFFEFu)},
        {"clock set back a year", kNow, kNow - 31'536'000u, kCooldown},
        {"clock at zero", kNow, 0, kCooldown},
    };
    for (const RemainingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tournament::CooldownRemaining(c.end, c.now, kCooldown), c.expected);
    }
}

// The stored end is limited to now + cool-down, and an earlier end passes through unchanged. An
// end ten days ahead therefore becomes now + 28,800.
TEST(TournamentCooldown, AnEndBeyondOneCooldownIsBroughtBack) {
    EXPECT_EQ(tournament::ClampedCooldownEnd(kNow + kCooldown, kNow, kCooldown), kNow + kCooldown);
    EXPECT_EQ(tournament::ClampedCooldownEnd(kNow - 5, kNow, kCooldown), kNow - 5) << "a finished cool-down stays finished";
    EXPECT_EQ(tournament::ClampedCooldownEnd(0, kNow, kCooldown), 0u);
    EXPECT_EQ(tournament::ClampedCooldownEnd(kNow + 10 * 86400, kNow, kCooldown), kNow + kCooldown);
    // With the clock at 100, an end of 1,800,000,000 comes back as 28,900, so a clock that jumped
    // backwards costs one cool-down at most.
    EXPECT_EQ(tournament::ClampedCooldownEnd(kNow, 100, kCooldown), 100 + kCooldown);
}

// Negative input reads as zero, and hours wrap at 24: 90061 is 86400 + 3661, so it prints the same
// text as 3661.
TEST(TournamentCooldown, CountdownTextShowsHoursMinutesSeconds) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {28800, "08:00:00"}, {59, "00:00:59"}, {0, "00:00:00"}, {-20, "00:00:00"},
        {3661, "01:01:01"},  {86399, "23:59:59"}, {90061, "01:01:01"},  // whole days are not shown
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(tournament::CountdownText(seconds), text) << seconds;
}

// A nation not yet in the beaten list pays 550 + 200 for each one in it, so two beaten give 950. A
// nation already in the list pays a flat 500, whatever the list's length.
TEST(TournamentReward, GrowsWithTheNationsBeatenAndRepeatsPayTheRepeatReward) {
    GameSettings game;  // 550, +200, repeat 500
    EXPECT_EQ(tournament::NationReward(3, {}, game), 550);
    EXPECT_EQ(tournament::NationReward(3, {1}, game), 750);
    EXPECT_EQ(tournament::NationReward(3, {1, 5}, game), 950);
    EXPECT_EQ(tournament::NationReward(5, {1, 5}, game), 500);
}

// A current nation of -1 means there is none to exclude, so all twelve can come up. Otherwise
// eleven remain.
TEST(TournamentDraw, APlainDrawNeverReturnsTheCurrentNationAndReachesEveryOther) {
    Random rng(11);
    for (int current : {-1, 0, 5, 11}) {
        std::map<int, int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int pick = tournament::DrawOpponent(12, current, rng);
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, 12);
            ASSERT_NE(pick, current);
            ++seen[pick];
        }
        EXPECT_EQ(seen.size(), current < 0 ? 12u : 11u);
        // 2000 draws over 11 or 12 nations average about 182 or 167 each. A floor of 100 tolerates
        // chance but catches a nation that is hardly ever drawn.
        for (const auto& [nation, n] : seen) EXPECT_GT(n, 100) << "nation " << nation << " is drawn about uniformly";
    }
    EXPECT_EQ(tournament::DrawOpponent(1, 0, rng), 0) << "a single nation: no other to draw, and the draw ends";
    EXPECT_EQ(tournament::DrawOpponent(0, -1, rng), -1);
}

// The pool expresses weight by repetition: an undefeated nation is listed twice and a beaten one
// once, in ascending order.
TEST(TournamentDraw, TheRerollPoolDoublesUndefeatedNationsAndNeverRepeats) {
    EXPECT_EQ(tournament::RerollPool(3, {}), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(tournament::RerollPool(3, {1}), (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_EQ(tournament::RerollPool(3, {0, 1, 2}), (std::vector<int>{0, 1, 2})) << "all beaten: each nation once";

    Random rng(5);
    // Four beaten and eight undefeated nations give 4 + 16 = 20 entries. Without the two entries
    // of nation 7, 18 remain, so 4000 even draws give nation 8 about 444 and nation 1 about 222.
    // The 3/2 threshold below sits between equal and double.
    const std::vector<int> pool = tournament::RerollPool(12, {0, 1, 2, 3});
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i) {
        const int pick = tournament::DrawFromPool(pool, 7, rng);
        ASSERT_NE(pick, 7);
        ++seen[pick];
    }
    // Undefeated nations come about twice as often as defeated ones.
    EXPECT_GT(seen[8], seen[1] * 3 / 2);
    EXPECT_EQ(tournament::DrawFromPool({4, 4}, 4, rng), 4) << "nothing else in the pool: the draw ends on the current one";
}

// The expected fields hang together: newRank is rank - win but at least 1, lowest is newRank -
// after but at least 1, and end is rank + after, exclusive. Rows, player and empty are then
// distances from lowest. For rank 25: newRank 5, lowest 1, end 35, rows 34, player 24, empty 4.
// Empty is -1 when the rank does not change.
struct PlanCase {
    const char* what;
    int rank, win, after;
    int lowest, end, rows, player, empty, newRank;
};

TEST(LeaderboardPlan, RowsAroundThePlayerAndTheClimb) {
    const PlanCase cases[] = {
        {"first showing after a ladder race", 15000, 20, 10, 14970, 15010, 40, 30, 10, 14980},
        {"after a tournament race", 15000, 40, 10, 14950, 15010, 60, 50, 10, 14960},
        {"near the top the list starts at rank 1", 25, 20, 10, 1, 35, 34, 24, 4, 5},
        {"the climb stops at rank 1", 5, 20, 10, 1, 15, 14, 4, 0, 1},
        {"at rank 1 there is nothing to climb", 1, 20, 10, 1, 11, 10, 0, -1, 1},
        {"a damaged rank below 1 reads as 1", -40, 20, 10, 1, 11, 10, 0, -1, 1},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tournament::BoardPlan p = tournament::PlanBoard(c.rank, c.win, c.after);
        EXPECT_EQ(p.lowestRank, c.lowest);
        EXPECT_EQ(p.endRank, c.end);
        EXPECT_EQ(p.rowCount, c.rows);
        EXPECT_EQ(p.playerIndex, c.player);
        EXPECT_EQ(p.emptyIndex, c.empty);
        EXPECT_EQ(p.newRank, c.newRank);
        EXPECT_GE(p.newRank, 1);
    }
}

}  // namespace

#include <engine/Platform.h>

#include "core/GameDatas.h"

namespace {

// The setter receives an absolute end time, not a number of seconds left. The badge shows once the
// clock has reached that end, equality included, and the tournament is unlocked.
TEST(TournamentCooldown, TheMenuBadgeSeesAnEndFarInThePastAsOver) {
    GameDatas d;
    d.SetTournamentIsUnlocked(true);
    const std::pair<std::uint32_t, std::uint32_t> over[] = {{0u, kNow}, {1u, 0xFFFFFFF0u}, {kNow, kNow}};
    for (const auto& [end, now] : over) {
        eng::Platform::SetUtcOverride(now);
        d.SetTournamentCooldownRemainingTime(end);
        EXPECT_TRUE(d.HasTournamentAvailable()) << end << " at " << now;
    }
    eng::Platform::SetUtcOverride(kNow);
    d.SetTournamentCooldownRemainingTime(kNow + 1);
    EXPECT_FALSE(d.HasTournamentAvailable());
    // An end of 0 counts as over, so the lock alone must keep the badge away here.
    d.SetTournamentIsUnlocked(false);
    d.SetTournamentCooldownRemainingTime(0);
    EXPECT_FALSE(d.HasTournamentAvailable());
    // The override is set through a static call and outlives this test, so it is put back to 0
    // before leaving.
    eng::Platform::SetUtcOverride(0);
}

}  // namespace
