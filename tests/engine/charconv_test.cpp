// Number text as the save, the remote settings and the logs write and read it. The browser build gets
// the floating-point <charconv> from a shim: the same table must hold on both.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include <engine/Str.h>

namespace {

// This to_chars overload takes no format or precision, so it gives the fewest digits that still
// read back as the same double. It writes no terminating zero, hence the string built up to r.ptr.
std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}

TEST(CharconvTest, ShortestTextReadsBackAndPrefersThePlainForm) {
    // The shorter of plain and exponent form wins, and a tie goes to plain. 1.2345678901234568e20
    // takes 21 characters in plain form against 22 with an exponent, so it stays plain; at e25
    // plain would need 26.
    const struct { double v; const char* text; } cases[] = {
        {0.1, "0.1"}, {0.3, "0.3"}, {-2.5, "-2.5"}, {100, "100"}, {0, "0"}, {12345.678, "12345.678"},
        {1e20, "1e+20"}, {1e15, "1e+15"}, {1e-5, "1e-05"}, {1.5e-7, "1.5e-07"},
        {1.2345678901234568e20, "123456789012345683968"}, {1.2345678901234568e25, "1.2345678901234568e+25"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shortest(c.v), c.text) << c.v;
        double back = 0;
        const std::string s = Shortest(c.v);
        const auto r = std::from_chars(s.data(), s.data() + s.size(), back);
        EXPECT_EQ(r.ec, std::errc{}) << s;
        EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
        EXPECT_EQ(back, c.v) << s;
    }
    // 12345.5 needs seven characters, so three bytes must give an error instead of cut text.
    char tiny[3];
    EXPECT_EQ(std::to_chars(tiny, tiny + sizeof tiny, 12345.5).ec, std::errc::value_too_large);
}

TEST(CharconvTest, ReadingStopsWhereTheNumberEndsAndRefusesWhatFromCharsRefuses) {
    // `used` counts the characters consumed. It is 0 when no number starts the text, yet 5 for
    // "1e400": an out-of-range number is still read to its end.
    const struct { const char* text; std::errc ec; int used; double value; } cases[] = {
        {"3.25", std::errc{}, 4, 3.25},
        {"-0.5x", std::errc{}, 4, -0.5},
        {"7e2,", std::errc{}, 3, 700},
        {"0x10", std::errc{}, 1, 0},  // no hexadecimal in the general format
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"abc", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
        {"1e400", std::errc::result_out_of_range, 5, 0},
    };
    for (const auto& c : cases) {
        const std::string s = c.text;
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        EXPECT_EQ(r.ec, c.ec) << s;
        EXPECT_EQ(r.ptr - s.data(), c.used) << s;
        if (c.ec == std::errc{}) EXPECT_EQ(v, c.value) << s;
    }
    float f = 0;
    const std::string half = "0.5";
    EXPECT_EQ(std::from_chars(half.data(), half.data() + half.size(), f).ec, std::errc{});
    EXPECT_EQ(f, 0.5f);
}

TEST(CharconvTest, LogNumbersUseSixSignificantDigitsAndFixedRounds) {
    EXPECT_EQ(eng::Cat(41.3), "41.3");
    // 0.1f widens to about 0.1000000015, which six significant digits hide.
    EXPECT_EQ(eng::Cat(0.1f), "0.1");
    EXPECT_EQ(eng::Cat(1.0 / 3.0), "0.333333");
    EXPECT_EQ(eng::Cat(1e-7), "1e-07");
    EXPECT_EQ(eng::Cat(1234567.0), "1.23457e+06");
    // The double nearest 2.675 lies slightly below it, so rounding its exact binary value would
    // give 2.67.
    EXPECT_EQ(eng::Fixed(2.675, 2), "2.68");
    EXPECT_EQ(eng::Fixed(-1.5, 0), "-2");
    EXPECT_EQ(eng::Fixed(7, 3), "7.000");
}

}  // namespace
