// Shipped obstacle patterns: every file loads, validates, is in the catalog and spawns its pieces in
// an engine without display; broken files are refused with the file and the field named.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include <engine/render/MeshRenderer.h>

#include "ObstacleFixture.h"
#include "core/catalog/GameAssets.h"
#include "core/config/DataReader.h"
#include "track/bridges/Bridge.h"
#include "track/obstacles/EnviroElement.h"
#include "core/config/DataReader.h"
#include "track/obstacles/ObstacleSO.h"
#include "track/obstacles/PhysicsRocks.h"
#include "track/water/FloatingObject.h"
#include "track/water/WaterElement.h"

using namespace obstacles_test;
namespace fs = std::filesystem;

namespace {

// Lists only the files directly in the patterns folder. Directory order is unspecified, so the
// sort keeps the order of failures the same from run to run. The iterator throws if the folder
// does not exist.
std::vector<std::string> ShippedPatternFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(DataDir() + "/patterns"))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Loads the real catalogue on the first call and returns the same object afterwards, so its
// address stays valid for fixtures that hand it to the elements.
const GameAssets& Catalog() {
    static GameAssets assets;
    // A static initialiser runs once, so the load and its EXPECT happen inside whichever test
    // calls first. Later callers get the catalogue without a new failure, even if that load went
    // wrong. Console logging is off only while loading.
    static bool loaded = [] {
        std::string err;
        eng::Log::SetConsole(false);
        const bool ok = assets.Load(DataDir(), &err);
        eng::Log::SetConsole(true);
        EXPECT_TRUE(ok) << err;
        return ok;
    }();
    (void)loaded;
    return assets;
}

TEST(ShippedPatterns, EveryFileLoadsAndIsListedInTheCatalog) {
    const auto files = ShippedPatternFiles();
    // Guards against a wrong or nearly empty folder, where the loop below would pass without
    // checking much.
    ASSERT_GE(files.size(), 15u);
    std::set<std::string> listed(Catalog().obstacles.begin(), Catalog().obstacles.end());
    std::set<std::string> kinds;
    for (const auto& f : files) {
        ObstacleSO so;
        std::string err;
        // Stops at the first bad file, because the checks that follow read the record it should
        // have filled.
        ASSERT_TRUE(LoadObstacleSO(f, so, &err)) << err;
        EXPECT_FALSE(so.curve.empty());
        EXPECT_GT(so.length(), 5.f) << f;
        EXPECT_FALSE(so.objectsDatas.empty()) << f;
        for (const auto& p : so.objectsDatas) kinds.insert(p.templateName);
        // Catalogue entries are paths relative to the data folder with a forward slash, so the
        // name is rebuilt in that form rather than compared with the full path.
        EXPECT_EQ(listed.count("patterns/" + fs::path(f).filename().string()), 1u) << f << " is not in the catalog";
    }
    // Each file was found in the set above, so equal sizes leave no room for an entry without a
    // file: 15 files against 16 entries would fail here.
    EXPECT_EQ(listed.size(), files.size()) << "every catalog entry has its file";
    for (const char* k : {"Rock", "Log", "Plank", "Bridge", "LogBridge", "BreakableBridge", "Water", "FloatingRocks",
                          "Mud", "Waterfall"})
        EXPECT_EQ(kinds.count(k), 1u) << "no shipped pattern uses " << k;
}

// Uses the shipped data and the shared catalogue. Both static settings, the elements' catalogue
// and the pattern library, are reset afterwards so that other tests start without them.
class SpawnTest : public EngineTest {
protected:
    SpawnTest() {
        eng::Files::SetAssetsPath(DataDir());
        EnviroElement::SetCatalog(&Catalog());
        ObstacleLibrary::Clear();
    }
    ~SpawnTest() override {
        EnviroElement::SetCatalog(nullptr);
        ObstacleLibrary::Clear();
    }
};

