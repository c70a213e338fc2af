// The random track generator: keys, checkpoint window, pattern draws and diamonds.
#include <algorithm>
#include <cmath>

#include <engine/Files.h>
#include <engine/physics/Collider.h>

#include "TerrainFixture.h"
#include "support/TestSupport.h"
#include "track/pickups/Checkpoint.h"
#include "track/pickups/Diamond.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackBuilder.h"

namespace terrain_test {
namespace {

class GeneratorTest : public TerrainTest {
protected:
    GeneratorTest() {
        config.randomGenerator.pointCount = 60;
        config.randomGenerator.maxDiffBetweenPoints = 3.f;
        config.game.randomVariationScale = 0.15f;
        // Patterns read from the fixture folder.
        eng::Files::SetAssetsPath(kFixtures);
        assets.templates.checkpoint = "Checkpoint";
        assets.templates.gem = "Diamond";
    }
    ~GeneratorTest() override { eng::Files::SetAssetsPath(kData); }

    EnviroSpawner* Spawner(float xScale = 500.f, float xOffset = 0.f) {
        eng::Object* root = eng::Object::Create("Level");
        eng::Object* sp = eng::Object::Create("EnviroSpawner", &root->transform());
        eng::Object::Create("Ground", &sp->transform());
        eng::Object::Create("Bounds", &sp->transform());
        eng::Object::Create("Arrival", &sp->transform());
        auto* s = sp->AddComponent<EnviroSpawner>();
        s->m_enviroGO = &sp->transform().GetChild(0)->object();
        s->m_boundsGO = &sp->transform().GetChild(1)->object();
        s->m_xScale = xScale;
        s->m_xOffset = xOffset;
        s->m_yScale = 20.f;
        s->m_assets = &assets;
        s->m_configOverride = &config;
        return s;
    }
    std::vector<eng::Object*> Pieces(EnviroSpawner* s, bool checkpoints) {
        std::vector<eng::Object*> out;
        for (int i = 3; i < s->transform().childCount(); ++i) {
            eng::Object& o = s->transform().GetChild(i)->object();
            if ((o.GetComponent<Checkpoint>() != nullptr) == checkpoints) out.push_back(&o);
        }
        return out;
    }

