// The shipped configuration loads clean, and broken edits are reported by file and field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <engine/Files.h>

#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"
#include "support/TestSupport.h"

namespace {

// Feeds GameConfig the shipped JSON, whole or with one value changed, and checks the return value,
// the DataReport and the log. ShippedText reads the file afresh for each use, so an edit made by
// one test never reaches another. The parameterized suite turns each table row into one edited
// document. The standalone tests cover a missing file, unparsable text and the values a record
// holds before loading or after a rejected field.
const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;
const std::string kFile = "config/game_config.json";

// A missing file fails the test through EXPECT, because ASSERT cannot return from a function that
// yields a value. The "{}" fallback keeps the later parsing from throwing on empty text.
std::string ShippedText() {
    auto text = eng::Files::ReadAll(kDataDir + "/" + kFile);
    EXPECT_TRUE(text.has_value()) << "shipped " << kFile << " is missing";
    return text.value_or("{}");
}

TEST(GameConfigLoad, ShippedFileLoadsWithoutAnyProblem) {
    GameConfig config;
    DataReport report;
    ASSERT_TRUE(config.LoadFromText(ShippedText(), kFile, report)) << report.ErrorText();
    // A true result alone does not prove a clean load, since non-fatal problems are reported while
    // LoadFromText still succeeds. Each recorded issue therefore becomes a failure of its own.
    for (const auto& issue : report.issues()) ADD_FAILURE() << issue.Text();

    // The values the rest of the game indexes with.
    const GameSettings& g = config.game;
    // The price table needs at least one entry per upgrade level; a longer table is accepted.
    EXPECT_GE(g.upgradePricesArray.size(), static_cast<std::size_t>(g.carUpgradeCount));
    EXPECT_FALSE(g.bonusCardGemSmallRewardAvailableArray.empty());
    EXPECT_FALSE(g.bonusCardGemBigRewardAvailableArray.empty());
    EXPECT_GE(config.randomGenerator.pointCount, 1);
    EXPECT_NE(g.groundLayerMask & (1u << 9), 0u) << "the generated ground (layer 9) must count as ground";
    EXPECT_NE(g.aIGroundLayerMask & (1u << 9), 0u);
}

TEST(GameConfigLoad, LoadByDataFolderReportsAMissingFile) {
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameConfig config;
    std::string error;
    EXPECT_FALSE(config.Load(dir.path(), &error));
    EXPECT_NE(error.find(kFile), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(kFile));
    // The object whose load just failed is used again, so a failed load must not stop a later good
    // one.
    EXPECT_TRUE(config.Load(kDataDir, &error)) << error;
}

TEST(GameConfigLoad, NewRecordHoldsTheDocumentedDefaults) {
    GameConfig c;
    EXPECT_EQ(c.application.version, "1.0");
    EXPECT_EQ(c.application.targetFrameRate, 60);
    EXPECT_FALSE(c.application.enableAds);
    EXPECT_EQ(c.application.GDPR, 1);
    EXPECT_EQ(c.game.hoursBeforeLongLevels, 96);
    EXPECT_EQ(c.game.carUpgradeCount, 2);
    EXPECT_EQ(c.game.tournamentCooldown, 28800u);
    EXPECT_FLOAT_EQ(c.game.cameraOffset.x, -12.37f);
    EXPECT_EQ(c.game.bonusCardsShuffle, "0");
    EXPECT_EQ(c.game.gemTournamentReward, 550);
    // The loader treats 0 as fatal, as the NoTerrainPoints row shows, so a usable count has to
    // come from the data.
    EXPECT_EQ(c.randomGenerator.pointCount, 0);
    EXPECT_FALSE(c.isInitialized);
}

// One edit of the shipped file and what the loader must say about it.
struct BrokenCase {
    const char* name;
    const char* pointer;  // JSON pointer of the edited value
    const char* value;    // JSON text of the new value; null removes the member
    const char* field;    // field the message must name
    bool fatal;           // the game cannot run on it
};

// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class GameConfigBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(GameConfigBrokenTest, NamesTheFileAndTheField) {
    const BrokenCase& c = GetParam();
    nlohmann::json doc = nlohmann::json::parse(ShippedText());
    const nlohmann::json::json_pointer ptr(c.pointer);
    // Assigning through the pointer creates a member that is not there yet, which MisspeltField
    // relies on to add an unknown key. For removal, "/game" has the document root as its parent
    // and "game" as its last part, so the whole group goes.
    if (c.value) doc[ptr] = nlohmann::json::parse(c.value);
    else doc[ptr.parent_pointer()].erase(ptr.back());