// Each pattern on its own ground: pieces spawn, settle and stay finite.
TEST_F(SpawnTest, EveryCatalogPatternSpawnsAndSettles) {
    for (const std::string& rel : Catalog().obstacles) {
        const ObstacleSO* so = ObstacleLibrary::Get(rel);
        ASSERT_NE(so, nullptr) << rel;
        // Ground and pieces all hang under this one object, so the checks can search its children
        // and a single Destroy clears the pattern.
        eng::Object* spawner = eng::Object::Create("Spawner");
        // The pattern's ground as a polygon sampled every half unit, 30 units deep.
        std::vector<glm::vec2> outline;
        const glm::vec2 origin{100.f, 20.f};
        // The ground runs 10 units past both ends of the curve, to catch pieces that roll off. For
        // a length of 20, x goes from -10 to 30 in 81 samples. The two bottom corners follow,
        // right then left, so the outline goes round once without crossing itself.
        for (float x = -10.f; x <= so->length() + 10.f; x += 0.5f) outline.push_back({origin.x + x, origin.y + so->curve.Evaluate(x)});
        outline.push_back({origin.x + so->length() + 10.f, origin.y - 30.f});
        outline.push_back({origin.x - 10.f, origin.y - 30.f});
        eng::Object* ground = eng::Object::Create("Ground", &spawner->transform());
        ground->SetLayer(9);
        ground->AddComponent<eng::PolygonCollider2D>()->SetPoints(outline);

        SpawnContext ctx;
        ctx.origin = origin;
        ctx.parent = &spawner->transform();
        const auto pieces = SpawnPatternPieces(*so, ctx);
        // The result has one slot for each piece in the pattern, in the same order. The loop below
        // relies on this to compare by index.
        ASSERT_EQ(pieces.size(), so->objectsDatas.size()) << rel;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ASSERT_NE(pieces[i], nullptr) << rel << " piece " << i;
            EXPECT_EQ(pieces[i]->transform().parent(), &spawner->transform()) << rel;
            const glm::vec3 p = pieces[i]->transform().position();
            EXPECT_NEAR(p.x, origin.x + so->objectsDatas[i].position.x, 1e-3f) << rel;
            // Spawning sets pieces half a unit lower than the data says: a piece at y 1 with the
            // origin at 20 lands at 20.5. This is checked before any frame runs, as physics would
            // move it.
            EXPECT_NEAR(p.y, origin.y + so->objectsDatas[i].position.y - 0.5f, 1e-3f) << rel;
        }
        // Has to come after spawning, since elements created after the event are not dressed by
        // it.
        EnviroElement::OnEnviroTypeUpdate.Raise(EnviroType::Snow);
        Frames(90);
        for (auto* rb : spawner->GetComponentsInChildren<eng::Rigidbody2D>()) {
            const glm::vec2 at = rb->position();
            // Checked first, so that a broken position is reported as such and not as a fall
            // through the ground.
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << rel << " " << rb->object().name();
            // The ground's underside is 30 below the origin, so anything 32 below has gone right
            // through it.
            EXPECT_GT(at.y, origin.y - 32.f) << rel << " " << rb->object().name() << " fell through the ground";
            EXPECT_LT(glm::length(rb->velocity()), 30.f) << rel << " " << rb->object().name() << " was flung";
        }
        for (auto* e : spawner->GetComponentsInChildren<EnviroElement>(true)) EXPECT_TRUE(e->dressed()) << rel;
        eng::Object::Destroy(spawner);
        // Every pattern is built at the same origin, so the old one must be gone before the next
        // one spawns.
        Frames(1);
    }
}

TEST_F(SpawnTest, AppliesTheFieldsOfEachPiece) {
    ObstacleSO so;
    std::string err;
    // Each piece sets different optional fields, so the checks below can tie each value to one
    // field. Rigidbody type 0 must come out as Dynamic and 1 as Kinematic.
    ASSERT_TRUE(ParseObstacleSO(R"({"curve": [[0, 0], [10, 0]], "objectsDatas": [
        {"template": "Rock", "position": [2, 1], "scale": [2, 1, 1], "rotation": 30, "isRigidbodyType": 0,
         "colliderPoints": [[0, 0], [1, 0], [0.5, 1]]},
        {"template": "Bridge", "position": [5, 0.5], "bridgeLength": 3},
        {"template": "Log", "position": [8, 1], "isRigidbodyType": 1}]})",
                                "fields.json", so, &err))
        << err;
    SpawnContext ctx;
    ctx.origin = {10.f, 5.f};
    auto pieces = SpawnPatternPieces(so, ctx);
    ASSERT_EQ(pieces.size(), 3u);
    eng::Object* rock = pieces[0];
    EXPECT_EQ(rock->GetComponent<eng::Rigidbody2D>()->bodyType(), eng::RigidbodyType2D::Dynamic);
    EXPECT_EQ(rock->GetComponent<eng::PolygonCollider2D>()->points().size(), 3u);
    EXPECT_FLOAT_EQ(rock->transform().localScale().x, 2.f);
    EXPECT_NEAR(rock->transform().eulerAngles().z, 30.f, 1e-3f);
    // The bridgeLength value arrives as the number of active parts of the bridge.
    EXPECT_EQ(pieces[1]->GetComponent<Bridge>()->activeCount(), 3);
    EXPECT_EQ(pieces[2]->GetComponent<eng::Rigidbody2D>()->bodyType(), eng::RigidbodyType2D::Kinematic);
}

