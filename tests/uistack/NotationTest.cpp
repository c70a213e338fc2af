// Short number format of the menus and the grouped integers of counting labels.
#include <gtest/gtest.h>

#include "core/Culture.h"
#include "ui/MathHelper.h"

namespace {
// An unknown name gives the first culture instead of an error, so a misspelt one can show up as
// wrong separators in the checks. The list must not be empty.
const Culture& Named(const char* name) {
    for (const Culture& c : Cultures::All())
        if (c.name == name) return c;
    return Cultures::All().front();
}

struct NotationCase {
    std::uint64_t value;
    const char* english;
    const char* french;
};
}  // namespace

TEST(EngineeringNotation, Table) {
    // The rows sit on both sides of a change of unit, such as 999999 and 1000000. Three digits are
    // kept and trailing zeros go, so 1500000000 gives 1.5B. The last value is the largest that 64
    // bits hold.
    const NotationCase cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1K", "1K"},
        {1050, "1.05K", "1,05K"},
        {1234, "1.23K", "1,23K"},
        {1999, "1.99K", "1,99K"},  // dropped, not rounded
        {12345, "12.3K", "12,3K"},
        {123456, "123K", "123K"},
        {999999, "999K", "999K"},
        {1000000, "1M", "1M"},
        {1234567, "1.23M", "1,23M"},
        {1500000000ull, "1.5B", "1,5B"},
        {2000000000000ull, "2T", "2T"},
        {7770000000000000ull, "7.77Qa", "7,77Qa"},
        {18446744073709551615ull, "18.4Qi", "18,4Qi"},
    };
    for (const NotationCase& c : cases) {
        EXPECT_EQ(MathHelper::ConvertToEngineeringNotation(c.value, 3, 3, Named("en-US")), c.english) << c.value;
        EXPECT_EQ(MathHelper::ConvertToEngineeringNotation(c.value, 3, 3, Named("fr-FR")), c.french) << c.value;
    }
}

TEST(EngineeringNotation, GroupedIntegers) {
    EXPECT_EQ(MathHelper::FormatGrouped(1234567, Named("en-US")), "1,234,567");
    EXPECT_EQ(MathHelper::FormatGrouped(1234567, Named("de-DE")), "1.234.567");
    // The minus sign stays in front and does not count as a digit of the first group.
    EXPECT_EQ(MathHelper::FormatGrouped(-1000, Named("fr-FR")), "-1 000");
    EXPECT_EQ(MathHelper::FormatGrouped(999, Named("en-US")), "999");
    EXPECT_EQ(MathHelper::FormatGrouped(0, Named("en-US")), "0");
}
