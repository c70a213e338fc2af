// Environment elements dressing themselves when the level announces its environment.
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>

#include "ObstacleFixture.h"
#include "core/catalog/GameAssets.h"
#include "track/obstacles/EnviroElement.h"
#include "track/obstacles/LowPoly.h"
#include "track/obstacles/PhysicsRocks.h"
#include "track/water/FloatingObject.h"
#include "track/water/WaterElement.h"

using namespace obstacles_test;

namespace {

// Holds a catalogue built in memory instead of loaded from disk, so each expected colour can be
// worked out from the enum value alone. Elements reach it through a static setter, which makes it
// state shared by every test in the process.
class ElementsTest : public EngineTest {
protected:
    ElementsTest() {
        // Two environments are enough: their colours tell which one dressed an element.
        assets.listEnviroRealist.resize(kEnviroTypeCount);
        // Entry i describes the environment whose enum value is i, so index and type agree. Each
        // material carries i / 10 in one channel or more and mostly fixed values elsewhere: entry
        // 3 gives fixed rocks {0.3, 0.5, 0.5} and loose rocks {0.3, 0.2, 0.2}. One channel thus
        // tells the environment and another the kind of material.
        for (int i = 0; i < kEnviroTypeCount; ++i) {
            Enviro& e = assets.listEnviroRealist[static_cast<std::size_t>(i)];
            e.enviroType = static_cast<EnviroType>(i);
            const float k = static_cast<float>(i) / 10.f;
            e.rockMaterial.color = {k, 0.5f, 0.5f, 1.f};
            e.physicRockMaterial.color = {k, 0.2f, 0.2f, 1.f};
            e.mudGO.color = {k, 0.3f, 0.1f, 1.f};
            // Water carries the key in green and the waterfall below in blue, so tests for those
            // read a different channel than the rock and mud tests.
            e.waterMaterial.color = {0.1f, k, 0.9f, 0.6f};
            e.waterfall2D.color = {0.9f, 0.9f, k, 0.8f};
            e.psDust.color = {k, k, k, 0.5f};
        }
        EnviroElement::SetCatalog(&assets);
    }
    // The catalogue passed in the constructor is a member of this fixture. A destructor body runs
    // before members are destroyed, so the static pointer is cleared while the catalogue still
    // exists.
    ~ElementsTest() override { EnviroElement::SetCatalog(nullptr); }
    // Repeats the arithmetic of k in the constructor and has to change together with it.
    static float Key(EnviroType t) { return static_cast<float>(static_cast<int>(t)) / 10.f; }
    GameAssets assets;
};

TEST_F(ElementsTest, RocksAndWaterTakeTheEnvironmentMaterials) {
    eng::Object* rock = eng::Object::Create("Rock");
    auto* r1 = rock->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(), eng::Material::Create());
    auto* r2 = rock->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(), eng::Material::Create());
    auto* re = rock->AddComponent<RockElement>();
    // The null third entry is an unfilled slot. Dressing has to get past it and still reach the
    // two real renderers.
    re->m_meshRendererList = {r1, r2, nullptr};

    eng::Object* loose = eng::Object::Create("Loose");
    auto* l1 = loose->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(), eng::Material::Create());
    auto* l2 = loose->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(), eng::Material::Create());
    loose->AddComponent<PhysicsRocksEnviroElement>()->m_rendererArray = {l1, l2};

    eng::Object* pool = eng::Object::Create("Pool");
    auto* w = pool->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(), eng::Material::Create());
    pool->AddComponent<WaterElement>()->m_waterRenderers = {w};

    // No frame runs between this and the checks below, so the elements must be dressed inside the
    // Raise call itself.
    EnviroElement::OnEnviroTypeUpdate.Raise(EnviroType::Mars);
    EXPECT_EQ(re->enviroType(), EnviroType::Mars);
    EXPECT_FLOAT_EQ(r1->sharedMaterial()->color.r, Key(EnviroType::Mars));
    // This compares pointers, not colours: both rocks show the same environment, yet changing one
    // material must not change the other.
    EXPECT_NE(r1->sharedMaterial(), r2->sharedMaterial()) << "fixed rocks get instances of their own";
    // Green 0.2 belongs to physicRockMaterial; 0.5 would mean the loose rocks had been given the
    // fixed rocks' material.
    EXPECT_FLOAT_EQ(l1->sharedMaterial()->color.g, 0.2f);
    EXPECT_EQ(l1->sharedMaterial(), l2->sharedMaterial()) << "loose rocks share one material";
    EXPECT_FLOAT_EQ(w->sharedMaterial()->color.g, Key(EnviroType::Mars));
    EXPECT_TRUE(w->sharedMaterial()->transparent());
}

