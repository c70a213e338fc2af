/*
 * Holds the spellings of the catalog's enums and turns a wheel description into a polygon. Each
 * name table is built on its first call and handed out by reference, so callers can keep it. The
 * two ToString functions use the enum value as an index into these tables, so a new enum value
 * needs its name at the same position.
 */
#include "core/catalog/UnlockableContent.h"

#include <cmath>

#include "core/catalog/Enviro.h"

const std::vector<std::string_view>& UnlockableContentTypeNames() {
    static const std::vector<std::string_view> names = {"BODY", "WHEEL", "FLAG", "FX", "CAR"};
    return names;
}

const std::vector<std::string_view>& ClaimTypeNames() {
    static const std::vector<std::string_view> names = {"Shop", "RV", "Tournament", "Mission", "Premium", "VIP"};
    return names;
}

const std::vector<std::string_view>& PaintStyleNames() {
    static const std::vector<std::string_view> names = {"solid", "twoTone", "stripe", "racing",
                                                        "camo",  "checker", "flames"};
    return names;
}

const std::vector<std::string_view>& FlagPatternNames() {
    static const std::vector<std::string_view> names = {
        "solid",  "horizontalStripes", "verticalStripes", "cross",   "nordicCross", "saltire",
        "disc",   "triangle",          "checker",         "diagonal", "chevron",    "star"};
    return names;
}

const std::vector<std::string_view>& EnviroTypeNames() {
    static const std::vector<std::string_view> names = {"Green", "Beach", "Snow", "Lava",
                                                        "Mars",  "RockySea", "Forest"};
    return names;
}

// The range check comes first because a cast integer can lie outside the enum. Returning data() as
// a C string works since the views cover whole string literals, which end in a null character.
const char* ToString(UnlockableContentType kind) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kUnlockableContentTypeCount) return "UNKNOWN";
    return UnlockableContentTypeNames()[static_cast<std::size_t>(k)].data();
}

const char* ToString(ClaimType claim) {
    const int k = static_cast<int>(claim);
    if (k < 0 || k >= static_cast<int>(ClaimTypeNames().size())) return "Unknown";
    return ClaimTypeNames()[static_cast<std::size_t>(k)].data();
}

// With treadCount 4 and treadDepth 0.2 this gives 12 points. The first lug has its groove at 0
// degrees, radius 0.8, then outer points at 22.5 and 67.5 degrees; the next groove follows at 90.
std::vector<glm::vec2> BuildWheelOutline(const WheelModelDatas& wheel) {
    constexpr float kTau = 6.28318530718f;
    std::vector<glm::vec2> pts;
    auto at = [](float angle, float radius) {
        // Angle 0 is straight up; counter-clockwise.
        return glm::vec2(-std::sin(angle) * radius, std::cos(angle) * radius);
    };
    if (wheel.treadCount <= 0 || wheel.treadDepth <= 0.f) {
        // Fewer than three sides would enclose no area, so a triangle is the minimum.
        const int sides = wheel.sides < 3 ? 3 : wheel.sides;
        for (int i = 0; i < sides; ++i) pts.push_back(at(kTau * static_cast<float>(i) / static_cast<float>(sides), 1.f));
        return pts;
    }
    // Each lug: a groove point between two points on the outer radius.
    const float base = 1.f - wheel.treadDepth;
    const int lugs = wheel.treadCount;
    for (int i = 0; i < lugs; ++i) {
        const float a0 = kTau * static_cast<float>(i) / static_cast<float>(lugs);
        const float step = kTau / static_cast<float>(lugs);
        pts.push_back(at(a0, base));
        pts.push_back(at(a0 + step * 0.25f, 1.f));
        pts.push_back(at(a0 + step * 0.75f, 1.f));
    }
    return pts;
}
