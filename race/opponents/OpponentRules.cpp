/*
 * Stateless pace rules: from the opponent's x, the player's p and the finish share f they choose a
 * speed factor, and from an index or a count of levels done the starting settings.
 */
#include "race/opponents/OpponentRules.h"

#include <algorithm>
#include <cmath>

namespace opponent_rules {

// The order matters, largest lead first: at x = 100, p = 70 gives 0.1, p = 80 gives 0.25 and p =
// 90 gives 0.5, or 0.35 late in the race.
ClassicSpeed Classic(float x, float p, float f, int aiRank) {
    if (x <= 5.f) return {0.75f, true};
    if (p < x - 25.f) return {0.1f, false};
    if (p < x - 15.f) return {0.25f, true};
    if (p < x - 5.f) return {f < 0.75f ? 0.5f : 0.35f, true};
    if (p > x + 25.f) return {1.f, true};
    if (f >= 0.75f) return {0.25f, true};
    return {std::max(static_cast<float>(aiRank) / 10.f + 0.6f, 0.5f), true};
}

NewSpeed Newer(float x, float p, float f, int aiRank, float aiDistance, bool canFall, float currentSpeed) {
    const float c = static_cast<float>(aiRank) / 10.f + 0.6f;
    if (x < 5.f) return {0.8f, false};
    if (p < x - 10.f) {
        // With aiDistance 3 and x = 100 a flip needs p below 62, or below 82 once f reaches 0.85.
        if (canFall && (p < x - 35.f - aiDistance || (f >= 0.85f && p < x - 15.f - aiDistance)))
            return {currentSpeed, true};
        if (p < x - 15.f) return {std::max(c, 0.6f) - 0.1f, false};
        return {std::max(c - 0.05f, 0.6f), false};
    }
    if (p > x + 15.f) return {1.25f, false};
    return {std::max(c - 0.05f, 0.6f), false};
}

float Tournament(float x, bool tippedOver) {
    if (tippedOver) return 1.5f;
    return x > 5.f ? 1.f : 0.6f;
}

bool TournamentTipped(float zDegrees) {
    if (!std::isfinite(zDegrees)) return false;
    float z = std::fmod(zDegrees, 360.f);
    // fmod keeps the sign: -120 becomes 240, tipped, while -60 becomes 300, upright.
    if (z < 0.f) z += 360.f;
    return z >= 50.f && z <= 255.f;
}

Settings ClassicSettings(int index) {
    Settings s;
    s.aiRank = index;
    s.aiSpeed = std::max(static_cast<float>(index) / 10.f + 0.6f, 0.6f);
    return s;
}

// Index 3 gives rank 2, 3 flips and speed 0.75 early on, later rank 4, 2 flips and 0.95.
Settings NewerSettings(int index, int totalLevelDoneCount) {
    const bool early = totalLevelDoneCount < 3;
    const int h = (index + 1) / 2;
    const int r = early ? h : index + 1;
    Settings s;
    s.aiDistance = static_cast<float>(r);
    s.aiRank = r;
    s.flipCount = std::max(0, 5 - (early ? h : index));
    s.aiSpeed = std::max(static_cast<float>(r) / 10.f + 0.6f - 0.05f, 0.6f);
    return s;
}

Settings TournamentSettings(int index) {
    Settings s;
    s.aiRank = index;
    s.aiSpeed = 1.f;
    s.maxSpeedBonus = static_cast<float>(index);
    return s;
}

float NewerMaxSpeed(int totalLevelDoneCount) {
    // The cap of 5 is reached at 32 levels.
    return std::min(static_cast<float>(std::max(0, totalLevelDoneCount)) * 0.046875f + 3.5f, 5.f);
}

float FinishShare(float x, float finishX) {
    // The negated comparison also catches a NaN finish.
    if (!(finishX > 1e-4f) || !std::isfinite(x)) return 0.f;
    return x / finishX;
}

}  // namespace opponent_rules
