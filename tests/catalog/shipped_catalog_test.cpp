// Every shipped data file loads and validates, and the content is what the game needs: enough
// distinct items of every kind, a fair mix of claim types, every tournament item winnable, and an
// economy in which the first upgrade is within reach of a new player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Str.h>

#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "core/config/GameConfig.h"
#include "support/TestSupport.h"

namespace {

// The folder comes from a macro the build has to define, so the tests read the data in the source
// tree whatever the working directory is.
const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;

// Loads the shipped data once and shares it between the tests through static members. The tests
// only read it, so their order does not matter.
class ShippedCatalogTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Results are stored instead of asserted, so
    // the first test can report them as ordinary failures.
    static void SetUpTestSuite() {
        ridge::test::LogCapture quiet;
        DataReport report;
        s_loaded = s_assets.LoadFrom(
            [](const std::string& rel) { return eng::Files::ReadAll(kDataDir + "/" + rel); }, report);
        // The report is local to this function, so its issues are kept in a static member for the
        // test that lists them.
        s_issues = report.issues();
        std::string error;
        s_configLoaded = s_config.Load(kDataDir, &error);
    }

    static inline GameAssets s_assets;
    static inline GameConfig s_config;
    static inline bool s_loaded = false;
    static inline bool s_configLoaded = false;
    static inline std::vector<DataIssue> s_issues;
};

TEST_F(ShippedCatalogTest, LoadsWithoutErrorsOrWarningsAboutItsOwnFiles) {
    EXPECT_TRUE(s_loaded);
    EXPECT_TRUE(s_configLoaded);
    for (const auto& issue : s_issues) {
        // Level and pattern files are content of the track; a reference to one not written yet is
        // reported by the loader as a warning and is not a catalog fault.
        const bool missingReference = issue.severity == DataSeverity::Warning &&
                                      issue.message.find("does not exist") != std::string::npos;
        // ADD_FAILURE does not stop the test, so one run lists every issue.
        if (!missingReference) ADD_FAILURE() << issue.Text();
    }
}

TEST_F(ShippedCatalogTest, EveryJsonFileBelowTheDataFolderParses) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(kDataDir)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        ++files;
        auto text = eng::Files::ReadAll(e.path().string());
        ASSERT_TRUE(text) << e.path();
        // accept() checks the syntax without building a document or throwing. The ASSERT above
        // protects the dereference.
        EXPECT_TRUE(nlohmann::json::accept(*text)) << e.path() << " is not valid JSON";
    }
    // The catalog files plus the game configuration. Without a lower bound, an empty folder would
    // pass with nothing checked.
    EXPECT_GE(files, static_cast<int>(GameAssets::CatalogFiles().size()) + 1);
}

TEST_F(ShippedCatalogTest, EveryCatalogAndConfigFileIsReadByALoader) {
    namespace fs = std::filesystem;
    // begin() and end() come from two separate calls, so CatalogFiles() has to return a reference
    // to one container; a copy per call would pair iterators of different objects.
    std::set<std::string> read(GameAssets::CatalogFiles().begin(), GameAssets::CatalogFiles().end());
    read.insert("config/game_config.json");
    read.insert("config/opponents.json");  // race/opponents/OpponentTemplates
    for (const char* folder : {"catalog", "config"}) {
        // Not recursive, and a subfolder is an entry like any other, so one placed here would be
        // reported as unread too.
        for (const auto& e : fs::directory_iterator(kDataDir + "/" + folder)) {
            const std::string rel = std::string(folder) + "/" + e.path().filename().string();
            EXPECT_TRUE(read.count(rel)) << rel << " ships but nothing reads it";
        }
    }
}

TEST_F(ShippedCatalogTest, HasEnoughOfEveryKind) {
    EXPECT_GE(s_assets.cars.size(), 6u);
    EXPECT_GE(s_assets.bodies.size(), 12u);
    EXPECT_GE(s_assets.wheels.size(), 12u);
    EXPECT_GE(s_assets.flags.size(), 16u);
    EXPECT_GE(s_assets.effects.size(), 6u);
    EXPECT_EQ(s_assets.listEnviroRealist.size(), 7u);
    EXPECT_GE(s_assets.listNationInfos.size(), 12u);
    // One selection sprite for each nation; adding a nation means adding its sprite as well.
    EXPECT_EQ(s_assets.listNationToSelectSprites.size(), s_assets.listNationInfos.size());
    EXPECT_FALSE(s_assets.shortLevels.empty());
    EXPECT_FALSE(s_assets.LongLevels.empty());
    EXPECT_FALSE(s_assets.obstacles.empty());
}

