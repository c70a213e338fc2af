// Every shipped level loads, builds and carries a car; broken level files are refused by field.
#include <algorithm>
#include <set>

#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/MeshRenderer.h>

#include "TerrainFixture.h"
#include "core/config/DataReader.h"
#include "track/pickups/Diamond.h"
#include "track/pickups/EndLevelTrigger.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackBuilder.h"

namespace terrain_test {
namespace {

// Loads every level named in the shipped assets, builds it and drops boxes on it, then feeds small
// faulty level texts to the parser and checks which field gets the blame. The list made here
// supplies the parameters of the ShippedLevel tests and is read before any test runs, so it cannot
// rely on a fixture. Smaller tests cover generated level names, pattern splicing and the boundary
// walls. A level must occur only once across the lists, since its path becomes the test name and
// gtest rejects duplicates.
std::vector<std::string> ShippedLevels() {
    const GameAssets& a = ShippedAssets();
    std::vector<std::string> all = a.shortLevels;
    all.insert(all.end(), a.LongLevels.begin(), a.LongLevels.end());
    for (const auto& n : a.listNationInfos) all.push_back(n.level);
    all.push_back(a.randomLevel);
    return all;
}

TEST(ShippedLevelLists, HaveEnoughDistinctLevelsThatGrowHarder) {
    const GameAssets& a = ShippedAssets();
    EXPECT_GE(a.shortLevels.size(), 12u);
    EXPECT_GE(a.LongLevels.size(), 12u);
    EXPECT_EQ(a.listNationInfos.size(), 12u);
    std::set<std::string> distinct(a.shortLevels.begin(), a.shortLevels.end());
    EXPECT_EQ(distinct.size(), a.shortLevels.size());
    // The lambda returns a value, so the ASSERT macros, which return void, cannot be used; a
    // failed load is recorded and the test goes on with whatever was filled in.
    auto load = [](const std::string& f) {
        LevelDatas d;
        DataReport r;
        EXPECT_TRUE(LoadLevelDatas(kData + "/" + f, f, d, r)) << r.ErrorText();
        return d;
    };
    // Longer lists are longer tracks; later levels carry more patterns than the first ones.
    const LevelDatas s0 = load(a.shortLevels.front()), sN = load(a.shortLevels.back());
    const LevelDatas l0 = load(a.LongLevels.front()), lN = load(a.LongLevels.back());
    EXPECT_GT(l0.xScale, sN.xScale);
    EXPECT_GT(sN.patterns.size(), s0.patterns.size());
    EXPECT_GT(lN.patterns.size(), l0.patterns.size());
    // Every environment appears in the campaign.
    std::set<int> envs;
    for (const auto& f : a.shortLevels) envs.insert(static_cast<int>(load(f).enviro));
    EXPECT_EQ(envs.size(), static_cast<std::size_t>(kEnviroTypeCount));
}

// TerrainTest already brings the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second one.
class ShippedLevel : public TerrainTest, public ::testing::WithParamInterface<std::string> {};

// Takes one level from its file through the builder into the physics world. A failed load or build
// ends the test before the resulting pointers are used.
TEST_P(ShippedLevel, LoadsBuildsAndCarriesABox) {
    const std::string file = GetParam();
    LevelDatas d;
    DataReport report;
    ASSERT_TRUE(LoadLevelDatas(kData + "/" + file, file, d, report)) << report.ErrorText();
    // Any issue fails here, even one that did not stop the load. The message is evaluated only on
    // failure, so front() is not called on an empty list.
    EXPECT_TRUE(report.issues().empty()) << report.issues().front().Text();
    const bool generated = file == ShippedAssets().randomLevel;
    for (const auto& p : d.patterns)
        EXPECT_NE(std::find(ShippedAssets().obstacles.begin(), ShippedAssets().obstacles.end(), p.pattern),
                  ShippedAssets().obstacles.end())
            << file << ": " << p.pattern << " is not in the catalog's obstacle list";

    TrackBuildOptions opts;
    opts.level = &level;
    const BuiltTrack t = generated ? BuildRandomTrack(d, opts) : BuildTrack(d, opts);
    ASSERT_TRUE(t);
    ASSERT_NE(t.finish, nullptr);
    if (!generated) {
        EXPECT_EQ(t.checkpoints.size(), d.checkpoints.size());
        EXPECT_GE(t.gems.size(), d.gems.size());
        EXPECT_FALSE(d.checkpoints.empty()) << file << " has no checkpoint";
        EXPECT_FALSE(d.gems.empty()) << file << " has no gems";
    }
    EXPECT_EQ(level.checkpoints.size(), t.checkpoints.size());
    // The ground: collider on layer 9, the mesh with five materials, trees of the environment.
    eng::Object& ground = *t.spawner->m_enviroGO;
    EXPECT_EQ(ground.layer(), 9);
    auto* poly = ground.GetComponent<eng::PolygonCollider2D>();
    ASSERT_NE(poly, nullptr);
    // N + 1 points on top and N + 1 below; with a start zone there would be 2N + 6, so this needs
    // the normal mode.
    EXPECT_EQ(poly->points().size(), static_cast<std::size_t>(2 * d.nbSubDiv + 2));
    auto* mr = ground.GetComponent<eng::MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->mesh->name, "Enviro");
    EXPECT_EQ(mr->sharedMaterials().size(), 5u);
    EXPECT_EQ(static_cast<int>(t.spawner->m_listTrees.size()), d.nbTrees);
    // The finish stands on the ground near the end.
    const glm::vec3 fin = t.finish->transform().position();
    EXPECT_NEAR(fin.x, d.xOffset + 0.99f * d.xScale, 0.02f * d.xScale);
    EXPECT_NEAR(fin.y, t.spawner->Height((fin.x - d.xOffset) / d.xScale), 0.5f);

