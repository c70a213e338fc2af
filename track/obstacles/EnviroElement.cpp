/*
 * Dresses level objects from an environment record. Awake subscribes an element to the static
 * event, and raising it runs EnviroSwitch, which stores the type and calls the SetupElement
 * override that fetches the record through enviro(). Rocks only change material; mud, waterfalls
 * and wheel dust build new objects in place of their placeholders and destroy those. A vehicle
 * element also dresses itself in Awake, then switches its dust on and off in Update.
 */
#include "track/obstacles/EnviroElement.h"

#include <engine/Log.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/ApplicationManager.h"
#include "core/catalog/GameAssets.h"
#include "track/obstacles/LowPoly.h"

eng::Event<EnviroType> EnviroElement::OnEnviroTypeUpdate;

namespace {
const GameAssets* s_catalog = nullptr;
EnviroType DefaultCurrentEnviro() { return EnviroType::Green; }
}  // namespace

EnviroType (*VehicleElement::currentEnviro)() = &DefaultCurrentEnviro;

void EnviroElement::SetCatalog(const GameAssets* assets) { s_catalog = assets; }

const Enviro* EnviroElement::EnviroOf(EnviroType type) {
    // A catalog from SetCatalog wins even while the application runs. An empty environment list
    // counts as no catalog, so callers get null and leave their objects as they are.
    const GameAssets* assets = s_catalog;
    if (!assets && ApplicationManager::isInitialized()) assets = &ApplicationManager::assets();
    if (!assets || assets->listEnviroRealist.empty()) return nullptr;
    return &assets->GetEnviro(type);
}

void EnviroElement::Awake() {
    m_listener = OnEnviroTypeUpdate.Add([this](EnviroType t) { EnviroSwitch(t); });
}

void EnviroElement::OnDestroy() {
    // The listener captures this, so it must be gone before the element is; otherwise the next
    // event would call into a dead object.
    OnEnviroTypeUpdate.Remove(m_listener);
    m_listener = 0;
}

void EnviroElement::EnviroSwitch(EnviroType type) {
    // Stored first, because SetupElement finds its record through m_enviroType.
    m_enviroType = type;
    SetupElement();
    m_dressed = true;
}

void RockElement::SetupElement() {
    const Enviro* e = enviro();
    if (!e) return;
    for (eng::MeshRenderer* r : m_meshRendererList) {
        if (!r) continue;
        r->SetMaterialInstance(*lowpoly::MakeMaterial(e->rockMaterial));
    }
}

void PhysicsRocksEnviroElement::SetupElement() {
    const Enviro* e = enviro();
    if (!e) return;
    // Made once outside the loop, so later changes to this material show on the whole group,
    // unlike the per-renderer instances of RockElement.
    auto shared = lowpoly::MakeMaterial(e->physicRockMaterial);
    for (eng::MeshRenderer* r : m_rendererArray)
        if (r) r->SetSharedMaterial(shared);
}

void MudElement::SetupElement() {
    const Enviro* e = enviro();
    // The element destroys itself at the end, so the IsDestroyed check keeps a further switch from
    // building a second patch.
    if (!e || IsDestroyed()) return;
    // The patch: a low slab of the environment's mud, a little wider than the track, glossy on top.
    eng::Object* mud = eng::Object::Create("Mud", transform().parent());
    mud->transform().SetPosition(transform().position());
    mud->transform().SetRotation(transform().rotation());
    mud->transform().SetLocalScale(transform().localScale());
    mud->SetTag("Mud");
    auto mesh = lowpoly::Puddle(size.x * 0.5f, 1.9f, size.y, {1.f, 1.f, 1.f, 1.f},
                                lowpoly::Hash(static_cast<std::uint32_t>(object().id())));
    mud->AddComponent<eng::MeshRenderer>(mesh, lowpoly::MakeMaterial(e->mudGO));
    eng::Object::Destroy(&object());
}

