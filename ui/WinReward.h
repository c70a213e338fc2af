#pragma once
// The arithmetic of the win flow, apart from its screens: what a won race pays, how far the item
// gauge stands before and after the win, and what the collect count-down writes.
#include <cstdint>
#include <vector>

struct GameSettings;

namespace win_reward {

// Boosted collects pay this many times the reward, and say so on their button.
inline constexpr int kBoostMultiplier = 3;

// A tournament race pays the nation's reward: a first win the growing reward, a repeat win the
// repeat reward. A campaign race pays the coins picked up, or softGainByCollectible x 5 without any.
// `recentNationDefeated` and `nationsDefeated` are as the race's end left them.
std::int64_t Compute(bool tournament, int opponentNation, int recentNationDefeated,
                     const std::vector<std::int32_t>& nationsDefeated, int currencyCount, const GameSettings& game);

// The gauge of the win panel: progress before and after this win, 0..1, with `levelGiftProgression`
// already counting the win. A count per gauge below 1 counts as 1.
struct Gauge {
    float current = 0.f, target = 0.f;
};
Gauge PanelGauge(int levelGiftProgression, int levelCountToUnlockBonus);
// The win popup's gauge: the same rule in whole percent, so both screens complete on the same win.
struct PopupGauge {
    int shownPercent = 0, targetPercent = 0;
    float targetRatio = 0.f;
};
PopupGauge PopupGaugeFor(int levelGiftProgression, int levelCountToUnlockBonus);

// The collect count-down's text value for `remaining` seconds of its one second: amount x remaining,
// rounded to the nearest integer with halves to even; never below 0.
std::int64_t CountdownValue(std::int64_t amount, float remaining);

// Percent text of a gauge value, rounded halves to even.
int Percent(float progress);

}  // namespace win_reward
