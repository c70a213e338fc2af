/*
 * Turns contact events into short-lived dust objects. OnCollisionEnter and OnCollisionStay both
 * filter through Counts, then ask m_fxDust to spawn one puff, or a pair for the Stay type, at the
 * first contact point. lastTime paces only the Stay path, and neither method acts on the Exit
 * type.
 */
#include "track/effects/FXOnCollision.h"

#include <glm/geometric.hpp>

#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/physics/Collider.h>
#include <engine/render/ParticleSystem.h>

eng::Object* DustFxTemplate::Spawn(glm::vec3 position, bool templateRotation) const {
    eng::Object* o = eng::Object::Create(kObjectName);
    o->transform().SetPosition(position);
    if (templateRotation) o->transform().SetEulerAngles(eulerAngles);
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->looping = false;
    ps->duration = lifetime;
    ps->rateOverTime = 0.f;
    ps->bursts = {eng::ParticleBurst{0.f, count, 1, 0.01f}};
    ps->startLifetime = {lifetime * 0.6f, lifetime};
    ps->startSpeed = {1.f, 2.5f};
    ps->startSize = {look.size * 0.6f, look.size * 1.2f};
    ps->startColor = eng::ColorRange(eng::Color(look.color.r, look.color.g, look.color.b, look.color.a));
    ps->gravityModifier = 0.15f;
    ps->simulationSpace = eng::SimulationSpace::World;
    ps->useColorOverLifetime = true;
    ps->colorOverLifetime = eng::Gradient(eng::Colors::White, eng::Color(1.f, 1.f, 1.f, 0.f));
    // Outlasts the longest particle: with the default lifetime of 0.7 the object goes after 1.2
    // seconds, while particles born at the start are gone by 0.7.
    eng::Object::Destroy(o, lifetime + 0.5f);
    return o;
}

bool FXOnCollision::Counts(const eng::Collision& c) const {
    return m_type == TypeCollider::Tire || (c.object && c.object->CompareTag("Player"));
}

void FXOnCollision::TwoPuffs(const eng::Collision& c) const {
    // Without a contact point the object's own position serves. The pair sits one unit to either
    // side of the z = 0 plane.
    const glm::vec2 p = c.contactCount > 0 ? c.contacts[0].point : glm::vec2(transform().position());
    m_fxDust.Spawn({p.x, p.y, 1.f}, true);
    m_fxDust.Spawn({p.x, p.y, -1.f}, true);
}

void FXOnCollision::OnCollisionEnter(const eng::Collision& c) {
    if (!Counts(c)) return;
    // The first touch of a Stay source puffs at any speed and leaves lastTime alone, so it does
    // not hold back the next stay call.
    if (m_collisionType == CollisionType::Stay) {
        TwoPuffs(c);
    } else if (m_collisionType == CollisionType::Enter && glm::length(c.relativeVelocity) > m_magnitudeForFX) {
        const glm::vec2 p = c.contactCount > 0 ? c.contacts[0].point : glm::vec2(transform().position());
        m_fxDust.Spawn({p.x, p.y, 0.f}, false);
    }
}

void FXOnCollision::OnCollisionStay(const eng::Collision& c) {
    if (m_collisionType != CollisionType::Stay || !Counts(c)) return;
    const double now = eng::Time::TimeSinceStart();
    if (lastTime != -1.0 && now - lastTime < kStayInterval) return;
    // A slow contact also restarts the wait: puffs come at most once per interval.
    if (glm::length(c.relativeVelocity) > m_magnitudeForFX) TwoPuffs(c);
    lastTime = now;
}
