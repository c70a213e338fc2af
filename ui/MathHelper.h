#pragma once
// Number formats of the menus.
#include <cstdint>
#include <string>

struct Culture;

namespace MathHelper {
// Short form of a count: 1234 -> "1.23K" (suffixes K, M, B, T, Qa, Qi, ...), with the decimal
// separator of ApplicationManager::currentCulture. Digits past the kept ones are dropped, not rounded.
std::string ConvertToEngineeringNotation(std::uint64_t value, int significantNumbers = 3, int decimalCount = 3);
std::string ConvertToEngineeringNotation(std::uint64_t value, int significantNumbers, int decimalCount, const Culture& culture);
// Grouped integer ("n0"): 1234567 -> "1,234,567" in English, "1 234 567" in French.
std::string FormatGrouped(long long value, const Culture& culture);
}  // namespace MathHelper
