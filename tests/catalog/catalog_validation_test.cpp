// Broken edits of the shipped catalog: each is logged naming the file and the field, and the ones
// the game cannot run on make loading fail.
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include <engine/Files.h>

#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "support/TestSupport.h"

namespace {

// Set by the build to the data folder in the source tree, so the cases start from the real catalog
// and follow its changes.
const std::string kDataDir = RIDGE_SOURCE_DATA_DIR;

struct Edit {
    const char* pointer;  // JSON pointer of the edited value
    // The text is parsed as JSON, so a string needs its own quotes inside the C++ ones. A null
    // pointer removes the member, which is not the same as the text "null".
    const char* value;    // JSON text of the new value; null removes the member
};

// One way to break a shipped file. `pointer` and `field` use different notations, /cars/0/carDatas
// against cars[0].carDatas, and `field` may name the parent: removing one entry of listCarStats is
// reported on the list.
struct BrokenCase {
    const char* name;
    const char* file;
    std::vector<Edit> edits;
    const char* field;  // the field the message must name
    // Decides both what loading must return and the severity expected of the report: an error if
    // true, a warning if false.
    bool fatal;
};

// GoogleTest finds this by argument type and shows the case's name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Shipped texts, with `file` replaced by `text` (nothing: the file is missing).
GameAssets::FileSource SourceWith(const std::string& file, std::optional<std::string> text) {
    // Captures by value, because the returned function is called after the parameters of
    // SourceWith are gone.
    return [file, text](const std::string& rel) -> std::optional<std::string> {
        if (rel == file) return text;
        // Other files come unchanged from disk, so whatever goes wrong was caused by the one
        // replaced file.
        return eng::Files::ReadAll(kDataDir + "/" + rel);
    };
}

class CatalogBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CatalogBrokenTest, NamesTheFileAndTheField) {
    const BrokenCase& c = GetParam();
    auto shipped = eng::Files::ReadAll(kDataDir + "/" + c.file);
    ASSERT_TRUE(shipped) << c.file;
    nlohmann::json doc = nlohmann::json::parse(*shipped);
    // The edits run in order, each on the result of the one before. A case that removes several
    // array entries must therefore start from the highest index.
    for (const Edit& e : c.edits) {
        const nlohmann::json::json_pointer ptr(e.pointer);
        if (e.value) {
            // Also adds a member that is not there yet, which is how the misspelt carMas field
            // gets into the document.
            doc[ptr] = nlohmann::json::parse(e.value);
        } else {
            // Removal goes through the parent, and the two container kinds differ: an array erases
            // by position, so the last part of the pointer becomes a number, while an object
            // erases by key.
            auto& parent = doc[ptr.parent_pointer()];
            if (parent.is_array()) parent.erase(std::stoul(ptr.back()));
            else parent.erase(ptr.back());
        }
    }

    // Started before loading so that the messages written while loading are caught.
    ridge::test::LogCapture log;
    GameAssets assets;
    DataReport report;
    const bool ok = assets.LoadFrom(SourceWith(c.file, doc.dump(2)), report);
    EXPECT_EQ(ok, !c.fatal);
    bool named = false;
    // One single issue must match in file, exact field and severity. Further issues are allowed,
    // since one edit may upset more than one check.
    for (const auto& issue : report.issues())
        named |= issue.file == c.file && issue.field == c.field &&
                 (issue.severity == DataSeverity::Error) == c.fatal;
    EXPECT_TRUE(named) << "no " << (c.fatal ? "error" : "warning") << " on " << c.file << " " << c.field;
    bool logged = false;
    // File and field must stand in the same log line, so that a reader of the log can find the
    // spot from that line alone.
    for (const auto& line : log.lines())
        logged |= line.find(c.file) != std::string::npos && line.find(c.field) != std::string::npos;
    EXPECT_TRUE(logged);
}