    GameAssets assets;
    GameConfig config;
};

TEST_F(GeneratorTest, KeysStartAtHundredthAndEndOnTheLastFreeGround) {
    EnviroSpawner* s = Spawner();
    s->GenerateRandom(&level, false);
    const auto& k = s->m_curve.keys();
    ASSERT_GE(k.size(), 4u);
    EXPECT_EQ(k[0].time, 0.f);
    EXPECT_FLOAT_EQ(k[0].value, 0.01f);
    EXPECT_FLOAT_EQ(k[1].time, 1.f / 60.f);
    EXPECT_FLOAT_EQ(k[1].value, 0.01f);
    EXPECT_EQ(k.back().time, 1.f);
    // No patterns in the catalog: the key before the end is free ground, and the end repeats it.
    EXPECT_FLOAT_EQ(k.back().value, k[k.size() - 2].value);
    for (const auto& key : k) {
        EXPECT_EQ(key.inTangent, 0.f);
        EXPECT_EQ(key.outTangent, 0.f);
    }
}

TEST_F(GeneratorTest, SameSeedSameTrack) {
    EnviroSpawner* a = Spawner();
    Random::Shared().Seed(7);
    a->GenerateRandom(&level, false);
    const eng::KeyedCurve first = a->m_curve;
    Random::Shared().Seed(7);
    a->GenerateRandom(&level, false);
    EXPECT_EQ(first, a->m_curve);
}

TEST_F(GeneratorTest, CheckpointAtTheFirstPositionInsideTheWindow) {
    EnviroSpawner* s = Spawner(500.f, 12.f);
    s->GenerateRandom(&level, false);
    const auto cps = Pieces(s, true);
    ASSERT_EQ(cps.size(), 1u);
    ASSERT_EQ(level.checkpoints.size(), 1u);
    EXPECT_EQ(level.checkpoints[0].get(), cps[0]->GetComponent<Checkpoint>());
    const float t = (cps[0]->transform().position().x - 12.f) / 500.f;
    EXPECT_GT(t, 0.4f);
    EXPECT_LE(t, 0.4f + 1.f / 60.f + 1e-4f);
    // A flat 0.03 after it.
    const float h = s->m_curve.Evaluate(t);
    EXPECT_NEAR(s->m_curve.Evaluate(t + 0.03f), std::max(h, 0.01f), 1e-5f);
}

TEST_F(GeneratorTest, PatternAcrossTheWindowLeavesNoCheckpoint) {
    // P = 20: the first slot is t = 0.2; the pattern runs to 0.65, past the whole window.
    assets.obstacles = {"patterns/span.json"};
    config.randomGenerator.pointCount = 20;
    EnviroSpawner* s = Spawner();
    s->GenerateRandom(&level, false);
    ASSERT_FALSE(s->m_usedPatterns.empty());
    EXPECT_TRUE(Pieces(s, true).empty());
    EXPECT_TRUE(level.checkpoints.empty());
}

TEST_F(GeneratorTest, UsedPatternReturnsOnlyWhenAllAreUsedAndFiftyMissesLeaveTheSlotEmpty) {
    assets.obstacles = {"patterns/short.json"};
    EnviroSpawner* s = Spawner(2000.f);
    s->GenerateRandom(&level, false);
    // One pattern in the list: after its first use it is placed again on every slot (no room test).
    EXPECT_GE(s->m_usedPatterns.size(), 2u);
    for (auto* p : s->m_usedPatterns) EXPECT_EQ(p, s->m_usedPatterns.front());

    assets.obstacles = {"patterns/huge.json"};  // never fits: 50 rejected draws per slot
    s->GenerateRandom(&level, false);
    EXPECT_TRUE(s->m_usedPatterns.empty());
    // The track is still finished.
    EXPECT_EQ(s->m_curve.keys().back().time, 1.f);
}

TEST_F(GeneratorTest, PatternsNeverStartAtOrAfterNinetyPercent) {
    assets.obstacles = {"patterns/short.json"};
    EnviroSpawner* s = Spawner(3000.f);
    s->GenerateRandom(&level, false);
    // Each pattern adds a key at t + 20/X and ends at t + 40/X.
    const ObstacleSO* p = ObstacleLibrary::Get("patterns/short.json");
    ASSERT_NE(p, nullptr);
    int starts = 0;
    const auto& k = s->m_curve.keys();
    for (std::size_t i = 1; i + 1 < k.size(); ++i) {
        const float dt = k[i + 1].time - k[i].time;
        if (std::fabs(dt - 20.f / 3000.f) < 1e-5f && std::fabs((k[i + 1].value - k[i].value) - 1.f / 20.f) < 1e-4f) {
            ++starts;
            EXPECT_LT(k[i].time, 0.9f);
        }
    }
    EXPECT_GT(starts, 0);
}

TEST_F(GeneratorTest, DiamondsAreMoreThanFiveUnitsApart) {
    EnviroSpawner* s = Spawner(1500.f);
    s->GenerateRandom(&level, false);
    std::vector<float> xs;
    for (auto* o : Pieces(s, false))
        if (o->GetComponent<Diamond>()) xs.push_back(o->transform().position().x);
    ASSERT_GE(xs.size(), 3u);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i] - xs[i - 1], 5.f);
    // They float one unit above the generated ground.
    for (auto* o : Pieces(s, false))
        if (o->GetComponent<Diamond>()) {
            const float t = o->transform().position().x / 1500.f;
            EXPECT_NEAR(o->transform().position().y, s->Height(t) + 1.f, 0.6f);
        }
}

TEST_F(GeneratorTest, ANewGenerationClearsTheOldPieces) {
    assets.obstacles = {"patterns/short.json"};
    EnviroSpawner* s = Spawner(1000.f);
    s->GenerateRandom(&level, false);
    const int first = s->generatedPieceCount();
    ASSERT_GT(first, 0);
    s->GenerateRandom(&level, false);
    EXPECT_EQ(s->transform().GetChild(0)->object().name(), "Ground");
    EXPECT_EQ(s->transform().GetChild(2)->object().name(), "Arrival");
    EXPECT_EQ(Pieces(s, true).size(), 1u);
}

