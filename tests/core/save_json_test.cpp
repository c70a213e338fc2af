// The JSON text inside product.sav: exact layout, string escaping, and the overlay rules.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "core/SavedDatasJson.h"
#include "save_support.h"

namespace {

// The file format: every field in declared order, compact.
constexpr const char* kDefaultRecordJson =
    "{\"lastApplicationLaunchTime\":0,\"consecutiveDaysLaunches\":0,\"lastApplicationQuitTime\":0,"
    "\"firstApplicationLaunchTime\":0,\"sessionCount\":0,\"lifetimeCollect\":0,\"rateboxShown\":0,"
    "\"softCurrency\":0,\"hardCurrency\":0,\"playerName\":\"YOU\",\"playerRank\":1,"
    "\"playerLeaderboardRank\":15000,\"playerLeaderboardScore\":1000,\"selectedNationIndex\":-1,"
    "\"recentNationDefeated\":-1,\"nationsDefeated\":[],\"tournamentCooldownRemainingTime\":0,"
    "\"tournamentIsUnlocked\":false,\"garageIsUnlocked\":false,\"lastRndOpponentNationIndex\":-1,"
    "\"tournamentDoneCount\":0,\"lastDailyGiftDate\":0,\"lastDailyVIPGiftDate\":0,\"lastWeeklyVIPGiftDate\":0,"
    "\"weeklyVIPGiftProgression\":0,\"selectedBody\":0,\"unlockedBodies\":[],\"selectedWheel\":0,"
    "\"unlockedWheels\":[],\"selectedFlag\":0,\"unlockedFlags\":[],\"selectedFx\":0,\"unlockedFxs\":[],"
    "\"selectedCar\":0,\"unlockedCars\":[],\"carLevels\":[],\"levelProgression\":0,"
    "\"postGameLevelDoneCount\":0,\"totalLevelDoneCount\":0,\"levelGiftProgression\":0,"
    "\"haveCompleteTutorial\":false}";

// The fixture adds nothing of its own. The tests work on strings and records in memory; the part
// of the base they lean on is the captured log, which shows whether a refused member was named.
class SaveJson : public savetest::DataFolderTest {};

// The whole text is compared, so a renamed, reordered, added or removed field fails here, as does
// a stray space or a changed default. Such a change needs the expected text above changed with it.
TEST_F(SaveJson, DefaultRecordIsTheExactCompactText) {
    EXPECT_EQ(SavedDatasToJson(SavedDatas{}), kDefaultRecordJson);
}

// The numbers sit at the ends of their types. 18446744073709551615 is far above 2^53, so a writer
// or reader that went through a double would round it and the comparison at the end would fail.
TEST_F(SaveJson, ExtremeValuesAndListsAreWrittenAsPlainIntegers) {
    SavedDatas r;
    r.softCurrency = std::numeric_limits<std::uint64_t>::max();
    r.rateboxShown = std::numeric_limits<std::int32_t>::min();
    r.lastApplicationQuitTime = std::numeric_limits<std::uint32_t>::max();
    r.carLevels = {0, -1, 2147483647};
    r.garageIsUnlocked = true;
    const std::string text = SavedDatasToJson(r);
    // Each searched fragment runs from the opening quote of the name to the comma after the value,
    // so a longer name or a number with extra digits cannot match by accident.
    EXPECT_NE(text.find("\"softCurrency\":18446744073709551615,"), std::string::npos);
    EXPECT_NE(text.find("\"rateboxShown\":-2147483648,"), std::string::npos);
    EXPECT_NE(text.find("\"lastApplicationQuitTime\":4294967295,"), std::string::npos);
    EXPECT_NE(text.find("\"carLevels\":[0,-1,2147483647],"), std::string::npos);
    EXPECT_NE(text.find("\"garageIsUnlocked\":true,"), std::string::npos);

    // The read starts from a default record, so the non-default values in it can only have come
    // from the text.
    SavedDatas back;
    const auto overlay = OverlaySavedDatasJson(text, back);
    ASSERT_TRUE(overlay.ok);
    EXPECT_TRUE(overlay.rejected.empty());
    EXPECT_EQ(back, r);
}

// A name is free text, so it must not be able to end its own string or add members to the record.
// The explicit length 22 keeps the NUL inside the third name; without it the string would stop
// there.
TEST_F(SaveJson, HostilePlayerNamesRoundTrip) {
    const std::string names[] = {
        "\"}, \"softCurrency\": 999999999, \"x\":\"",  // an injection attempt
        "back\\slash\\\\ and \\\"",
        std::string("tab\tnl\ncr\rbell\x07nul\0end", 22),
        "\x1F\x7F",
        "Zo\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81 \xE2\x80\xA8",  // é € 🏁 U+2028
        "</script>/",
        "",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        SavedDatas r;
        r.playerName = name;
        const std::string text = SavedDatasToJson(r);
        // Syntax is checked before the text is read back, so a missing escape shows up as bad JSON
        // and not as a puzzling mismatch further down.
        ASSERT_TRUE(nlohmann::json::accept(text));
        // The compact layout has no line breaks of its own, so a newline found here would be one
        // from the name that was written raw.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        SavedDatas back;
        const auto overlay = OverlaySavedDatasJson(text, back);
        ASSERT_TRUE(overlay.ok) << overlay.error;
        EXPECT_EQ(back.playerName, name);
        // The first name carries its own softCurrency of 999999999. Had its quote closed the
        // string early, that number could have landed in the record in place of the default 0.
        EXPECT_EQ(back.softCurrency, 0u);
    }
}

// 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence that the end of the name cuts
// short. Each becomes one U+FFFD (EF BF BD), so a damaged name still gives a file that loads.
TEST_F(SaveJson, MalformedUtf8InANameBecomesReplacementCharacters) {
    SavedDatas r;
    // The literal is split because a hex escape takes in as many hex digits as follow, and 'b' is
    // one: written together it would be read as \xFFb.
    r.playerName = "a\xFF" "b\xC3";
    const std::string text = SavedDatasToJson(r);
    ASSERT_TRUE(nlohmann::json::accept(text));
    SavedDatas back;
    ASSERT_TRUE(OverlaySavedDatasJson(text, back).ok);
    EXPECT_EQ(back.playerName, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(SaveJson, QuoteEscapesControlCharacters) {
    EXPECT_EQ(JsonQuote(std::string("\"\\\b\f\n\r\t\x01\x1F", 9)), "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\"");
}

TEST_F(SaveJson, OverlayKeepsDefaultsForMissingMembersAndIgnoresUnknownOnes) {
    SavedDatas r;
    // Unknown members, nested ones too, are skipped without being listed as rejected. That list is
    // for members the record knows but whose value does not fit.
    const auto overlay =
        OverlaySavedDatasJson(R"({"sessionCount":7,"unknownThing":{"deep":[1,2]},"carLevels":[4,5]})", r);
    ASSERT_TRUE(overlay.ok);
    EXPECT_TRUE(overlay.rejected.empty());
    SavedDatas expected;
    expected.sessionCount = 7;
    expected.carLevels = {4, 5};
    EXPECT_EQ(r, expected);
    // The literals are checked as well, because `expected` starts from the same defaults and would
    // follow a changed default without failing.
    EXPECT_EQ(r.playerRank, 1u);
    EXPECT_EQ(r.playerName, "YOU");
}

TEST_F(SaveJson, BadMembersKeepTheirDefaultAndAreNamed) {
    struct Case {
        const char* member;
        const char* json;
    };
    // Numbers sit one step outside the range: 4294967296 is 2^32, 2147483648 is one past the
    // 32-bit signed maximum, 18446744073709551616 is 2^64. Nothing is converted, so "12", 1.5 and
    // 1 for a bool are refused. One bad element refuses its whole list: [0,"1"] leaves it empty,
    // not {0}.
    const Case cases[] = {
        {"sessionCount", R"({"sessionCount":-1})"},
        {"sessionCount", R"({"sessionCount":4294967296})"},
        {"sessionCount", R"({"sessionCount":"12"})"},
        {"sessionCount", R"({"sessionCount":1.5})"},
        {"sessionCount", R"({"sessionCount":null})"},
        {"rateboxShown", R"({"rateboxShown":2147483648})"},
        {"rateboxShown", R"({"rateboxShown":-2147483649})"},
        {"softCurrency", R"({"softCurrency":-5})"},
        {"softCurrency", R"({"softCurrency":18446744073709551616})"},
        {"playerName", R"({"playerName":42})"},
        {"playerRank", R"({"playerRank":true})"},
        {"tournamentIsUnlocked", R"({"tournamentIsUnlocked":1})"},
        {"unlockedBodies", R"({"unlockedBodies":[0,"1"]})"},
        {"unlockedBodies", R"({"unlockedBodies":[0,2147483648]})"},
        {"unlockedBodies", R"({"unlockedBodies":[[0]]})"},
        {"unlockedBodies", R"({"unlockedBodies":{"0":0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Several cases name the same member, so a line logged by an earlier case would satisfy
        // the check below if it stayed.
        m_log.clear();
        SavedDatas r;
        r.levelProgression = 3;  // a member the text does not touch
        // The good member goes in right after the opening brace, giving
        // {"levelProgression":9,"sessionCount":-1} for the first case. The 3 set above must turn
        // into 9 although its neighbour is refused.
        const auto overlay = OverlaySavedDatasJson(std::string(c.json).insert(1, R"("levelProgression":9,)"), r);
        ASSERT_TRUE(overlay.ok);
        ASSERT_EQ(overlay.rejected.size(), 1u);
        EXPECT_EQ(overlay.rejected[0], c.member);
        EXPECT_TRUE(Logged(std::string("\"") + c.member + "\""));
        // The bad member kept its default; the good one next to it was still read.
        SavedDatas expected;
        expected.levelProgression = 9;
        EXPECT_EQ(r, expected);
    }
}

// A text that is not one complete, strict JSON object fails as a whole, unlike a bad member, which
// is dropped alone. Trailing commas, comments, single quotes and text after the closing brace
// count as failures.
TEST_F(SaveJson, TextThatIsNotAnObjectFailsTheLoad) {
    const char* texts[] = {"", "[]", "[1,2]", "\"str\"", "42", "null", "{", "{\"a\":1}x", "{'a':1}",
                           "{\"sessionCount\":3,}", "{\"a\":1} // comment"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        SavedDatas r;
        // The value 5 differs from the default 0, so the last check tells an untouched record from
        // one that was reset. It also shows that the 3 in the trailing-comma text is not applied
        // before the error is found.
        r.sessionCount = 5;
        const auto overlay = OverlaySavedDatasJson(text, r);
        EXPECT_FALSE(overlay.ok);
        EXPECT_FALSE(overlay.error.empty());
        EXPECT_EQ(r.sessionCount, 5u);
    }
}

TEST_F(SaveJson, DeeplyNestedJunkDoesNotCrash) {
    // The brackets balance, so this is valid JSON under an unknown name and must load as defaults.
    // A reader that called itself once per level would go 200000 calls deep and could run out of
    // stack.
    std::string text = "{\"junk\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    SavedDatas r;
    const auto overlay = OverlaySavedDatasJson(text, r);
    EXPECT_TRUE(overlay.ok);
    EXPECT_EQ(r, SavedDatas{});
}

}  // namespace
