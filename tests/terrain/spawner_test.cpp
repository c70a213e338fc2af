// The spawner on a level object: building when the environment is announced, IO mode, rebuilds, and
// the background parallax.
#include <engine/physics/Collider.h>
#include <engine/render/MeshRenderer.h>

#include "TerrainFixture.h"
#include "track/parallax/Parallax.h"
#include "track/terrain/EnviroSpawner.h"
#include "track/terrain/TrackBuilder.h"

namespace terrain_test {
namespace {

// Builds a small level and checks how the spawner reacts to the announced environment, IO mode and
// too few subdivisions, then tests the background parallax. The expected numbers come from the
// values set here: 40 subdivisions, a 200 by 10 track starting at x = 5 and a width of 5.
// Announcements go through a shared event, so a spawner has to stop listening when its level is
// destroyed.
LevelDatas SmallLevel() {
    LevelDatas d;
    d.name = "Small";
    d.nbSubDiv = 40;
    d.xScale = 200.f;
    d.yScale = 10.f;
    d.xOffset = 5.f;
    d.width = 5.f;
    d.nbTrees = 6;
    d.curve = eng::KeyedCurve::Flat({{0.f, 0.2f}, {0.5f, 0.8f}, {1.f, 0.4f}});
    return d;
}

class SpawnerTest : public TerrainTest {};

TEST_F(SpawnerTest, AnnouncedEnvironmentBuildsTheGroundAndRaisesReady) {
    TrackBuildOptions o;
    // Leaves the ground object without a mesh, so what appears later must come from the
    // announcement.
    o.buildGround = false;
    const BuiltTrack t = BuildTrack(SmallLevel(), o);
    eng::Object& ground = *t.spawner->m_enviroGO;
    EXPECT_EQ(ground.GetComponent<eng::MeshRenderer>(), nullptr);
    int ready = 0;
    eng::Subscription s(EnviroSpawner::OnEnviroReady, [&] { ++ready; });
    LevelEnviroTypeUpdate().Raise(EnviroType::Snow);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(t.spawner->m_enviroType, EnviroType::Snow);
    auto* mr = ground.GetComponent<eng::MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    const Enviro& snow = ShippedAssets().GetEnviro(EnviroType::Snow);
    ASSERT_EQ(mr->sharedMaterials().size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(mr->sharedMaterials()[k]->color, snow.listMaterials[k].color);
    EXPECT_EQ(t.spawner->m_listTrees.size(), 6u);
    for (auto& tree : t.spawner->m_listTrees) {
        EXPECT_EQ(tree->transform().parent(), &ground.transform());
        EXPECT_FLOAT_EQ(tree->transform().position().z, 2.1f);  // W = 0 outside IO mode
        const float x = tree->transform().position().x;
        // The last 11 of 40 subdivisions stay free of trees: the limit is 29 / 40 = 0.725 of the
        // track, or x = 150.
        EXPECT_LE((x - 5.f) / 200.f, (40.f - 11.f) / 40.f + 1e-5f);
    }
    // A second announcement rebuilds: one renderer, the same number of trees.
    LevelEnviroTypeUpdate().Raise(EnviroType::Lava);
    // The count is taken after a frame, so that a renderer whose removal is deferred is not
    // included.
    Frames(1);
    EXPECT_EQ(ground.GetComponents<eng::MeshRenderer>().size(), 1u);
    EXPECT_EQ(t.spawner->m_listTrees.size(), 6u);
    EXPECT_EQ(ready, 2);
    // Destroyed with its level: no longer listening.
    eng::Object::Destroy(t.root);
    Frames(1);
    LevelEnviroTypeUpdate().Raise(EnviroType::Green);
    EXPECT_EQ(ready, 2);
}

TEST_F(SpawnerTest, IOModeWidensTheRoadAndAddsTheStartZone) {
    const int saved = ShippedConfig().game.cohortFakeMulti;
    ShippedConfig().game.cohortFakeMulti = 1;
    const BuiltTrack t = BuildTrack(SmallLevel(), {});
    // The mode is read while the track is built. The value goes back before any ASSERT, which
    // could otherwise leave the test early and pass the setting on to later ones.
    ShippedConfig().game.cohortFakeMulti = saved;
    auto* poly = t.spawner->m_enviroGO->GetComponent<eng::PolygonCollider2D>();
    ASSERT_EQ(poly->points().size(), 2u * 40 + 6);
    EXPECT_FLOAT_EQ(poly->points()[0].x, 50.f - ShippedConfig().game.iOStartZoneSize);
    auto* mr = t.spawner->m_enviroGO->GetComponent<eng::MeshRenderer>();
    // Lead-in, the start-zone floor, 41 curve points and the tail, two vertices each, five strips.
    EXPECT_EQ(mr->mesh->vertexCount(), 5 * 2 * (40 + 5));
    float maxZ = -1e9f;
    for (const auto& v : mr->mesh->vertices()) maxZ = std::max(maxZ, v.z);
    EXPECT_FLOAT_EQ(maxZ, 5.f + 2.6f);
    for (auto& tree : t.spawner->m_listTrees) EXPECT_FLOAT_EQ(tree->transform().position().z, 5.f + 2.1f);
    auto walls = t.spawner->m_boundsGO->GetComponents<eng::BoxCollider2D>();
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_FLOAT_EQ(walls[1]->size().y, 3.f * 10.f + 25.f);
}

TEST_F(SpawnerTest, TooFewSubdivisionsAreLoggedNotBuilt) {
    LevelDatas d = SmallLevel();
    d.nbSubDiv = 0;
    const BuiltTrack t = BuildTrack(d, {});
    // The build still returns its spawner and ground object; the ground just gets no renderer.
    EXPECT_EQ(t.spawner->m_enviroGO->GetComponent<eng::MeshRenderer>(), nullptr);
}

TEST_F(SpawnerTest, ParallaxGlobalSpeedMultipliesAndLayersFollowTheirParent) {
    eng::Object* cam = eng::Object::Create("Camera");
    cam->transform().SetPosition({10.f, 2.f, -20.f});
    eng::Object* bg = eng::Object::Create("Background", &cam->transform());
    eng::Object* layer = eng::Object::Create("Layer", &bg->transform());
    layer->transform().SetLocalPosition({0.f, 1.f, 50.f});
    auto* e = layer->AddComponent<ParallaxElement>();
    e->m_speedParallax = 0.5f;
    auto* m = bg->AddComponent<ParallaxManager>();
    m->m_parallaxElements.push_back(e);
    m->SetGlobalSpeed(0.7f);
    m->SetGlobalSpeed(0.5f);
    // Speeds multiply up to 0.175; if the second call replaced the first, this would be 0.25.
    EXPECT_FLOAT_EQ(e->m_speedParallax, 0.5f * 0.7f * 0.5f);

    bool canInput = false;
    ParallaxElement::canInput = [&] { return canInput; };
    Frames(2);
    EXPECT_FALSE(e->m_parallaxSetup);
    canInput = true;
    // The setup waits until input is allowed. The camera moves only after it, so the shift is
    // measured from x = 10 and y = 2.
    Frames(1);
    ASSERT_TRUE(e->m_parallaxSetup);
    cam->transform().SetPosition({110.f, 12.f, -20.f});
    Frames(1);
    const float s = e->m_speedParallax;
    // The camera moved by 100 and 10, so the layer shifts by -17.5 and -1.75 relative to its
    // parent, ending at y = -0.75; its depth stays.
    EXPECT_NEAR(layer->transform().localPosition().x, -100.f * s, 1e-4f);
    EXPECT_NEAR(layer->transform().localPosition().y, 1.f - 10.f * s, 1e-4f);
    EXPECT_NEAR(layer->transform().localPosition().z, 50.f, 1e-4f);
    // The hook is static and refers to the local canInput, so it must not outlive this test.
    ParallaxElement::canInput = nullptr;
}

}  // namespace
}  // namespace terrain_test