TEST_F(ShippedCatalogTest, EnvironmentsSitAtTheirTypeIndexWithFullDressing) {
    // Used only to label failures. The check of order is the comparison of enviroType with the
    // position.
    const char* names[] = {"Green", "Beach", "Snow", "Lava", "Mars", "RockySea", "Forest"};
    std::set<std::string> ambiences;
    for (int i = 0; i < 7; ++i) {
        const Enviro& e = s_assets.listEnviroRealist[static_cast<std::size_t>(i)];
        EXPECT_EQ(static_cast<int>(e.enviroType), i) << names[i];
        EXPECT_EQ(e.listMaterials.size(), 5u) << names[i];
        EXPECT_FALSE(e.listTrees.empty()) << names[i];
        EXPECT_FALSE(e.backgroundGO.layers.empty()) << names[i];
        ambiences.insert(e.ambianceName);
    }
    EXPECT_EQ(ambiences.size(), 7u) << "every environment sounds different";
}

TEST_F(ShippedCatalogTest, CarsReallyDiffer) {
    // A set drops equal tuples, so its size falls below the number of cars as soon as two cars
    // match in all four values. A difference in one of them is enough.
    std::set<std::tuple<float, float, float, float>> physics;
    for (const auto& car : s_assets.cars) {
        const CarDatas& d = car.carDatas;
        physics.insert({d.carMass, d.carTorque, d.maxSpeed, d.minCarStats().friction});
        // Upgrading helps on every axis.
        EXPECT_GT(d.maxCarStats().wheelSpeed, d.minCarStats().wheelSpeed) << car.id;
        EXPECT_GT(d.maxCarStats().acceleration, d.minCarStats().acceleration) << car.id;
        EXPECT_GT(d.maxCarStats().friction, d.minCarStats().friction) << car.id;
        // Fatal, because the loop below reads three gauges. Gauges may stay level between the two
        // records, whereas the physical values above must grow strictly.
        ASSERT_EQ(d.minCarStats().listStats.size(), 3u) << car.id;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_GE(d.maxCarStats().listStats[i], d.minCarStats().listStats[i]) << car.id;
    }
    EXPECT_EQ(physics.size(), s_assets.cars.size()) << "two cars share mass, torque, top speed and grip";
    // Bought cars get dearer down the garage.
    int last = -1;
    for (const auto& car : s_assets.cars) {
        // Car 0 and cars with another claim type take no part in the price order. The remaining
        // ones must rise strictly in catalog order, so two equal prices fail.
        if (car.claimType != ClaimType::Shop || car.index == 0) continue;
        EXPECT_GT(car.carPrice, last) << car.id;
        last = car.carPrice;
    }
}

// Look of an entry as comparable text, to find two items that would look the same.
std::string LookKey(const UnlockableContentScriptable& e) {
    std::string k;
    auto c = [&k](const glm::vec4& v) { k += ColorToHex(v); };
    // Only the fields of the entry's own kind go into the key, so keys can be compared within one
    // kind but not across kinds.
    switch (e.contentType) {
        case UnlockableContentType::BODY:
            c(e.paint.primary), c(e.paint.secondary), k += std::to_string(static_cast<int>(e.paint.style));
            break;
        case UnlockableContentType::WHEEL:
            c(e.wheel.tireColor), c(e.wheel.rimColor), c(e.wheel.hubColor);
            // The separators keep different numbers from running together: 1 and 12 give "1/12",
            // 11 and 2 give "11/2".
            k += eng::Cat(e.wheel.treadCount, "/", e.wheel.spokeCount, "/", e.wheel.treadDepth);
            break;
        case UnlockableContentType::FLAG:
            k += std::to_string(static_cast<int>(e.flag.pattern));
            for (const auto& col : e.flag.colors) c(col);
            break;
        case UnlockableContentType::FX:
            c(e.trail.startColor), c(e.trail.endColor), k += eng::Cat(e.trail.startWidth, "/", e.trail.lifetime);
            break;
        case UnlockableContentType::CAR:
            // The body outline alone decides for cars, so two cars with the same outline count as
            // alike even if their stats differ.
            for (const auto& p : e.carModel.bodyOutline) k += eng::Cat(p.x, ",", p.y, ";");
            break;
    }
    return k;
}

