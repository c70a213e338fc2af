/*
 * Builds a pool from a trigger box and two children, one for the visible surface and one for the
 * splash particles, then lets trigger callbacks drive the physics. Enter and exit maintain
 * m_inside, the list of dynamic colliders in the water, and FixedUpdate walks that list to apply
 * lift and drag. The public `level` ties these together: it is the height the lift is measured
 * against and the height at which splashes appear.
 */
#include "sandbox/SandboxWater.h"

#include <algorithm>
#include <cmath>

#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/tween/Tween.h>

#include "sandbox/SandboxMeshes.h"

namespace sandbox {

using namespace eng;

SandboxWater* SandboxWater::Create(float x0, float x1, float bottomY, float level, float (*groundY)(float)) {
    Object* o = Object::Create("Water");
    o->SetTag("Water");
    // The box is centred on its position: x 114 to 130 and y 0.2 to 2.3 give centre (122, 1.25)
    // and size 16 by 2.1.
    o->transform().SetPosition({(x0 + x1) * 0.5f, (bottomY + level) * 0.5f, 0.f});
    auto* box = o->AddComponent<BoxCollider2D>();
    box->SetSize({x1 - x0, level - bottomY});
    box->SetTrigger(true);
    auto* water = o->AddComponent<SandboxWater>();
    water->level = level;

    // The visible water is a child so its bobbing never moves the trigger.
    Object* surface = Object::Create("WaterSurface", &o->transform());
    // The mesh is built from world x and `level`, so the child goes back to the world origin;
    // keeping the parent's offset would shift the water twice.
    surface->transform().SetPosition({0.f, 0.f, 0.f});
    auto mat = Material::Create(Colors::White, false);
    mat->SetTransparent(true);
    auto* mr = surface->AddComponent<MeshRenderer>(BuildWaterMesh(x0, x1, level, groundY), mat);
    mr->sortingOrder = -1;  // under the particles and the trail
    water->m_surface = surface;

    Object* splashObj = Object::Create("Splash", &o->transform());
    auto* ps = splashObj->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    // No emission over time and no looping: particles come only from Emit in OnTriggerEnter.
    ps->rateOverTime = 0.f;
    // One emitter is moved to each new entry point; world space leaves drops already in flight
    // where they are.
    ps->simulationSpace = SimulationSpace::World;
    ps->startLifetime = FloatRange(0.5f, 1.0f);
    ps->startSpeed = FloatRange(3.f, 7.f);
    ps->startSize = FloatRange(0.18f, 0.45f);
    ps->startColor = ColorRange(ColorFromHex("#FFFFFFF0"), ColorFromHex("#A8DCFFE0"));
    ps->gravityModifier = 1.f;
    ps->shape = EmitShape::Cone;
    ps->shapeAngle = 38.f;
    ps->shapeRadius = 0.6f;
    ps->useColorOverLifetime = true;
    Gradient fade;
    fade.SetKeys({{0.f, Colors::White}, {1.f, Colors::White}}, {{0.f, 1.f}, {0.7f, 0.8f}, {1.f, 0.f}});
    ps->colorOverLifetime = fade;
    ps->maxParticles = 300;
    ps->SetRandomSeed(21u);
    water->m_splash = ps;
    return water;
}

// The move is relative because the child's local y is not zero: it cancels the parent's height.
void SandboxWater::Start() {
    // The surface breathes up and down a little.
    if (Object* s = m_surface.get())
        Tweens::LocalMoveY(s->transform(), 0.06f, 1.4f).SetRelative().SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

// A collider may enter more than once before it leaves, so entries are counted and only the first
// can splash.
void SandboxWater::OnTriggerEnter(Collider& other) {
    Rigidbody2D* rb = other.attachedRigidbody();
    if (!rb || rb->bodyType() != RigidbodyType2D::Dynamic) return;
    auto it = std::find_if(m_inside.begin(), m_inside.end(), [&](const Inside& i) { return i.collider.get() == &other; });
    if (it != m_inside.end()) {
        ++it->count;
        return;
    }
    // Listed before the speed test, so a body that slips in too slowly to splash still floats.
    m_inside.push_back({&other, 1});
    if (ParticleSystem* ps = m_splash.get(); ps && glm::length(rb->velocity()) > splashSpeed) {
        const Bounds2D b = other.bounds();
        ps->transform().SetPosition({b.center.x, level, -1.3f});
        // Speed 5 gives 20 drops; speed 2 would give 8 and is raised to 10, and from speed 10 on
        // it stays at 40.
        const int count = std::clamp(static_cast<int>(glm::length(rb->velocity()) * 4.f), 10, 40);
        ps->Emit(count);
        ++m_splashes;
    }
}

// Colliders that enter ignored are not in the list, so their exit changes nothing.
void SandboxWater::OnTriggerExit(Collider& other) {
    auto it = std::find_if(m_inside.begin(), m_inside.end(), [&](const Inside& i) { return i.collider.get() == &other; });
    if (it != m_inside.end() && --it->count <= 0) m_inside.erase(it);
}

void SandboxWater::FixedUpdate() {
    // Drops colliders destroyed while in the water; the loop below dereferences the rest without a
    // null check.
    std::erase_if(m_inside, [](const Inside& i) { return !i.collider; });
    const float g = -Physics2D::gravity().y;
    for (const Inside& in : m_inside) {
        Collider* c = in.collider.get();
        Rigidbody2D* rb = c->attachedRigidbody();
        if (!rb) continue;
        const Bounds2D b = c->bounds();
        const float height = std::max(b.size().y, 1e-3f);
        // Share of the height below the surface: a box 1 high with its bottom 0.5 under `level`
        // gives 0.5.
        const float under = std::clamp((level - b.min().y) / height, 0.f, 1.f);
        if (under <= 0.f) continue;
        // Lift at the submerged part's centre, so a tipped body rights itself.
        const glm::vec2 at(b.center.x, b.min().y + height * under * 0.5f);
        // With buoyancy 1.25 the lift equals the weight at 0.8 under; deeper pushes up, shallower
        // lets it sink.
        rb->AddForceAtPosition({0.f, g * rb->mass() * buoyancy * under}, at);
        rb->AddForce(-rb->velocity() * (drag * under * rb->mass()));
    }
}

}  // namespace sandbox