TEST_F(ElementsTest, ElementsMadeAfterTheAnnouncementOrDestroyedBeforeItAreNotDressed) {
    eng::Object* gone = eng::Object::Create("Gone");
    gone->AddComponent<RockElement>();
    eng::Object::Destroy(gone);
    // The frame lets the destruction complete before the event is raised. Without it the element
    // might still be alive and the check would prove nothing.
    Frames(1);
    EnviroElement::OnEnviroTypeUpdate.Raise(EnviroType::Snow);  // must not reach the freed element
    // Created after the Raise, this element hears nothing, because the event does not replay its
    // last value. Code that spawns pieces therefore has to raise the event once they exist.
    eng::Object* late = eng::Object::Create("Late");
    auto* e = late->AddComponent<RockElement>();
    EXPECT_FALSE(e->dressed());
}

TEST_F(ElementsTest, MudPlaceholderLeavesOnlyTheMudPatch) {
    eng::Object* parent = eng::Object::Create("Pattern");
    eng::Object* ph = eng::Object::Create("MudPlaceholder", &parent->transform());
    ph->transform().SetPosition({4.f, 2.f, 0.f});
    ph->AddComponent<MudElement>();
    // Dressing a mud element swaps objects rather than materials: a new object takes over the
    // placeholder's parent and place, and the placeholder goes. The checks wait one frame for the
    // removal.
    EnviroElement::OnEnviroTypeUpdate.Raise(EnviroType::Beach);
    Frames(1);
    EXPECT_EQ(eng::Object::Find("MudPlaceholder"), nullptr);
    EXPECT_TRUE(eng::Object::FindObjectsOfType<MudElement>(true).empty());
    // Exactly one child means both that the old object has gone and that only one patch was made.
    ASSERT_EQ(parent->transform().childCount(), 1);
    eng::Object& mud = parent->transform().GetChild(0)->object();
    EXPECT_EQ(mud.name(), "Mud");
    // The parent sits at the origin, so world and local position agree here. The comparison is
    // exact, since these small whole numbers have exact float values.
    EXPECT_EQ(mud.transform().position(), glm::vec3(4.f, 2.f, 0.f));
    auto* r = mud.GetComponent<eng::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->sharedMaterial()->color.r, Key(EnviroType::Beach));
}

TEST_F(ElementsTest, WaterfallsAreReplacedAndKeepTheirOwnLayerMask) {
    eng::Object* parent = eng::Object::Create("Falls");
    auto* element = parent->AddComponent<WaterFallElement>();
    // Builds two placeholders at x 0 and x 3, both at y 5 and z 2. Their distinct places show
    // later whether each replacement stands where its own placeholder stood.
    for (int i = 0; i < 2; ++i) {
        eng::Object* ph = eng::Object::Create("Placeholder", &parent->transform());
        ph->transform().SetLocalPosition({static_cast<float>(i) * 3.f, 5.f, 2.f});
        element->m_listWaterfall2D.push_back(ph->AddComponent<eng::ParticleSystem>());
    }
    // Masks pair with waterfalls by index. The two differ, so a mask applied to the wrong
    // waterfall, or the first one used for both, shows up below.
    element->layerMasks = {eng::Physics2D::MaskOf(9), eng::Physics2D::MaskOf(4) | eng::Physics2D::MaskOf(9)};
    EnviroElement::OnEnviroTypeUpdate.Raise(EnviroType::Forest);
    Frames(1);
    EXPECT_EQ(eng::Object::Find("Placeholder"), nullptr);
    ASSERT_EQ(element->m_listWaterfall2D.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Read again from the element: it must have put the new systems into its own list, as the
        // placeholders pushed above are destroyed by now.
        eng::ParticleSystem* ps = element->m_listWaterfall2D[i];
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->object().name(), "Waterfall");
        EXPECT_FLOAT_EQ(ps->startColor.min.b, Key(EnviroType::Forest));
        EXPECT_EQ(ps->transform().position(), glm::vec3(static_cast<float>(i) * 3.f, 5.f, 2.f));
        ASSERT_NE(ps->GetComponent<ParticleCollisionMask>(), nullptr);
        EXPECT_EQ(ps->GetComponent<ParticleCollisionMask>()->mask, element->layerMasks[i]);
        ASSERT_EQ(ps->transform().childCount(), 1);
        // The waterfall's single child carries a collision mask as well, and it has to match its
        // parent's.
        EXPECT_EQ(ps->transform().GetChild(0)->object().GetComponent<ParticleCollisionMask>()->mask, element->layerMasks[i]);
    }
}