TEST_F(SpawnTest, IoModeStretchesPiecesOverTheWiderGround) {
    const ObstacleSO* so = ObstacleLibrary::Get("patterns/rock_garden.json");
    ASSERT_NE(so, nullptr);
    SpawnContext ctx;
    ctx.ioMode = true;
    ctx.extraDepth = 5.f;
    auto pieces = SpawnPatternPieces(*so, ctx);
    ASSERT_FALSE(pieces.empty());
    EXPECT_FLOAT_EQ(pieces[0]->transform().position().z, 2.5f);
    // With 3.2 as the depth before stretching, 5 extra makes 8.2, a factor of 2.5625. Moving the
    // centre back by half the extra depth, 2.5, keeps the front face where it was, at -1.6, and
    // the rock grows only backwards.
    EXPECT_NEAR(pieces[0]->transform().localScale().z, 8.2f / 3.2f, 1e-4f);
}

TEST_F(SpawnTest, UnknownTemplateAtSpawnIsSkippedAndLogged) {
    ObstacleSO so;
    so.name = "odd";
    so.curve = eng::KeyedCurve({{0.f, 0.f}, {5.f, 0.f}});
    // The record is built by hand because the parser already refuses unknown template names, so a
    // file could not bring one this far.
    so.objectsDatas.push_back(PatternPiece("NoSuchPiece", {1.f, 0.f}, glm::vec3(1.f), glm::quat(1.f, 0.f, 0.f, 0.f)));
    so.objectsDatas.push_back(PatternPiece("Rock", {2.f, 0.f}, glm::vec3(1.f), glm::quat(1.f, 0.f, 0.f, 0.f)));
    std::vector<std::string> lines;
    // The sink receives a string_view, so each line is copied into a string to be read later. It
    // captures a local by reference and must be removed before the test ends.
    const int sink = eng::Log::AddSink([&](eng::LogLevel, std::string_view l) { lines.emplace_back(l); });
    auto pieces = SpawnPatternPieces(so, {});
    eng::Log::RemoveSink(sink);
    ASSERT_EQ(pieces.size(), 2u);
    // A failed piece keeps its slot as null instead of being dropped, so later pieces keep the
    // index they have in the pattern. Callers must check for null.
    EXPECT_EQ(pieces[0], nullptr);
    EXPECT_NE(pieces[1], nullptr);
    // Pattern and piece names must appear in the same log line, so that the message alone is
    // enough to find the faulty entry.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("odd") != std::string::npos && l.find("NoSuchPiece") != std::string::npos;
    }));
}

TEST_F(SpawnTest, MissingPatternFileGivesNullOnce) {
    std::vector<std::string> lines;
    const int sink = eng::Log::AddSink([&](eng::LogLevel, std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(ObstacleLibrary::Get("patterns/nope.json"), nullptr);
    // The failure is remembered: asking again gives null without a second log line. The fixture's
    // Clear matters here, as a miss remembered from earlier would leave no line to count.
    EXPECT_EQ(ObstacleLibrary::Get("patterns/nope.json"), nullptr);
    eng::Log::RemoveSink(sink);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("nope.json") != std::string::npos; }), 1);
}

struct BadCase {
    const char* text;
    const char* field;  // expected in the message after the file name
};

