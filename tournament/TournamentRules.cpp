/*
 * Works out each answer from its arguments and keeps no state; the two draws also advance the
 * generator they are handed. Times arrive as unsigned seconds and are widened to signed 64 bits
 * before subtracting, so an end before now comes out negative instead of wrapping to a huge wait.
 * RerollPool expresses odds by repeating indexes, and DrawFromPool then picks by position.
 */
#include "tournament/TournamentRules.h"

#include <algorithm>
#include <cstdio>

#include "core/Random.h"
#include "core/config/GameConfig.h"

namespace tournament {

std::int64_t CooldownRemaining(std::uint32_t end, std::uint32_t now, std::uint32_t cooldown) {
    const std::int64_t left = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(now);
    return std::min<std::int64_t>(left, cooldown);
}

std::uint32_t ClampedCooldownEnd(std::uint32_t end, std::uint32_t now, std::uint32_t cooldown) {
    const std::int64_t left = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(now);
    if (left <= static_cast<std::int64_t>(cooldown)) return end;
    // Summed in 64 bits and capped, because a wrapped 32-bit end would lie in the past and finish
    // the wait at once.
    const std::int64_t capped = static_cast<std::int64_t>(now) + cooldown;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(capped, UINT32_MAX));
}

std::string CountdownText(std::int64_t s) {
    if (s < 0) s = 0;
    const long long h = (s / 3600) % 24, m = (s / 60) % 60, sec = s % 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, sec);
    return buf;
}

std::int64_t NationReward(int nation, const std::vector<std::int32_t>& defeated, const GameSettings& game) {
    if (std::find(defeated.begin(), defeated.end(), nation) != defeated.end()) return game.gemDoneTournamentReward;
    return static_cast<std::int64_t>(game.gemTournamentReward) +
           static_cast<std::int64_t>(defeated.size()) * game.gemTournamentRewardIncrease;
}

int DrawOpponent(int count, int current, Random& rng) {
    if (count <= 0) return -1;
    if (count == 1) return 0;
    // One draw over the other count - 1 indexes: uniform, and it always ends.
    if (current < 0 || current >= count) return rng.Range(0, count);
    // With count 5 and current 2 the draw gives 0 to 3: 0 and 1 stay, 2 and 3 become 3 and 4.
    const int pick = rng.Range(0, count - 1);
    return pick >= current ? pick + 1 : pick;
}

std::vector<int> RerollPool(int count, const std::vector<std::int32_t>& defeated) {
    std::vector<int> pool;
    for (int i = 0; i < count; ++i) {
        pool.push_back(i);
        if (std::find(defeated.begin(), defeated.end(), i) == defeated.end()) pool.push_back(i);
    }
    return pool;
}

int DrawFromPool(const std::vector<int>& pool, int current, Random& rng) {
    // From the pool {0, 0, 1, 2, 2} with current 0, {1, 2, 2} is left, so nation 2 comes up twice
    // as often as 1.
    std::vector<int> others;
    for (int v : pool)
        if (v != current) others.push_back(v);
    if (others.empty()) return current;
    return others[static_cast<std::size_t>(rng.Range(0, static_cast<int>(others.size())))];
}

// Rank 10 climbing 4 with 3 after gives newRank 6 and shows ranks 3 to 12: rowCount 10,
// playerIndex 7, emptyIndex 3.
BoardPlan PlanBoard(int playerRank, int winPoint, int after) {
    BoardPlan p;
    p.playerRank = std::max(1, playerRank);
    p.climb = std::clamp(winPoint, 0, p.playerRank - 1);
    after = std::max(0, after);
    p.newRank = p.playerRank - p.climb;
    p.lowestRank = std::max(1, p.playerRank - p.climb - after);
    p.endRank = p.playerRank + after;
    p.rowCount = p.endRank - p.lowestRank;
    p.playerIndex = p.playerRank - p.lowestRank;
    p.emptyIndex = p.climb > 0 ? p.newRank - p.lowestRank : -1;
    return p;
}

}  // namespace tournament