TEST_F(GeneratorTest, PointCountZeroIsRefusedWithoutDividing) {
    config.randomGenerator.pointCount = 0;
    EnviroSpawner* s = Spawner();
    const eng::KeyedCurve before = s->m_curve;
    ridge::test::LogCapture log;
    s->GenerateRandom(&level, false);
    EXPECT_EQ(s->m_curve, before);
    EXPECT_EQ(s->generatedPieceCount(), 0);
    EXPECT_TRUE(log.Contains("pointCount"));
}

TEST_F(GeneratorTest, FinalPositionIncludesTheOffset) {
    EnviroSpawner* s = Spawner(400.f, 35.f);
    s->m_yOffset = 3.f;
    s->GenerateRandom(&level, false);
    const glm::vec3 p = s->GetFinalPosition();
    EXPECT_FLOAT_EQ(p.x, 35.f + 0.99f * 400.f);
    EXPECT_FLOAT_EQ(p.y, s->m_curve.Evaluate(1.f) * 20.f + 3.f);
    EXPECT_EQ(p.z, 0.f);
}

TEST_F(GeneratorTest, EditorGenerationShowsAndHidesThePreview) {
    EnviroSpawner* s = Spawner();
    s->GenerateRandom(&level, true);
    EXPECT_TRUE(s->m_meshShowed);
    EXPECT_EQ(s->generatedPieceCount(), static_cast<int>(Pieces(s, true).size() + Pieces(s, false).size()));
    s->HideMeshEditor();
    EXPECT_FALSE(s->m_meshShowed);
}

}  // namespace
}  // namespace terrain_test

namespace terrain_test {
namespace {

// The key of the curve at time t (the generator adds keys at exactly these times).
const eng::Keyframe* KeyAt(const eng::KeyedCurve& c, float t) {
    for (const eng::Keyframe& k : c.keys())
        if (std::abs(k.time - t) < 1e-5f) return &k;
    return nullptr;
}

}  // namespace

TEST_F(GeneratorTest, PatternsStartLevelWithTheGroundAndRollingOnesSitOnFlatRuns) {
    // A rolling boulder after a climb, on the generator's rising ground, rolls back at the car; a
    // pattern that starts a slope below the ground before it begins with a step. Over many tracks,
    // the generator lays each pattern level with the ground before it, and a pattern with a flat
    // run gets one on either side (or is refused where there is no room for them).
    assets.obstacles = {"patterns/boulder_crest.json", "patterns/short.json"};
    const ObstacleSO* boulder = ObstacleLibrary::Get("patterns/boulder_crest.json");
    ASSERT_NE(boulder, nullptr);
    ASSERT_EQ(boulder->flatRun, 20.f);
    int boulders = 0, others = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        Random::Shared().Seed(seed);
        EnviroSpawner* s = Spawner(1500.f);
        s->GenerateRandom(&level, false);
        const float X = s->m_xScale;
        const auto& keys = s->m_curve.keys();
        for (const EnviroSpawner::PatternSpan& span : s->m_patternSpans) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " " << span.name << " at x " << span.x0);
            const float t0 = span.x0 / X, t1 = span.x1 / X;
            const eng::Keyframe* start = KeyAt(s->m_curve, t0);
            ASSERT_NE(start, nullptr);
            const auto at = static_cast<std::size_t>(start - keys.data());
            ASSERT_GT(at, 0u);
            // The key before the pattern: level with its start.
            EXPECT_NEAR(keys[at - 1].value, start->value, 1e-5f);
            if (span.name != "boulder_crest") {
                ++others;
                continue;
            }
            ++boulders;
            EXPECT_NEAR(keys[at - 1].time, t0 - 20.f / X, 1e-5f);
            const eng::Keyframe* end = KeyAt(s->m_curve, t1);
            const eng::Keyframe* after = KeyAt(s->m_curve, t1 + 20.f / X);
            ASSERT_NE(end, nullptr);
            ASSERT_NE(after, nullptr);
            EXPECT_NEAR(after->value, end->value, 1e-5f);
            // Nothing else between the end and the run's end: the ground there is level.
            EXPECT_EQ(after - end, 1);
        }
        eng::Object::Destroy(&s->transform().parent()->object());
    }
    EXPECT_GT(boulders, 0);
    EXPECT_GT(others, 0);
}

}  // namespace terrain_test