void WaterFallElement::SetupElement() {
    const Enviro* e = enviro();
    if (!e) return;
    auto sheet = lowpoly::MakeMaterial(e->waterMaterial);
    sheet->SetTransparent(true);
    for (eng::MeshRenderer* r : m_sheetRenderers)
        if (r) r->SetSharedMaterial(sheet);
    for (std::size_t i = 0; i < m_listWaterfall2D.size(); ++i) {
        eng::ParticleSystem* placeholder = m_listWaterfall2D[i];
        if (!placeholder) continue;
        eng::Transform& pt = placeholder->transform();
        eng::Object* fx = eng::Object::Create("Waterfall", pt.parent());
        fx->transform().SetPosition(pt.position());
        fx->transform().SetRotation(pt.rotation());
        fx->transform().SetLocalScale(pt.localScale());
        auto* ps = fx->AddComponent<eng::ParticleSystem>();
        // Falling sheet of drops: emitted along a short line, pulled down, fading at the foot.
        ps->shape = eng::EmitShape::Box;
        ps->shapeBoxSize = placeholder->shapeBoxSize;
        ps->startSpeed = eng::FloatRange(0.05f, 0.3f);
        ps->startLifetime = eng::FloatRange(0.9f, 1.1f);
        ps->startSize = eng::FloatRange(e->waterfall2D.size * 0.7f, e->waterfall2D.size * 1.3f);
        ps->startColor = eng::ColorRange(e->waterfall2D.color);
        ps->gravityModifier = 1.05f;
        ps->rateOverTime = e->waterfall2D.rate;
        ps->simulationSpace = eng::SimulationSpace::World;
        ps->useColorOverLifetime = true;
        ps->colorOverLifetime.SetKeys({{0.f, eng::Colors::White}, {1.f, eng::Colors::White}}, {{0.f, 1.f}, {0.8f, 0.9f}, {1.f, 0.f}});
        ps->sortingOrder = 2;
        // Spray at the foot, the effect's first child.
        eng::Object* spray = eng::Object::Create("Spray", &fx->transform());
        // One unit below the lower edge of the emitting box: a box height of 4 gives -2 - 1 = -3
        // in the effect's local space.
        spray->transform().SetLocalPosition(glm::vec3(0.f, -placeholder->shapeBoxSize.y * 0.5f - 1.f, 0.f));
        auto* sp = spray->AddComponent<eng::ParticleSystem>();
        sp->shape = eng::EmitShape::Hemisphere;
        sp->shapeRadius = 0.4f;
        sp->startSpeed = eng::FloatRange(0.5f, 1.5f);
        sp->startLifetime = eng::FloatRange(0.4f, 0.7f);
        sp->startSize = eng::FloatRange(e->waterfall2D.size, e->waterfall2D.size * 2.f);
        sp->startColor = eng::ColorRange(glm::vec4(1.f, 1.f, 1.f, 0.6f));
        sp->rateOverTime = e->waterfall2D.rate * 0.3f;
        sp->gravityModifier = 0.2f;
        // layerMasks may be shorter than the list; a waterfall without an entry gets an empty
        // mask.
        const eng::LayerMask mask = i < layerMasks.size() ? layerMasks[i] : 0u;
        fx->AddComponent<ParticleCollisionMask>()->mask = mask;
        spray->AddComponent<ParticleCollisionMask>()->mask = mask;
        eng::Object::Destroy(&placeholder->object());
        // The new effect takes the placeholder's slot and keeps its box size, so another switch
        // can replace it in the same way.
        m_listWaterfall2D[i] = ps;
    }
}

void VehicleElement::Awake() {
    // The base subscribes first, so later events still redress the car. The current type is then
    // applied at once, since the level may have raised its event before this car existed.
    EnviroElement::Awake();
    m_enviroType = currentEnviro ? currentEnviro() : EnviroType::Green;
    SetupElement();
    m_dressed = true;
}

void VehicleElement::SetupElement() {
    const Enviro* e = enviro();
    if (e) {
        // A reference, so that the assignment at the end changes the list itself, which Update and
        // onDustReady use.
        for (auto& placeholder : m_listPSDust) {
            if (!placeholder) continue;
            eng::Transform& pt = placeholder->transform();
            eng::Object* fx = eng::Object::Create("Dust", pt.parent());
            fx->transform().SetPosition(pt.position());
            fx->transform().SetRotation(pt.rotation());
            auto* ps = fx->AddComponent<eng::ParticleSystem>();
            ps->playOnAwake = false;
            ps->startColor = eng::ColorRange(e->psDust.color);
            ps->startSize = eng::FloatRange(e->psDust.size * 0.6f, e->psDust.size * 1.4f);
            ps->rateOverTime = e->psDust.rate;
            ps->startSpeed = eng::FloatRange(0.5f, 1.5f);
            ps->startLifetime = eng::FloatRange(0.4f, 0.8f);
            ps->simulationSpace = eng::SimulationSpace::World;
            ps->gravityModifier = -0.05f;
            eng::Object::Destroy(&placeholder->object());
            placeholder = ps;
        }
    }
    // Called even without a record, in which case the list still holds the placeholders.
    if (onDustReady) onDustReady(m_listPSDust);
}

void VehicleElement::Update() {
    const float speed = bodySpeed ? bodySpeed() : 0.f;
    for (std::size_t i = 0; i < m_listPSDust.size(); ++i) {
        eng::ParticleSystem* ps = m_listPSDust[i];
        if (!ps) continue;
        // Slots 0 and 1 follow the rear wheel, later ones the front. An unset callback or a speed
        // of 0.5 or less keeps the dust off, and Play and Stop are called only when the emitting
        // state has to change.
        const auto& grounded = i < 2 ? backTireGrounded : frontTireGrounded;
        const bool on = grounded && grounded() && speed > 0.5f;
        if (on && !ps->isEmitting()) ps->Play();
        else if (!on && ps->isEmitting()) ps->Stop();
    }
}