    // A car-sized box dropped at the start, the checkpoint and near the finish comes to rest on the ground.
    const float spots[] = {0.03f, d.checkpoints.empty() ? 0.5f : d.checkpoints[0], 0.97f};
    std::vector<eng::Rigidbody2D*> boxes;
    for (float at : spots) {
        eng::Object* box = eng::Object::Create("Box");
        const float x = d.xOffset + at * d.xScale;
        box->transform().SetPosition({x, t.spawner->Height(at) + 3.f, 0.f});
        boxes.push_back(box->AddComponent<eng::Rigidbody2D>());
        box->AddComponent<eng::BoxCollider2D>()->SetSize({3.f, 1.2f});
    }
    Seconds(3.f);
    EXPECT_GT(poly->shapeCount(), 0);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const glm::vec2 p = boxes[i]->position();
        // A box may slide before it rests, so the ground is looked up again under its present
        // position.
        const float t01 = (p.x - d.xOffset) / d.xScale;
        // Lying flat, a box has its centre 0.6 above the ground; the range from -1.5 to 2.5 leaves
        // room for slopes and bumps.
        EXPECT_GT(p.y, t.spawner->Height(t01) - 1.5f) << file << " box " << i << " fell into the ground";
        EXPECT_LT(p.y, t.spawner->Height(t01) + 2.5f) << file << " box " << i << " did not land";
        EXPECT_LT(glm::length(boxes[i]->velocity()), 1.f) << file << " box " << i << " still moving";
    }
}

