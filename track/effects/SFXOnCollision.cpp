/*
 * Matches the object touched against rule lists and asks for a sound per matching rule. Both event
 * handlers first collect pointers into the rule vectors, then pass them to Play, which draws a
 * name and scales the volume by the body's current speed when the rule asks for it. The pointers
 * hold only while those vectors are unchanged.
 */
#include "track/effects/SFXOnCollision.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/Random.h"
#include "core/Singleton.h"
#include "core/sound/SoundManager.h"

int SFXOnCollision::LayerFromLayermask(eng::LayerMask mask) { return eng::Physics2D::HighestLayerInMask(mask); }

float SFXOnCollision::VolumeFactor(const SfxTrigger& rule, float speed) {
    if (!rule.velocityAffected) return 1.f;
    // Written as a negation so that NaN also gives silence. Above zero the volume is linear: speed
    // 5 gives 0.25, and 20 or more gives 1.
    if (!(speed > 0.f)) return 0.f;
    return std::min(speed / kFullVolumeSpeed, 1.f);
}

float SFXOnCollision::BodySpeed() const { return m_rigidBody2D ? glm::length(m_rigidBody2D->velocity()) : 0.f; }

std::vector<const SfxTrigger*> SFXOnCollision::TriggerRulesFor(const std::string& tag) const {
    std::vector<const SfxTrigger*> out;
    for (const SfxTrigger& r : m_colliderTriggers)
        if (r.tag == tag) out.push_back(&r);
    return out;
}

std::vector<const SfxTrigger*> SFXOnCollision::CollisionRulesFor(const std::string& tag, int layer,
                                                                 bool involvesUpCollider) const {
    std::vector<const SfxTrigger*> out;
    for (const SfxTrigger& r : m_collisionTriggers) {
        // Only the mask's highest bit counts: a mask with bits 8 and 10 matches layer 10 and not
        // layer 8.
        if (r.tag != tag || layer != LayerFromLayermask(r.layerMask)) continue;
        if (r.localUpOnly && !involvesUpCollider) break;
        out.push_back(&r);
    }
    return out;
}

void SFXOnCollision::Play(const SfxTrigger& rule, bool once) {
    if (rule.sfxNames.empty()) return;
    SoundManager* sound = Singleton<SoundManager>::Instance();
    if (!sound) return;
    const std::string& name =
        rule.sfxNames[static_cast<std::size_t>(Random::Shared().Range(0, static_cast<int>(rule.sfxNames.size())))];
    ++m_playCount;
    m_lastSound = name;
    sound->PlaySfxOnSource(m_source, name, VolumeFactor(rule, BodySpeed()), once);
}

void SFXOnCollision::OnTriggerEnter(eng::Collider& other) {
    for (const SfxTrigger* r : TriggerRulesFor(other.object().tag())) Play(*r, false);
}

void SFXOnCollision::OnCollisionEnter(const eng::Collision& c) {
    if (!c.object) return;
    const bool up = std::find(m_upColliders.begin(), m_upColliders.end(), c.thisCollider) != m_upColliders.end();
    // The two speeds differ: the threshold tests the speed of the contact, while the volume in
    // Play follows the body's own velocity.
    const float impact = glm::length(c.relativeVelocity);
    for (const SfxTrigger* r : CollisionRulesFor(c.object->tag(), c.object->layer(), up))
        if (impact >= r->minImpactSpeed) Play(*r, r->once);
}