// The rows marked false are what loading survives with a warning: a clockwise outline, a misspelt
// field, odd gloss or paint style, a zoom given as text, a reward that is also a shop item. The
// geometry rows break one rule each: in ConcaveCollider the point (1, 0.2) dents the lower edge,
// and in OutlineClockwise the points go up first and then right. DuplicateId expects the second
// holder of the id to be named. TooFewNations removes 11 down to 7 so that no removal shifts an
// entry still to be removed.
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogBrokenTest,
    ::testing::Values(
        // Cars
        BrokenCase{"CarMassAsText", "catalog/cars.json", {{"/cars/0/carDatas/carMass", "\"heavy\""}},
                   "cars[0].carDatas.carMass", true},
        BrokenCase{"CarMassZero", "catalog/cars.json", {{"/cars/2/carDatas/carMass", "0"}},
                   "cars[2].carDatas.carMass", true},
        BrokenCase{"OneStatsRecord", "catalog/cars.json", {{"/cars/1/carDatas/listCarStats/1", nullptr}},
                   "cars[1].carDatas.listCarStats", true},
        BrokenCase{"TopLevelFewerGauges", "catalog/cars.json",
                   {{"/cars/0/carDatas/listCarStats/1/listStats", "[0.5]"}},
                   "cars[0].carDatas.listCarStats[1].listStats", true},
        BrokenCase{"ConcaveCollider", "catalog/cars.json",
                   {{"/cars/0/model/collider", "[[0,0],[2,0],[1,0.2],[2,1],[0,1]]"}}, "cars[0].model.collider", true},
        BrokenCase{"ColliderTooManyPoints", "catalog/cars.json",
                   {{"/cars/0/model/collider", "[[0,0],[1,-0.1],[2,0],[2.1,0.5],[2,1],[1,1.1],[0,1],[-0.1,0.5],[0,0.2]]"}},
                   "cars[0].model.collider", true},
        BrokenCase{"OutlineClockwise", "catalog/cars.json",
                   {{"/cars/0/model/bodyOutline", "[[0,0],[0,1],[2,1],[2,0]]"}}, "cars[0].model.bodyOutline", false},
        BrokenCase{"WheelsSwapped", "catalog/cars.json", {{"/cars/0/model/wheelFront", "[-1.2,-0.45]"}},
                   "cars[0].model.wheelFront", true},
        BrokenCase{"NegativePrice", "catalog/cars.json", {{"/cars/3/carPrice", "-10"}}, "cars[3].carPrice", true},
        BrokenCase{"MisspeltCarField", "catalog/cars.json", {{"/cars/0/carDatas/carMas", "30"}},
                   "cars[0].carDatas.carMas", false},
        BrokenCase{"DuplicateId", "catalog/cars.json", {{"/cars/1/id", "\"scout\""}}, "cars[1].id", true},
        // Bodies
        BrokenCase{"UnknownClaim", "catalog/bodies.json", {{"/bodies/1/claimType", "\"Gift\""}},
                   "bodies[1].claimType", true},
        BrokenCase{"NoBodies", "catalog/bodies.json", {{"/bodies", "[]"}}, "bodies", true},
        BrokenCase{"BodyNotAnObject", "catalog/bodies.json", {{"/bodies/2", "7"}}, "bodies[2]", true},
        BrokenCase{"ColourNotHex", "catalog/bodies.json", {{"/bodies/0/paint/primary", "\"red\""}},
                   "bodies[0].paint.primary", true},
        BrokenCase{"GlossAsText", "catalog/bodies.json", {{"/bodies/0/paint/gloss", "\"shiny\""}},
                   "bodies[0].paint.gloss", false},
        BrokenCase{"UnknownStyle", "catalog/bodies.json", {{"/bodies/0/paint/style", "\"polka\""}},
                   "bodies[0].paint.style", false},
        BrokenCase{"NameMissing", "catalog/bodies.json", {{"/bodies/4/name", nullptr}}, "bodies[4].name", true},
        // Wheels, flags, effects
        BrokenCase{"RimColourWord", "catalog/wheels.json", {{"/wheels/0/wheel/rimColor", "\"blue\""}},
                   "wheels[0].wheel.rimColor", true},
        BrokenCase{"TooFewSides", "catalog/wheels.json", {{"/wheels/3/wheel/sides", "3"}}, "wheels[3].wheel.sides", true},
        BrokenCase{"NoFlagColours", "catalog/flags.json", {{"/flags/2/flag/colors", "[]"}}, "flags[2].flag.colors", true},
        BrokenCase{"UnknownPattern", "catalog/flags.json", {{"/flags/0/flag/pattern", "\"zigzag\""}},
                   "flags[0].flag.pattern", true},
        BrokenCase{"TrailLifetimeZero", "catalog/fx.json", {{"/effects/1/trail/lifetime", "0"}},
                   "effects[1].trail.lifetime", true},
        // Environments
        BrokenCase{"SixEnvironments", "catalog/environments.json", {{"/environments/6", nullptr}}, "environments", true},
        BrokenCase{"EnvironmentOutOfOrder", "catalog/environments.json",
                   {{"/environments/1/enviroType", "\"Snow\""}}, "environments[1].enviroType", true},
        BrokenCase{"FourTerrainMaterials", "catalog/environments.json",
                   {{"/environments/3/listMaterials/4", nullptr}}, "environments[3].listMaterials", true},
        BrokenCase{"NoTrees", "catalog/environments.json", {{"/environments/0/listTrees", "[]"}},
                   "environments[0].listTrees", true},
        BrokenCase{"NoAmbience", "catalog/environments.json", {{"/environments/2/ambianceName", nullptr}},
                   "environments[2].ambianceName", true},
        // Nations
        BrokenCase{"RewardUnknown", "catalog/nations.json", {{"/nations/3/unlockableContent/id", "\"nope\""}},
                   "nations[3].unlockableContent.id", true},
        BrokenCase{"RewardKindUnknown", "catalog/nations.json",
                   {{"/nations/3/unlockableContent/contentType", "\"HAT\""}}, "nations[3].unlockableContent.contentType",
                   true},
        BrokenCase{"RewardIsAShopItem", "catalog/nations.json",
                   {{"/nations/0/unlockableContent", R"({"contentType": "FLAG", "id": "sunrise"})"}},
                   "nations[0].unlockableContent.id", false},
        BrokenCase{"TooFewNations", "catalog/nations.json",
                   {{"/nations/11", nullptr}, {"/nations/10", nullptr}, {"/nations/9", nullptr}, {"/nations/8", nullptr},
                    {"/nations/7", nullptr}},
                   "nations", true},
        BrokenCase{"ZoomAsText", "catalog/nations.json", {{"/nations/0/zoomLvl", "\"far\""}}, "nations[0].zoomLvl",
                   false},
        // Lists and templates
        BrokenCase{"NoShortLevels", "catalog/game_assets.json", {{"/shortLevels", "[]"}}, "shortLevels", true},
        BrokenCase{"LevelNameNumber", "catalog/game_assets.json", {{"/LongLevels/0", "3"}}, "LongLevels[0]", true},
        BrokenCase{"NoObstacles", "catalog/game_assets.json", {{"/obstacles", nullptr}}, "obstacles", true},
        BrokenCase{"TemplateMissing", "catalog/game_assets.json", {{"/templates/podium", nullptr}}, "templates.podium",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogLoad, EveryMissingFileIsFatalAndNamed) {
    // Takes the list from the loader itself, so a file added to that list is covered without
    // touching this test.
    for (const std::string& file : GameAssets::CatalogFiles()) {
        ridge::test::LogCapture log;
        GameAssets assets;
        DataReport report;
        EXPECT_FALSE(assets.LoadFrom(SourceWith(file, std::nullopt), report)) << file;
        // "(file)" stands in the field's place when the trouble is with the file as a whole and no
        // single member can be named.
        EXPECT_TRUE(report.Mentions(file, "(file)")) << file;
    }
}

TEST(CatalogLoad, MoreItemsThanASaveCanOwnIsFatal) {
    nlohmann::json doc = nlohmann::json::parse(*eng::Files::ReadAll(kDataDir + "/catalog/bodies.json"));
    // A copy, not a reference: push_back may move the array's storage, and a reference into it
    // would then dangle.
    const nlohmann::json first = doc["bodies"][0];
    // Runs on the size and not on i, so the shipped entries count too. It ends at 4097 bodies, one
    // more than 4096.
    for (int i = 0; doc["bodies"].size() <= 4096; ++i) {
        nlohmann::json copy = first;
        // Fresh ids keep the duplicate check out of it; a repeated id would be reported on the
        // entry's id field, not on the file.
        copy["id"] = "paint_" + std::to_string(i);
        doc["bodies"].push_back(copy);
    }
    ridge::test::LogCapture log;
    GameAssets assets;
    DataReport report;
    EXPECT_FALSE(assets.LoadFrom(SourceWith("catalog/bodies.json", doc.dump()), report));
    EXPECT_TRUE(report.Mentions("catalog/bodies.json", "(file)")) << report.ErrorText();
}

TEST(CatalogLoad, TextThatIsNotJsonIsFatalAndNamed) {
    ridge::test::LogCapture log;
    GameAssets assets;
    DataReport report;
    // The text breaks off with its brackets still open. Loading has to turn the parse failure into
    // a report and return false; an exception escaping here would fail the test.
    EXPECT_FALSE(assets.LoadFrom(SourceWith("catalog/flags.json", "{\"flags\": [ {"), report));
    EXPECT_TRUE(report.Mentions("catalog/flags.json", "(file)"));
}

TEST(CatalogLoad, LoadByFolderReturnsTheErrorsForTheLead) {
    // A new folder without any catalog in it, so the files cannot be found.
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameAssets assets;
    std::string error;
    EXPECT_FALSE(assets.Load(dir.path(), &error));
    EXPECT_NE(error.find("catalog/cars.json"), std::string::npos) << error;
    // The same object is used again on purpose: a failed load must not stop a later one from
    // succeeding.
    EXPECT_TRUE(assets.Load(kDataDir, &error)) << error;
    EXPECT_FALSE(assets.cars.empty());
}

TEST(CatalogLoad, NationRewardsPointIntoTheCatalog) {
    ridge::test::LogCapture log;
    GameAssets assets;
    std::string error;
    ASSERT_TRUE(assets.Load(kDataDir, &error)) << error;
    for (const auto& n : assets.listNationInfos) {
        ASSERT_NE(n.unlockableContent, nullptr);
        const auto& array = assets.GetArray(n.unlockableContent->contentType);
        // Checked before the cast below, which would turn a negative index into a huge one and
        // read outside the array.
        ASSERT_GE(n.unlockableContent->index, 0);
        // Compares addresses: the reward must be the catalog's own entry and not a copy of it, so
        // that a change to one is seen through the other.
        EXPECT_EQ(&array[static_cast<std::size_t>(n.unlockableContent->index)], n.unlockableContent);
    }
    // Moving the catalog keeps those addresses.
    const auto* reward = assets.listNationInfos[0].unlockableContent;
    // The rewards are plain pointers into the item arrays. Moving hands over the arrays' storage,
    // so the pointers stay good; storage that was allocated anew would leave them pointing at the
    // old place.
    GameAssets moved = std::move(assets);
    EXPECT_EQ(moved.listNationInfos[0].unlockableContent, reward);
    // Looking the item up by kind and id must lead to the same address, which shows that the moved
    // catalog's lookup agrees with its nations.
    EXPECT_EQ(moved.Find(reward->contentType, reward->id), reward);
}

}  // namespace
