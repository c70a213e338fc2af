/*
 * Does the arithmetic for a won race: the payout, the gift gauge's step and the count-down text.
 * Both gauge forms start from PanelGauge, the popup one adding rounded percents, so the two
 * screens agree on which win fills it.
 */
#include "ui/WinReward.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "core/config/GameConfig.h"

namespace win_reward {

std::int64_t Compute(bool tournament, int n, int recent, const std::vector<std::int32_t>& beaten, int currencyCount,
                     const GameSettings& g) {
    if (tournament) {
        // A nation equal to recent counts as a first win even though it is already listed. With
        // beaten {3, 7} and n = 7, recent = 7 pays the base plus one increase; recent = 3 pays the
        // repeat reward.
        const bool beatenBefore = std::find(beaten.begin(), beaten.end(), n) != beaten.end();
        if (recent != n && beatenBefore) return g.gemDoneTournamentReward;
        const std::int64_t others = std::max<std::int64_t>(0, static_cast<std::int64_t>(beaten.size()) - 1);
        return static_cast<std::int64_t>(g.gemTournamentReward) + static_cast<std::int64_t>(g.gemTournamentRewardIncrease) * others;
    }
    if (currencyCount > 0) return currencyCount;
    return static_cast<std::int64_t>(g.softGainByCollectible) * 5;
}

Gauge PanelGauge(int p, int count) {
    count = std::max(1, count);
    const float inc = 1.f / static_cast<float>(count);
    // Floating-point remainder of the previous wins: a fresh record (0) stands at the first step.
    float a = std::fmod(static_cast<float>(p - 1), static_cast<float>(count));
    // fmod keeps the sign of p - 1, so a negative remainder is moved into range. With count 4, p =
    // 4 gives 0.75 to 1 and p = 5 starts again at 0 to 0.25.
    if (a < 0.f) a += static_cast<float>(count);
    return {inc * a, inc * (a + 1.f)};
}

PopupGauge PopupGaugeFor(int p, int count) {
    const Gauge g = PanelGauge(p, count);
    return {Percent(g.current), Percent(g.target), g.target};
}

std::int64_t CountdownValue(std::int64_t amount, float remaining) {
    // An amount of 25 at 0.5 gives 12.5, written as 12.
    const double v = std::nearbyint(static_cast<double>(amount) * static_cast<double>(remaining));  // halves to even
    return v < 0.0 ? 0 : static_cast<std::int64_t>(v);
}

int Percent(float progress) { return static_cast<int>(std::nearbyint(static_cast<double>(progress) * 100.0)); }

}  // namespace win_reward
