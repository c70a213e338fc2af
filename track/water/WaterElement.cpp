/*
 * Dresses a pool in the environment's water material and answers cars that enter it. A car's entry
 * casts a ray towards the pool's centre; where it meets the water, a short-lived particle burst
 * and a sound are started.
 */
#include "track/water/WaterElement.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/Log.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>

#include "core/Singleton.h"
#include "core/sound/SoundManager.h"
#include "track/obstacles/LowPoly.h"

void WaterElement::SetupElement() {
    const Enviro* e = enviro();
    // Without an environment the renderers keep the materials they have.
    if (!e) return;
    auto mat = lowpoly::MakeMaterial(e->waterMaterial);
    mat->SetTransparent(true);
    for (eng::MeshRenderer* r : m_waterRenderers)
        if (r) r->SetSharedMaterial(mat);
}

eng::Object* WaterElement::SpawnSplash(const ParticleDatas& look, glm::vec3 point, glm::vec2 normal) {
    eng::Object* o = eng::Object::Create("Splash");
    o->transform().SetPosition(point);
    // The burst opens around local +y: turn +y onto the surface normal.
    const float angle = std::atan2(normal.y, normal.x) - glm::half_pi<float>();
    // A level surface has the normal (0, 1), whose 90 degrees minus 90 leave no turn; a normal of
    // (1, 0) turns the burst by -90 degrees.
    o->transform().SetRotation(glm::angleAxis(angle, glm::vec3(0.f, 0.f, 1.f)));
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.5f;
    // No steady emission: the particles come from the bursts alone.
    ps->rateOverTime = 0.f;
    ps->bursts = {{0.f, 28, 1, 0.01f}, {0.08f, 14, 1, 0.01f}};
    ps->shape = eng::EmitShape::Cone;
    ps->shapeAngle = 35.f;
    ps->shapeRadius = 0.6f;
    ps->startSpeed = eng::FloatRange(3.f, 7.f);
    ps->startLifetime = eng::FloatRange(0.5f, 0.9f);
    ps->startSize = eng::FloatRange(look.size * 0.6f, look.size * 1.4f);
    ps->startColor = eng::ColorRange(look.color);
    ps->gravityModifier = 1.f;
    ps->simulationSpace = eng::SimulationSpace::World;
    ps->useSizeOverLifetime = true;
    ps->sizeOverLifetime = eng::LineCurve::Linear(1.f, 0.4f);
    ps->sortingOrder = 3;
    // The delay outlasts the 0.5 duration plus the longest lifetime of 0.9, so no particle is cut
    // off.
    eng::Object::Destroy(o, 2.f);
    return o;
}

void WaterElement::OnTriggerEnter(eng::Collider& other) {
    const eng::Object& car = other.object();
    if (!car.CompareTag("Player") && !car.CompareTag("Enemy")) return;
    const glm::vec3 from = car.transform().position();
    const glm::vec3 to = transform().position();
    glm::vec2 dir{to.x - from.x, to.y - from.y};
    // A car exactly at the centre gives no direction to normalize, so it makes no splash.
    if (glm::length(dir) < 1e-5f) return;
    dir = glm::normalize(dir);
    const eng::RaycastHit2D hit = eng::Physics2D::Raycast({from.x, from.y}, dir, 10.f, m_waterLayermask);
    if (!hit) return;
    ++m_splashes;
    // The car's z puts the splash at the car's depth.
    SpawnSplash(m_waterSplash, {hit.point.x, hit.point.y, from.z}, hit.normal);
    Singleton<SoundManager>::Instance()->PlaySfx("Splash");
}
