// The opponents' pace: the speed tables as functions of the opponent's x, the player's x and the
// share of the track, and the settings given at spawn.
#include <gtest/gtest.h>

#include "race/opponents/OpponentRules.h"

using namespace opponent_rules;

namespace {

// x is the opponent's position, p the player's and f the share of the track covered; they go to
// Classic in this order with rank, and the last two fields are the results it must return.
struct ClassicCase {
    const char* what;
    float x, p, f;
    int rank;
    float speed;
    bool bridgeDamped;
};

TEST(OpponentRules, ClassicSpeedTable) {
    // The rows sit on both sides of the borders: with x 100, p 74 is 26 behind and gives 0.1,
    // while p 75 is exactly 25 behind and gives 0.25, so the comparison must stay strict. In the
    // level rows speed grows with rank, 0.6 at rank 0 and 0.9 at rank 3.
    const ClassicCase cases[] = {
        {"at the start line", 5.f, 100.f, 0.1f, 0, 0.75f, true},
        {"player more than 25 behind", 100.f, 74.f, 0.5f, 0, 0.1f, false},
        {"player exactly 25 behind falls to the next row", 100.f, 75.f, 0.5f, 0, 0.25f, true},
        {"player 20 behind", 100.f, 80.f, 0.5f, 0, 0.25f, true},
        {"player 10 behind, early", 100.f, 90.f, 0.5f, 0, 0.5f, true},
        {"player 10 behind, last quarter", 100.f, 90.f, 0.75f, 0, 0.35f, true},
        {"player more than 25 ahead", 100.f, 126.f, 0.9f, 0, 1.f, true},
        {"level, last quarter", 100.f, 100.f, 0.8f, 3, 0.25f, true},
        {"level, rank 0", 100.f, 100.f, 0.5f, 0, 0.6f, true},
        {"level, rank 3", 100.f, 110.f, 0.5f, 3, 0.9f, true},
        {"player 20 ahead in the last quarter still 0.25", 100.f, 120.f, 0.8f, 2, 0.25f, true},
    };
    for (const ClassicCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ClassicSpeed s = Classic(c.x, c.p, c.f, c.rank);
        EXPECT_FLOAT_EQ(s.speed, c.speed);
        EXPECT_EQ(s.bridgeDamped, c.bridgeDamped);
    }
}

TEST(OpponentRules, ClassicNeverExceeds035InTheLastQuarterUnlessFarBehind) {
    // Steps of 0.5 are exact in binary, so the sweep lands precisely on lead -25, where p equals x
    // + 25 and the 0.35 cap still applies. At lead -25.5, p is 525.5 and the speed must be 1.
    for (float lead = -40.f; lead <= 40.f; lead += 0.5f) {
        const float x = 500.f, p = x - lead;
        const float speed = Classic(x, p, 0.8f, 4).speed;
        if (p > x + 25.f) EXPECT_FLOAT_EQ(speed, 1.f) << "lead " << lead;
        else EXPECT_LE(speed, 0.35f) << "lead " << lead;
    }
}

// distance is the extra gap allowed before a fall, and canFall is false during the cooldown. A
// player 36 behind triggers a fall with distance 0 but not with 2.
struct NewerCase {
    const char* what;
    float x, p, f;
    int rank;
    float distance;
    bool canFall;
    float speed;
    bool fall;
};

TEST(OpponentRules, NewerSpeedAndFallTable) {
    // No other row expects 0.42, so the fall rows show that the speed passed in comes back
    // unchanged instead of being computed.
    const float current = 0.42f;  // what a fall leaves in place
    const NewerCase cases[] = {
        {"before x 5", 4.9f, 100.f, 0.f, 2, 0.f, true, 0.8f, false},
        {"player 12 behind", 100.f, 88.f, 0.5f, 2, 0.f, true, 0.75f, false},
        {"player 20 behind", 100.f, 80.f, 0.5f, 2, 0.f, true, 0.7f, false},
        {"player 20 behind, rank 0: floor 0.6 then -0.1", 100.f, 80.f, 0.5f, 0, 0.f, true, 0.5f, false},
        {"player 36 behind falls", 100.f, 64.f, 0.5f, 2, 0.f, true, current, true},
        {"36 behind but the allowance is 2", 100.f, 64.f, 0.5f, 2, 2.f, true, 0.7f, false},
        {"36 behind, cooling down", 100.f, 64.f, 0.5f, 2, 0.f, false, 0.7f, false},
        {"near the finish 16 behind falls", 100.f, 84.f, 0.85f, 1, 0.f, true, current, true},
        {"near the finish 16 behind, allowance 1", 100.f, 84.f, 0.85f, 1, 1.f, true, 0.6f, false},
        {"player 16 ahead", 100.f, 116.f, 0.5f, 2, 0.f, true, 1.25f, false},
        {"level", 100.f, 100.f, 0.5f, 3, 0.f, true, 0.85f, false},
        {"level, rank 0 floor", 100.f, 100.f, 0.5f, 0, 0.f, true, 0.6f, false},
    };
    for (const NewerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const NewSpeed s = Newer(c.x, c.p, c.f, c.rank, c.distance, c.canFall, current);
        EXPECT_NEAR(s.speed, c.speed, 1e-5f);
        EXPECT_EQ(s.fall, c.fall);
    }
}

TEST(OpponentRules, TournamentSpeedAndTip) {
    // x 5 still belongs to the slow start, and 5.1 is past it. A true flag raises the speed to
    // 1.5, above the normal 1.
    EXPECT_FLOAT_EQ(Tournament(4.f, false), 0.6f);
    EXPECT_FLOAT_EQ(Tournament(5.f, false), 0.6f);
    EXPECT_FLOAT_EQ(Tournament(5.1f, false), 1.f);
    EXPECT_FLOAT_EQ(Tournament(100.f, true), 1.5f);
    struct Case { float z; bool tipped; };
    // The tipped band is 50 to 255 with both ends included, after the angle is wrapped into one
    // turn: -90 becomes 270 and is not tipped, 400 becomes 40 and is not, 770 becomes 50 and is.
    const Case cases[] = {{0.f, false}, {49.9f, false}, {50.f, true}, {180.f, true}, {255.f, true},
                          {255.1f, false}, {-90.f, false}, {-180.f, true}, {400.f, false}, {770.f, true}};
    for (const Case& c : cases) EXPECT_EQ(TournamentTipped(c.z), c.tipped) << "z " << c.z;
}

TEST(OpponentRules, SpawnSettings) {
    EXPECT_FLOAT_EQ(ClassicSettings(0).aiSpeed, 0.6f);
    EXPECT_FLOAT_EQ(ClassicSettings(3).aiSpeed, 0.9f);
    EXPECT_EQ(ClassicSettings(3).aiRank, 3);

    struct Case { int index, levelsDone, rank, flips; float distance, speed; };
    // With 0 to 2 levels done the rows fit rank (index + 1) / 2 in whole numbers, so index 1 and
    // index 2 share rank 1. From 3 levels on they fit index + 1. Distance equals the rank, and
    // flips stop at 0 instead of going negative for high indexes.
    const Case cases[] = {
        {0, 0, 0, 5, 0.f, 0.6f}, {1, 0, 1, 4, 1.f, 0.65f}, {2, 2, 1, 4, 1.f, 0.65f}, {3, 1, 2, 3, 2.f, 0.75f},
        {0, 3, 1, 5, 1.f, 0.65f}, {2, 3, 3, 3, 3.f, 0.85f}, {5, 10, 6, 0, 6.f, 1.15f}, {7, 10, 8, 0, 8.f, 1.35f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " levels " << c.levelsDone);
        const Settings s = NewerSettings(c.index, c.levelsDone);
        EXPECT_EQ(s.aiRank, c.rank);
        EXPECT_EQ(s.flipCount, c.flips);
        EXPECT_FLOAT_EQ(s.aiDistance, c.distance);
        EXPECT_NEAR(s.aiSpeed, c.speed, 1e-5f);
    }

    // Here the index becomes the rank and the top speed bonus, while aiSpeed stays at 1.
    const Settings t = TournamentSettings(2);
    EXPECT_EQ(t.aiRank, 2);
    EXPECT_FLOAT_EQ(t.aiSpeed, 1.f);
    EXPECT_FLOAT_EQ(t.maxSpeedBonus, 2.f);

    // The top speed climbs evenly from 3.5 to 5 over 32 levels, so 16 levels give 3.5 + 0.75 =
    // 4.25, and any further levels add nothing.
    EXPECT_FLOAT_EQ(NewerMaxSpeed(0), 3.5f);
    EXPECT_FLOAT_EQ(NewerMaxSpeed(16), 4.25f);
    EXPECT_FLOAT_EQ(NewerMaxSpeed(32), 5.f);
    EXPECT_FLOAT_EQ(NewerMaxSpeed(500), 5.f);
}

TEST(OpponentRules, FinishShareGuardsAMissingFinish) {
    // 50 of 200 is a quarter. A finish at zero or below must give 0, since dividing by it would
    // yield infinity or a negative share.
    EXPECT_FLOAT_EQ(FinishShare(50.f, 200.f), 0.25f);
    EXPECT_FLOAT_EQ(FinishShare(50.f, 0.f), 0.f);
    EXPECT_FLOAT_EQ(FinishShare(50.f, -10.f), 0.f);
}

}  // namespace
