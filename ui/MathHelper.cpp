/*
 * Turns integers into menu text by slicing their decimal digit string, so no floating-point
 * rounding can creep in; the culture supplies only the separators, and the overload without one
 * reads the current culture at each call.
 */
#include "ui/MathHelper.h"

#include <algorithm>

#include "core/ApplicationManager.h"
#include "core/Culture.h"

namespace {
// Indexed by the number of whole thousands groups dropped; the largest 64-bit value has 20 digits
// and so reaches index 6, "Qi".
constexpr const char* kSuffixes[] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc", "Un", "Du"};
}

std::string MathHelper::ConvertToEngineeringNotation(std::uint64_t value, int significantNumbers, int decimalCount) {
    return ConvertToEngineeringNotation(value, significantNumbers, decimalCount, ApplicationManager::currentCulture);
}

std::string MathHelper::ConvertToEngineeringNotation(std::uint64_t value, int significantNumbers, int decimalCount,
                                                     const Culture& culture) {
    const std::string s = std::to_string(value);
    const int n = static_cast<int>(s.size());
    if (n <= significantNumbers) return s;
    // Size of the leading digit group, 1 to 3. With the default limits 12345 has n = 5 and g = 2:
    // "12", then one decimal "3", then suffix (5 - 1) / 3 = 1, giving "12.3K" in English.
    const int g = n % 3 == 0 ? 3 : n % 3;
    std::string text = s.substr(0, static_cast<size_t>(g));
    const int k = significantNumbers - g;
    if (k > 0 && decimalCount > 0) {
        std::string decimals = s.substr(static_cast<size_t>(g), static_cast<size_t>(std::min(k, decimalCount)));
        // The general format drops trailing zeros (1.00 -> 1, 1.50 -> 1.5).
        while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
        if (!decimals.empty()) text += culture.decimalSeparator + decimals;
    }
    const size_t suffix = static_cast<size_t>((n - 1) / 3);
    return text + (suffix < std::size(kSuffixes) ? kSuffixes[suffix] : "");
}

std::string MathHelper::FormatGrouped(long long value, const Culture& culture) {
    const bool negative = value < 0;
    // Adding 1 before negating keeps the lowest long long in range; the unsigned 1 then restores
    // the magnitude.
    std::string digits = std::to_string(negative ? -(value + 1) + 1ull : static_cast<unsigned long long>(value));
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += culture.groupSeparator;
        out += digits[static_cast<size_t>(i)];
    }
    return negative ? "-" + out : out;
}
