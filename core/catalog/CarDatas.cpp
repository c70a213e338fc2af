/*
 * Blends a car's two stored stat records into the stats for one upgrade level, with fallbacks when
 * records are absent.
 */
#include "core/catalog/CarDatas.h"

#include <algorithm>

namespace {
// One static object, so the getters can return a reference that stays valid even when the list is
// empty.
const CarStats& DefaultStats() {
    static const CarStats stats;
    return stats;
}
}  // namespace

const CarStats& CarDatas::minCarStats() const {
    return listCarStats.empty() ? DefaultStats() : listCarStats[0];
}

const CarStats& CarDatas::maxCarStats() const {
    if (listCarStats.empty()) return DefaultStats();
    return listCarStats.size() > 1 ? listCarStats[1] : listCarStats[0];
}

CarStats CarDatas::GetCarStat(int level, int carUpgradeCount) const {
    if (carUpgradeCount < 1 || level <= 0) return minCarStats();
    if (level >= carUpgradeCount) return maxCarStats();
    const CarStats& lo = minCarStats();
    const CarStats& hi = maxCarStats();
    // Both ends have returned by now, so t lies strictly between 0 and 1: level 2 of 5 gives 0.4,
    // and a value going from 100 to 200 becomes 140.
    const float t = static_cast<float>(level) / static_cast<float>(carUpgradeCount);
    auto lerp = [t](float a, float b) { return a + t * (b - a); };
    CarStats out;
    out.wheelSpeed = lerp(lo.wheelSpeed, hi.wheelSpeed);
    out.acceleration = lerp(lo.acceleration, hi.acceleration);
    out.friction = lerp(lo.friction, hi.friction);
    out.listStats.resize(lo.listStats.size());
    for (std::size_t i = 0; i < lo.listStats.size(); ++i) {
        // A maximum with fewer gauges keeps the minimum's value for the missing ones.
        const float top = i < hi.listStats.size() ? hi.listStats[i] : lo.listStats[i];
        out.listStats[i] = lerp(lo.listStats[i], top);
    }
    return out;
}
