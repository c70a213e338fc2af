#pragma once
// Small string helpers usable everywhere without pulling in <format> or iostreams at the call site.
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

namespace detail {
void AppendNumber(std::string& out, long long v);
void AppendNumber(std::string& out, unsigned long long v);
void AppendNumber(std::string& out, double v);
}  // namespace detail

// Concatenates strings and numbers: Cat("race ", 1, " took ", 41.3, "s").
// Floating point values are written with up to 6 significant digits, "C" locale.
template <class... A>
std::string Cat(const A&... parts) {
    std::string out;
    auto add = [&out](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, bool>) out += p ? "true" : "false";
        else if constexpr (std::is_same_v<T, char>) out += p;
        else if constexpr (std::is_floating_point_v<T>) detail::AppendNumber(out, static_cast<double>(p));
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) detail::AppendNumber(out, static_cast<long long>(p));
        else if constexpr (std::is_integral_v<T>) detail::AppendNumber(out, static_cast<unsigned long long>(p));
        else if constexpr (std::is_enum_v<T>) detail::AppendNumber(out, static_cast<long long>(p));
        else out += std::string_view(p);
    };
    (add(parts), ...);
    return out;
}

// Fixed number of decimals, "C" locale: Fixed(41.25, 1) == "41.3" (round half away from zero).
std::string Fixed(double v, int decimals);

}  // namespace eng