    ridge::test::LogCapture log;
    GameConfig config;
    DataReport report;
    const bool ok = config.LoadFromText(doc.dump(2), kFile, report);
    // A non-fatal row must load successfully and still leave an issue that names its field.
    EXPECT_EQ(ok, !c.fatal);
    EXPECT_TRUE(report.Mentions(kFile, c.field)) << "no issue names " << c.field;
    bool logged = false;
    // File and field have to appear in the same log line; two lines with one each do not count.
    for (const auto& line : log.lines())
        logged |= line.find(kFile) != std::string::npos && line.find(c.field) != std::string::npos;
    EXPECT_TRUE(logged) << "no log line names " << kFile << " and " << c.field;
}

// A fault in one element is named with its zero-based index, so the -1 in [450, -1] is reported at
// upgradePricesArray[1], while a wrong length names the array alone. Raising carUpgradeCount to 3
// is also reported against the price table, which is then too short. The values 1e300 and -1e39
// fit a double but exceed the float limit of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Table, GameConfigBrokenTest,
    ::testing::Values(
        BrokenCase{"ShortUpgradeTable", "/game/upgradePricesArray", "[450]", "game.upgradePricesArray", true},
        BrokenCase{"MoreUpgradeLevels", "/game/carUpgradeCount", "3", "game.upgradePricesArray", true},
        BrokenCase{"NoUpgradeLevels", "/game/carUpgradeCount", "0", "game.carUpgradeCount", true},
        BrokenCase{"PriceAsText", "/game/upgradePricesArray", "[450, \"lots\"]", "game.upgradePricesArray[1]", true},
        BrokenCase{"NegativePrice", "/game/upgradePricesArray", "[450, -1]", "game.upgradePricesArray[1]", true},
        BrokenCase{"NoSmallCards", "/game/bonusCardGemSmallRewardAvailableArray", "[]",
                   "game.bonusCardGemSmallRewardAvailableArray", true},
        BrokenCase{"GaugeDividedByZero", "/game/levelCountToUnlockBonus", "0", "game.levelCountToUnlockBonus", true},
        BrokenCase{"NoTerrainPoints", "/randomGenerator/pointCount", "0", "randomGenerator.pointCount", true},
        BrokenCase{"OpacityAsText", "/game/opponentOpacity", "\"abc\"", "game.opponentOpacity", false},
        BrokenCase{"FlagAsNumber", "/application/enableAds", "1", "application.enableAds", false},
        BrokenCase{"LayerOutOfRange", "/game/groundLayerMask", "[9, 40]", "game.groundLayerMask[1]", false},
        BrokenCase{"CooldownNegative", "/game/tournamentCooldown", "-5", "game.tournamentCooldown", false},
        BrokenCase{"VectorTooShort", "/game/cameraOffset", "[1, 2]", "game.cameraOffset", false},
        BrokenCase{"MisspeltField", "/game/opponentsCont", "2", "game.opponentsCont", false},
        BrokenCase{"GroupMissing", "/game", nullptr, "game", true},
        BrokenCase{"GroupNotObject", "/randomGenerator", "[]", "randomGenerator", true},
        BrokenCase{"FrameRateZero", "/application/targetFrameRate", "0", "application.targetFrameRate", true},
        BrokenCase{"OpacityBeyondFloat", "/game/opponentOpacity", "1e300", "game.opponentOpacity", false},
        BrokenCase{"VectorBeyondFloat", "/game/cameraOffset", "[1, 2, -1e39]", "game.cameraOffset", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameConfigLoad, TextThatIsNotJsonIsFatalAndNamesTheFile) {
    GameConfig config;
    DataReport report;
    EXPECT_FALSE(config.LoadFromText("{ \"game\": ", kFile, report));
    // Text that cannot be parsed has no field to blame, so the report carries "(file)" in the
    // field's place.
    EXPECT_TRUE(report.Mentions(kFile, "(file)"));
}

TEST(GameConfigLoad, ANumberPastADoubleIsAnErrorNotAnAbort) {
    std::string text = ShippedText();
    const auto at = text.find("\"opponentOpacity\"");
    ASSERT_NE(at, std::string::npos);
    // Inserting right after the colon keeps the syntax valid: opponentOpacity takes 1e400 and its
    // former value moves to the new key "x_". The edit is made on the text because 1e400 is beyond
    // a double's range of about 1.8e308, so the JSON library could not parse it into a document
    // first.
    text.replace(text.find(':', at) + 1, 0, " 1e400, \"x_\":");  // opponentOpacity: 1e400
    GameConfig config;
    DataReport report;
    EXPECT_FALSE(config.LoadFromText(text, kFile, report));
    EXPECT_TRUE(report.Mentions(kFile, "(file)"));
}

TEST(GameConfigLoad, AWrongTypeKeepsTheDefault) {
    GameConfig config;
    DataReport report;
    nlohmann::json doc = nlohmann::json::parse(ShippedText());
    doc["game"]["opponentOpacity"] = "abc";
    config.LoadFromText(doc.dump(), kFile, report);
    // 0.6 is the value a fresh record holds, so the rejected text must leave the field untouched,
    // not zero it.
    EXPECT_FLOAT_EQ(config.game.opponentOpacity, 0.6f);
}

}  // namespace
