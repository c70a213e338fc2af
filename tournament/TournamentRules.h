#pragma once
// The arithmetic of the tournament and the leaderboard, apart from their screens: the cool-down
// clock, the opponent draws, the reward a nation pays and the plan of one leaderboard showing.
#include <cstdint>
#include <string>
#include <vector>

class Random;
struct GameSettings;

namespace tournament {

// Seconds left of the cool-down ending at `end` (UTC seconds) at `now`, in signed 64-bit so an end
// in the past is finished however far back it lies. Never more than `cooldown`: a clock set back
// does not stretch the wait. <= 0 means finished.
std::int64_t CooldownRemaining(std::uint32_t end, std::uint32_t now, std::uint32_t cooldown);
// The end time to keep: an end further away than one cool-down (the clock went back) is brought
// to now + cooldown; anything else is kept as it is.
std::uint32_t ClampedCooldownEnd(std::uint32_t end, std::uint32_t now, std::uint32_t cooldown);
// "HH:MM:SS" of a remaining time; whole days are not shown; negative reads as 00:00:00.
std::string CountdownText(std::int64_t remainingSeconds);

// What beating `nation` pays: the repeat reward when it is beaten already, else the first-win
// reward growing with the nations beaten so far.
std::int64_t NationReward(int nation, const std::vector<std::int32_t>& defeated, const GameSettings& game);

// A uniform nation index in [0, count) other than `current`. With a single nation there is no
// other: 0. With none: -1.
int DrawOpponent(int count, int current, Random& rng);
// The reroll pool: every nation once, undefeated nations twice.
std::vector<int> RerollPool(int count, const std::vector<std::int32_t>& defeated);
// A value of the pool other than `current`, uniform over the pool's positions; `current` when the
// pool holds nothing else.
int DrawFromPool(const std::vector<int>& pool, int current, Random& rng);

// One showing of the leaderboard: the player at `playerRank` climbs `winPoint` rows, `after` rows
// shown below the player. The climb stops at rank 1.
struct BoardPlan {
    int playerRank = 0;     // P, at fill time
    int climb = 0;          // rows climbed (winPoint, fewer near the top)
    int lowestRank = 0;     // first rank shown
    int endRank = 0;        // end of the ranks shown (exclusive)
    int rowCount = 0;
    int playerIndex = 0;    // list position of the player's row before the climb
    int emptyIndex = -1;    // list position of the placeholder at the destination; -1 without a climb
    int newRank = 0;        // the player's rank after the climb
};
BoardPlan PlanBoard(int playerRank, int winPoint, int after);

}  // namespace tournament
