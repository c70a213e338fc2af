// Force-included into every web translation unit: what libc++ 13 lacks and the game uses.
#pragma once
#ifdef __cplusplus
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if !defined(__cpp_lib_to_chars)
// Floating-point std::to_chars / std::from_chars through printf and strtod (the C locale is the only
// one a WebAssembly program has, so the decimal point is always '.').
namespace std {
namespace ridge_compat {
inline to_chars_result Put(char* first, char* last, const char* text, int n) {
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    memcpy(first, text, static_cast<size_t>(n));
    return {first + n, errc{}};
}
template <class T> T Parse(const char* s) {
    if constexpr (is_same_v<T, float>) return strtof(s, nullptr);
    else return strtod(s, nullptr);
}
// The shortest text that reads back as the same value; like std::to_chars, the shorter of the
// plain and the exponent form, the plain one on a tie.
template <class T> to_chars_result Shortest(char* first, char* last, T v) {
    char sci[64];
    int n = 0, digits = 1;
    if (!isfinite(v)) {
        n = snprintf(sci, sizeof sci, "%g", static_cast<double>(v));
        return Put(first, last, sci, n);
    }
    constexpr int kMax = is_same_v<T, float> ? 9 : 17;
    for (; digits <= kMax; ++digits) {
        n = snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
        if (Parse<T>(sci) == v) break;
    }
    if (digits > kMax) digits = kMax;
    n = snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(v));
    const char* e = strchr(sci, 'e');
    const int exp10 = e ? atoi(e + 1) : 0;
    char plain[400];
    const int decimals = digits - 1 - exp10 > 0 ? digits - 1 - exp10 : 0;
    int m = snprintf(plain, sizeof plain, "%.*f", decimals, static_cast<double>(v));
    if (m > 0 && m < static_cast<int>(sizeof plain) && Parse<T>(plain) == v && m <= n) return Put(first, last, plain, m);
    return Put(first, last, sci, n);
}
template <class T> to_chars_result Precise(char* first, char* last, T v, chars_format fmt, int precision) {
    char buf[400];
    const char* format = fmt == chars_format::fixed ? "%.*f" : fmt == chars_format::scientific ? "%.*e" : "%.*g";
    const int n = snprintf(buf, sizeof buf, format, precision, static_cast<double>(v));
    return Put(first, last, buf, n);
}
template <class T> from_chars_result ParseFloat(const char* first, const char* last, T& value) {
    char buf[512];
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (p == last || !(isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, errc::invalid_argument};  // no leading blanks or '+', as std::from_chars
    size_t len = static_cast<size_t>(last - first);
    if (len >= sizeof buf) len = sizeof buf - 1;
    memcpy(buf, first, len);
    buf[len] = 0;
    if (len >= static_cast<size_t>(p - first) + 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        buf[p - first + 1] = 0;  // no hexadecimal in the general format: read the "0" alone
    char* end = nullptr;
    errno = 0;
    const T v = is_same_v<T, float> ? static_cast<T>(strtof(buf, &end)) : static_cast<T>(strtod(buf, &end));
    if (end == buf) return {first, errc::invalid_argument};
    const char* stop = first + (end - buf);
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}
}  // namespace ridge_compat

inline to_chars_result to_chars(char* f, char* l, double v) { return ridge_compat::Shortest(f, l, v); }
inline to_chars_result to_chars(char* f, char* l, float v) { return ridge_compat::Shortest(f, l, v); }
inline to_chars_result to_chars(char* f, char* l, double v, chars_format fmt, int precision) {
    return ridge_compat::Precise(f, l, v, fmt, precision);
}
inline to_chars_result to_chars(char* f, char* l, float v, chars_format fmt, int precision) {
    return ridge_compat::Precise(f, l, v, fmt, precision);
}
inline from_chars_result from_chars(const char* f, const char* l, double& v, chars_format = chars_format::general) {
    return ridge_compat::ParseFloat(f, l, v);
}
inline from_chars_result from_chars(const char* f, const char* l, float& v, chars_format = chars_format::general) {
    return ridge_compat::ParseFloat(f, l, v);
}
}  // namespace std
#endif
#endif