TEST_F(ElementsTest, RockGroupKeepsExistingFloatersAndPreparesTheRest) {
    eng::Object* group = eng::Object::Create("Rocks");
    group->transform().SetLocalScale({2.f, 2.f, 1.f});
    auto* rocks = group->AddComponent<PhysicsRocks>();
    rocks->m_waterDensityMultiplier = 3.f;
    eng::Object* single = eng::Object::Create("Single", &group->transform());
    eng::Object* multi = eng::Object::Create("Multi", &group->transform());
    rocks->m_singleTransform = &single->transform();
    rocks->m_multiTransofrm = &multi->transform();
    float x = 0.f;
    // Captures x by reference, so each call moves on by 5: A, B and C get local x 5, 10 and 15.
    // Under the group's scale of 2 that is 10, 20 and 30 in the world, far enough apart for boxes
    // 2 wide not to touch.
    auto rock = [&x](eng::Object* parent, const char* name) {
        eng::Object* r = eng::Object::Create(name, &parent->transform());
        r->transform().SetLocalPosition({x += 5.f, 0.f, 0.f});
        r->AddComponent<eng::Rigidbody2D>();
        r->AddComponent<eng::BoxCollider2D>()->SetSize({1.f, 0.5f});
        return r;
    };
    eng::Object* a = rock(single, "A");
    eng::Object* b = rock(single, "B");
    eng::Object* c = rock(multi, "C");
    // A already floats before Init runs. Init has to find this component and configure it, not add
    // a second one.
    auto* existing = a->AddComponent<FloatingObject>();
    int prepared = 0;
    // The hook is static and captures a local by reference, so it must be cleared before the test
    // returns. That is done right after Init.
    PhysicsRocks::onSingleRockPrepared = [&](eng::Object&) { ++prepared; };
    Frames(1);
    rocks->Init();
    PhysicsRocks::onSingleRockPrepared = nullptr;
    EXPECT_EQ(a->GetComponents<FloatingObject>().size(), 1u);
    EXPECT_EQ(a->GetComponent<FloatingObject>(), existing);
    for (eng::Object* r : {a, b, c}) {
        auto* f = r->GetComponent<FloatingObject>();
        ASSERT_NE(f, nullptr) << r->name();
        EXPECT_FLOAT_EQ(f->m_waterDensityMultiplier, 3.f);
        EXPECT_EQ(f->m_rigidbody2D, r->GetComponent<eng::Rigidbody2D>());
        // The world box (2 x 1 under the group's scale, plus the physics skin) times the group's x scale.
        EXPECT_NEAR(f->m_volume.x, 4.f, 0.01f) << r->name();
        // Worked through for y: 0.5 high, times 2 for the world box, times 2 again gives 2. For x,
        // 1 becomes 2 and then 4. The tolerance absorbs the physics skin.
        EXPECT_NEAR(f->m_volume.y, 2.f, 0.01f) << r->name();
    }
    EXPECT_EQ(prepared, 2) << "only single rocks are handed to the contact sounds";
}

TEST_F(ElementsTest, VehicleDustFollowsTheWheels) {
    VehicleElement::currentEnviro = [] { return EnviroType::Lava; };
    eng::Object* car = eng::Object::Create("Car");
    std::vector<eng::ParticleSystem*> placeholders;
    for (int i = 0; i < 3; ++i) {
        eng::Object* ph = eng::Object::Create("DustPlaceholder", &car->transform());
        placeholders.push_back(ph->AddComponent<eng::ParticleSystem>());
    }
    // The component's hooks capture these locals by reference, so changing one here is enough for
    // the next frame to see new wheel or speed readings.
    bool back = true, front = false;
    float speed = 3.f;
    std::vector<eng::ParticleSystem*> handed;
    // The element reads the environment and dresses itself as it is created.
    eng::Object* holder = eng::Object::Create("Dust", &car->transform());
    // The holder stays inactive while its fields and hooks are filled in. Activation then starts
    // the dressing with all of them set; a component added to an active object would start too
    // early.
    holder->SetActive(false);
    auto* v = holder->AddComponent<VehicleElement>();
    v->m_listPSDust = placeholders;
    v->backTireGrounded = [&] { return back; };
    v->frontTireGrounded = [&] { return front; };
    v->bodySpeed = [&] { return speed; };
    v->onDustReady = [&](const std::vector<eng::ParticleSystem*>& l) { handed = l; };
    holder->SetActive(true);
    // Cleared as soon as activation has used it, so this static hook cannot affect other tests.
    VehicleElement::currentEnviro = nullptr;
    EXPECT_EQ(v->enviroType(), EnviroType::Lava);
    ASSERT_EQ(handed.size(), 3u);
    for (auto* ps : handed) EXPECT_FLOAT_EQ(ps->startColor.min.r, Key(EnviroType::Lava));
    Frames(2);
    // The first two systems follow the back wheel and the third follows the front one, so
    // grounding only the back wheel starts exactly two.
    EXPECT_TRUE(handed[0]->isEmitting());
    EXPECT_TRUE(handed[1]->isEmitting());
    EXPECT_FALSE(handed[2]->isEmitting()) << "the front wheel is in the air";
    // Exactly the limit: the back wheel is still grounded, so only the speed can stop the dust,
    // and 0.5 itself must count as too slow.
    speed = 0.5f;
    Frames(1);
    for (auto* ps : handed) EXPECT_FALSE(ps->isEmitting()) << "0.5 or slower makes no dust";
    speed = 2.f;
    back = false;
    front = true;
    Frames(1);
    EXPECT_FALSE(handed[0]->isEmitting());
    EXPECT_TRUE(handed[2]->isEmitting());
}

}  // namespace