TEST_F(ShippedCatalogTest, EveryItemLooksDistinctAndHasAName) {
    for (auto kind : {UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
                      UnlockableContentType::FX, UnlockableContentType::CAR}) {
        // Both containers start empty for each kind, so a wheel may share its name with a flag.
        std::map<std::string, std::string> seen;
        std::set<std::string> names;
        for (const auto& e : s_assets.GetArray(kind)) {
            EXPECT_FALSE(e.name.empty()) << e.id;
            EXPECT_TRUE(names.insert(e.name).second) << "two " << ToString(kind) << " entries are named " << e.name;
            // emplace leaves an existing key untouched, so on a clash the iterator leads to the
            // earlier entry and the message can name both.
            auto [it, fresh] = seen.emplace(LookKey(e), e.id);
            EXPECT_TRUE(fresh) << e.id << " looks exactly like " << it->second;
        }
    }
    // Nation flags are compared only with each other; one may look like a flag item from the
    // catalog.
    std::set<std::string> nationFlags;
    for (const auto& n : s_assets.listNationInfos) {
        std::string k = std::to_string(static_cast<int>(n.flagSprite.pattern));
        for (const auto& col : n.flagSprite.colors) k += ColorToHex(col);
        EXPECT_TRUE(nationFlags.insert(k).second) << n.name << " has the flag of another nation";
    }
}

TEST_F(ShippedCatalogTest, ClaimTypesAreMixedAndEveryItemCanBeHad) {
    // Holds addresses, not ids. The rewards must point at the elements of the catalog arrays
    // themselves, or the lookup by &e below finds none of them.
    std::set<const UnlockableContentScriptable*> rewards;
    for (const auto& n : s_assets.listNationInfos) {
        ASSERT_NE(n.unlockableContent, nullptr) << n.name;
        EXPECT_EQ(n.unlockableContent->claimType, ClaimType::Tournament) << n.name;
        EXPECT_TRUE(rewards.insert(n.unlockableContent).second) << n.name << " shares its reward";
    }
    for (auto kind : {UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
                      UnlockableContentType::FX}) {
        std::map<ClaimType, int> claims;
        for (const auto& e : s_assets.GetArray(kind)) {
            ++claims[e.claimType];
            // Shop items come from the shop, RV/Premium/VIP are owned; anything else needs a giver.
            if (e.claimType == ClaimType::Tournament) {
                EXPECT_TRUE(rewards.count(&e)) << e.id << " is a tournament item no nation gives";
            }
            EXPECT_NE(e.claimType, ClaimType::Mission) << e.id << ": no flow grants mission items";
        }
        // operator[] yields 0 for a claim type that never occurred, so a kind without Shop items
        // fails here with a plain count.
        EXPECT_GE(claims[ClaimType::Shop], 4) << ToString(kind);
        EXPECT_GE(claims[ClaimType::RV] + claims[ClaimType::Premium] + claims[ClaimType::VIP], 1) << ToString(kind);
    }
}

TEST_F(ShippedCatalogTest, FirstUpgradeIsWithinAboutThreeWins) {
    // A campaign race shows about 12 gems; the win pays them, a bonus card follows.
    const GameSettings& g = s_config.game;
    const double gems = 12 * g.softGainByCollectible;
    auto mean = [](const std::vector<int>& v) {
        double s = 0;
        for (int x : v) s += x;
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    // The chance that the card is not a small gem reward. An item drop is valued like a big gem
    // reward: with a drop rate of 0.2 and a best-gem rate of 0.5 this gives 0.2 + 0.8 * 0.5 = 0.6.
    const double bigChance = g.bonusCardItemDropRate + (1 - g.bonusCardItemDropRate) * g.bonusCardGemBestGemDropRate;
    const double card = bigChance * mean(g.bonusCardGemBigRewardAvailableArray) +
                        (1 - bigChance) * mean(g.bonusCardGemSmallRewardAvailableArray);
    const double plainWin = gems + card;
    // The boost triples the gems of the race but not the card.
    const double boostedWin = 3 * gems + card;
    // at() throws on an empty price list, which fails the test instead of reading past the end.
    const double firstUpgrade = g.upgradePricesArray.at(0);
    // The two bounds form a window. With 60 gems and a card worth 60, a plain win is 120 and a
    // boosted one 240, so the first upgrade would have to cost between 360 and 420.
    EXPECT_LE(firstUpgrade, 3.5 * plainWin) << "first upgrade out of reach after three plain wins";
    EXPECT_GE(firstUpgrade, 1.5 * boostedWin) << "first upgrade bought after a single race";
    EXPECT_LT(g.firstBuyPrice, g.classicBuyPrice);
    EXPECT_LE(g.firstBuyPrice, 3 * plainWin);
    // Equal neighbouring prices pass; only a drop from one upgrade to the next fails.
    EXPECT_TRUE(std::is_sorted(g.upgradePricesArray.begin(), g.upgradePricesArray.end()));
}

}  // namespace