TEST(PatternValidation, ErrorsNameFileAndField) {
    // Wrong syntax or a wrong root is reported as "(file)", anything deeper by its path, with
    // indices from 0. Size limits differ: 1e400 does not fit a double, 1e300 does not fit a float,
    // and 1e30 would fit a float but is still refused for position and scale. A misspelt or
    // unknown key is an error too.
    const BadCase cases[] = {
        {"not json", "(file)"},
        {"[1, 2]", "(file)"},
        {R"({"objectsDatas": []})", "curve"},
        {R"({"curve": []})", "curve"},
        {R"({"curve": [[0, 0]]})", "curve"},
        {R"({"curve": [[1, 0], [5, 0]]})", "curve[0]"},
        {R"({"curve": [[0, 0], [5, 1], [4, 2]]})", "curve[2].time"},
        {R"({"curve": [[0, 0], [5, "high"]]})", "curve[1][1]"},
        {R"({"curve": [[0, 0], {"time": 3}]})", "curve[1].value"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": {}})", "objectsDatas"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"position": [1, 0]}]})", "objectsDatas[0].template"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rok", "position": [1, 0]}]})", "objectsDatas[0].template"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock"}]})", "objectsDatas[0].position"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1]}]})", "objectsDatas[0].position"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "scale": [1, 0, 1]}]})", "objectsDatas[0].scale"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "rotation": "up"}]})", "objectsDatas[0].rotation"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "isRigidbodyType": 3}]})", "objectsDatas[0].isRigidbodyType"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "colliderPoints": [[0, 0], [1, 1]]}]})", "objectsDatas[0].colliderPoints"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Bridge", "position": [1, 0], "bridgeLength": -2}]})", "objectsDatas[0].bridgeLength"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0]}, {"template": "Rock", "position": [1, 0], "colour": 1}]})", "objectsDatas[1].colour"},
        {R"({"curve": [[0, 0], [5, 0]], "extra": 1})", "extra"},
        {R"({"curve": [[0, 0], [5, 1e400]]})", "(file)"},  // past a double
        {R"({"curve": [[0, 0], [5, 1e300]]})", "curve[1][1]"},  // past a float
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1e30, 0]}]})", "objectsDatas[0].position[0]"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "scale": 1e30}]})", "objectsDatas[0].scale"},
        {R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [{"template": "Rock", "position": [1, 0], "rotation": 1e300}]})", "objectsDatas[0].rotation"},
        {R"({"curve": [[0, 0], [5, 0]], "flatRun": -1})", "flatRun"},
        {R"({"curve": [[0, 0], [5, 0]], "flatRun": "long"})", "flatRun"},
    };
    for (const auto& c : cases) {
        ObstacleSO so;
        so.name = "untouched";
        std::string err;
        EXPECT_FALSE(ParseObstacleSO(c.text, "data/patterns/broken.json", so, &err)) << c.text;
        // rfind with position 0 tests only the start of the message. The folder is left out of the
        // name, and the closing colon makes the match exact: "curve[0]" would not pass where
        // "curve" is expected.
        EXPECT_EQ(err.rfind(std::string("broken.json: ") + c.field + ":", 0), 0u) << c.text << "\n -> " << err;
        // The parser must not write to the caller's record until the whole text has been accepted.
        EXPECT_EQ(so.name, "untouched") << "a refused file leaves the record alone";
    }
}

TEST(PatternValidation, SizesAreCapped) {
    std::string many = R"({"curve": [[0, 0], [5, 0]], "objectsDatas": [)";
    // Every piece is valid by itself, so only their number, 1001, can be the reason for refusal.
    // The comma is left out before the first one to keep the JSON well formed.
    for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + R"({"template": "Rock", "position": [1, 0]})";
    many += "]}";
    ObstacleSO so;
    std::string err;
    EXPECT_FALSE(ParseObstacleSO(many, "data/patterns/many.json", so, &err));
    EXPECT_EQ(err.rfind("many.json: objectsDatas:", 0), 0u) << err;
    EXPECT_FALSE(ParseObstacleSO(std::string(kMaxDataFileBytes + 1, ' '), "data/patterns/big.json", so, &err));
    EXPECT_EQ(err.rfind("big.json: (file):", 0), 0u) << err;
}

TEST(PatternValidation, AcceptsTheDocumentedForms) {
    ObstacleSO so;
    std::string err;
    // Curve keys may be a pair, an object or four numbers. Scale may be one number for all axes,
    // and rotation three angles or a quaternion. Names starting with an underscore are accepted as
    // notes, although other unknown keys are refused.
    ASSERT_TRUE(ParseObstacleSO(R"({"_about": "x", "curve": [[0, 0], {"time": 4, "value": 1, "inTangent": 0.5}, [9, 2, 0, 0]],
        "objectsDatas": [{"template": "Rock", "position": [1, 0], "scale": 2, "rotation": [0, 0, 15], "_note": "fine"},
                         {"template": "Log", "position": [3, 0], "rotation": {"quat": [1, 0, 0, 0]}}]})",
                                "ok.json", so, &err))
        << err;
    // The name comes from the file name without its extension.
    EXPECT_EQ(so.name, "ok");
    // Two different lengths: the curve's is its number of keys, 3, while the pattern's is the time
    // of the last key, 9. The climb is the rise from first to last value, 0 to 2.
    EXPECT_EQ(so.curve.length(), 3);
    EXPECT_FLOAT_EQ(so.length(), 9.f);
    EXPECT_FLOAT_EQ(so.climb(), 2.f);
    EXPECT_FLOAT_EQ(so.curve[1].inTangent, 0.5f);
    EXPECT_FLOAT_EQ(so.objectsDatas[0].scale.y, 2.f);
    // A missing type is recorded as missing, since 0 is a real value that means Dynamic.
    EXPECT_FALSE(so.objectsDatas[0].hasRigidbodyType);
    EXPECT_FALSE(LoadObstacleSO("/nonexistent/gone.json", so, &err));
    EXPECT_EQ(err.rfind("gone.json: (file):", 0), 0u) << err;
}

}  // namespace
