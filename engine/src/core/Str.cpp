/*
 * Turns numbers into text, using std::to_chars for floating point so that the result does not
 * depend on the locale.
 */
#include "engine/Str.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace eng {
namespace detail {
void AppendNumber(std::string& out, long long v) { out += std::to_string(v); }
void AppendNumber(std::string& out, unsigned long long v) { out += std::to_string(v); }
void AppendNumber(std::string& out, double v) {
    char buf[64];
    // Six significant digits: 1234567.0 becomes 1.23457e+06.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, res.ptr);
}
}  // namespace detail

std::string Fixed(double v, int decimals) {
    if (decimals < 0) decimals = 0;
    const double scale = std::pow(10.0, decimals);
    // Rounding first decides ties: 2.5 with no decimals gives 3, where to_chars alone would give
    // 2.
    const double r = std::round(v * scale) / scale;  // std::round: half away from zero
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}
}  // namespace eng
