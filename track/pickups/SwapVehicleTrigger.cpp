/*
 * Two one-shot pickups that set their latch before raising an event. The swap point destroys
 * itself, while the money stays in the scene with its collider off so its punch and particles can
 * play.
 */
#include "track/pickups/SwapVehicleTrigger.h"

#include <engine/physics/Collider.h>
#include <engine/render/ParticleSystem.h>
#include <engine/tween/Tween.h>

#include "core/Random.h"

void SwapVehicleTrigger::OnTriggerEnter(eng::Collider& other) {
    if (isTriggered || !other.object().CompareTag("Player")) return;
    isTriggered = true;
    const glm::vec3 p = other.transform().position();
    OnSwapVehicle.Raise({p.x, p.y});
    eng::Object::Destroy(&object());
}

void CollectibleMoney::Awake() {
    // A random turn about y keeps neighbouring pieces from looking identical.
    if (auto* m = m_mesh.get()) m->transform().Rotate({0.f, Random::Shared().Range(0.f, 360.f), 0.f});
}

void CollectibleMoney::OnTriggerEnter(eng::Collider& other) {
    if (m_collected || !other.object().CompareTag("Cornbag")) return;
    m_collected = true;
    if (auto* c = m_collider.get()) c->SetEnabled(false);
    if (auto* a = m_animator.get()) eng::Tweens::PunchScale(a->transform(), glm::vec3(0.4f), 0.4f).SetLink(a);
    // The reference holds a plain component, so any other type is skipped.
    if (auto* ps = dynamic_cast<eng::ParticleSystem*>(m_particleSystem.get())) ps->Play();
    OnMoneyEarned.Raise(m_value, transform().position());
}