INSTANTIATE_TEST_SUITE_P(All, ShippedLevel, ::testing::ValuesIn(ShippedLevels()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// text is the whole level file and field the path the report must name, or (file) when the text
// cannot be parsed at all.
struct BrokenLevel {
    const char* name;
    const char* text;
    const char* field;
};

class BrokenLevelTest : public ::testing::TestWithParam<BrokenLevel> {};

TEST_P(BrokenLevelTest, IsRefusedNamingFileAndField) {
    const BrokenLevel c = GetParam();
    LevelDatas d;
    DataReport r;
    EXPECT_FALSE(ParseLevelDatas(c.text, "bad.json", d, r));
    EXPECT_TRUE(r.Mentions("bad.json", c.field)) << r.ErrorText();
}

// Macros, because adjacent string literals join only at compile time. They hold no outer braces,
// so each case puts together its own object around one defect.
#define GROUND R"("ground": {"nbSubDiv": 100, "xScale": 300, "yScale": 20})"
#define CURVE R"("curve": [[0, 0], [1, 0.5]])"
// For a bad order the later entry is blamed: 0.4 after 0.6 names curve[2]. The large numbers fail
// at different stages: 1e400 does not fit a double and breaks the parse, 1e300 fits a double but
// not a float, and 3e38 fits a float, whose limit is about 3.4e38, so only a range check can
// refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLevelTest,
    ::testing::Values(BrokenLevel{"NotJson", "{", "(file)"},
                      BrokenLevel{"NoGround", "{" CURVE "}", "ground"},
                      BrokenLevel{"FewSubdivisions", R"({"ground": {"nbSubDiv": 10, "xScale": 300, "yScale": 20}, )" CURVE "}", "ground.nbSubDiv"},
                      BrokenLevel{"ZeroScale", R"({"ground": {"nbSubDiv": 100, "xScale": 0, "yScale": 20}, )" CURVE "}", "ground.xScale"},
                      BrokenLevel{"OneKey", "{" GROUND R"(, "curve": [[0, 0]]})", "curve"},
                      BrokenLevel{"KeyShape", "{" GROUND R"(, "curve": [[0, 0], [0.5]]})", "curve[1]"},
                      BrokenLevel{"KeyOrder", "{" GROUND R"(, "curve": [[0, 0], [0.6, 1], [0.4, 1]]})", "curve[2]"},
                      BrokenLevel{"IntoTheCeiling", "{" GROUND R"(, "curve": [[0, 0], [1, 1.3]]})", "curve[1]"},
                      BrokenLevel{"KeyOutside", "{" GROUND R"(, "curve": [[0, 0], [1.5, 1]]})", "curve[1]"},
                      BrokenLevel{"Enviro", "{" GROUND ", " CURVE R"(, "enviro": "Moon"})", "enviro"},
                      BrokenLevel{"Checkpoint", "{" GROUND ", " CURVE R"(, "checkpoints": [1.2]})", "checkpoints[0]"},
                      BrokenLevel{"Gem", "{" GROUND ", " CURVE R"(, "gems": [0.2, {"height": 2}]})", "gems[1].at"},
                      BrokenLevel{"PatternAt", "{" GROUND ", " CURVE R"(, "patterns": [{"pattern": "p.json", "at": 0.97}]})", "patterns[0].at"},
                      BrokenLevel{"PatternOrder", "{" GROUND ", " CURVE
                                  R"(, "patterns": [{"pattern": "p.json", "at": 0.5}, {"pattern": "p.json", "at": 0.3}]})",
                                  "patterns[1].at"},
                      BrokenLevel{"Finish", "{" GROUND ", " CURVE R"(, "finish": 0.2})", "finish"},
                      // Numbers past a double abort a throwing parser; past a float they turn infinite.
                      BrokenLevel{"BeyondDouble", R"({"ground": {"nbSubDiv": 100, "xScale": 1e400, "yScale": 20}, )" CURVE "}", "(file)"},
                      BrokenLevel{"BeyondFloat", R"({"ground": {"nbSubDiv": 100, "xScale": 1e300, "yScale": 20}, )" CURVE "}", "ground.xScale"},
                      BrokenLevel{"HugeButFinite", R"({"ground": {"nbSubDiv": 100, "xScale": 3e38, "yScale": 20}, )" CURVE "}", "ground.xScale"},
                      BrokenLevel{"KeyBeyondFloat", "{" GROUND R"(, "curve": [[0, 0], [1, 1e300]]})", "curve[1]"},
                      BrokenLevel{"CheckpointBeyondFloat", "{" GROUND ", " CURVE R"(, "checkpoints": [-1e300]})", "checkpoints[0]"}),
    [](const auto& info) { return std::string(info.param.name); });

// At least one digit must follow the colon and nothing else may: an empty seed and 4x are both
// refused.
TEST(LevelNames, RandomSeedsAreRecognised) {
    unsigned long long seed = 0;
    EXPECT_TRUE(IsGeneratedLevelName("random:42", &seed));
    EXPECT_EQ(seed, 42u);
    EXPECT_FALSE(IsGeneratedLevelName("random:", &seed));
    EXPECT_FALSE(IsGeneratedLevelName("random:4x", &seed));
    EXPECT_FALSE(IsGeneratedLevelName("levels/short/level_01.json", &seed));
}

TEST(PatternSplice, CarriesTheRestOfTheTrackOnFromThePatternsEnd) {
    eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {0.5f, 1.f}, {1.f, 1.f}});
    const eng::KeyedCurve pattern = eng::KeyedCurve::Flat({{0.f, 0.f}, {50.f, 10.f}});  // 0.1 long, climbs 0.5
    // The pattern is in track units: 50 / 500 = 0.1 of the length and 10 / 20 = 0.5 of the height.
    // It starts at the track's own value at 0.6, which is 1, and what follows 0.7 is raised by the
    // same 0.5, so the end moves from 1 to 1.5.
    const float base = SplicePatternCurve(c, pattern, 0.6f, 500.f, 20.f);
    EXPECT_FLOAT_EQ(base, 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.6f), 1.f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.7f), 1.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.f), 1.5f);
    // Before the splice the curve must not change; comparing with a curve of the first two keys
    // avoids assuming how a segment is interpolated.
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), eng::KeyedCurve::Flat({{0.f, 0.f}, {0.5f, 1.f}}).Evaluate(0.25f));
}

class BoundsTest : public TerrainTest {};

TEST_F(BoundsTest, DisabledWallsNoLongerCollide) {
    LevelDatas d;
    DataReport r;
    ASSERT_TRUE(LoadLevelDatas(kData + "/" + ShippedAssets().shortLevels[0], "l", d, r));
    const BuiltTrack t = BuildTrack(d, {});
    Frames(1);
    // The centre of the left wall: half a track length before the start and one and a half heights
    // up.
    const glm::vec2 leftWall{d.xOffset - d.xScale / 2.f, d.yOffset + 1.5f * d.yScale};
    // This hit proves that the point lies in a wall; without it the null result below would prove
    // nothing.
    EXPECT_NE(eng::Physics2D::OverlapPoint(leftWall), nullptr);
    t.spawner->DisableBounds();
    Frames(1);
    EXPECT_EQ(eng::Physics2D::OverlapPoint(leftWall), nullptr);
}

}  // namespace
}  // namespace terrain_test
