#pragma once
// Sounds chosen by what an object touches: rules for colliders entering its triggers and rules for
// contacts, each naming the tag (and for contacts the layer) of the other object and the sounds to
// draw from.
#include <string>
#include <vector>

#include <engine/Component.h>
#include <engine/physics/Physics2D.h>

namespace eng {
class AudioSource;
class Collider;
class Rigidbody2D;
}  // namespace eng

struct SfxTrigger {
    std::vector<std::string> sfxNames;  // one drawn at random
    std::string tag;                    // tag of the object hit
    eng::LayerMask layerMask = 0;       // layer of the object hit (contact rules): its highest set bit
    bool velocityAffected = false;      // volume grows with the body's speed, full at 20
    bool localUpOnly = false;           // only contacts on the object's upper colliders
    bool once = false;                  // do not restart a sound still playing
    // Contact rules: slower contacts (a piece settling, a wheel rolling on) are no impact. 0: any.
    float minImpactSpeed = 0.f;
};

class SFXOnCollision : public eng::Component {
public:
    static constexpr float kFullVolumeSpeed = 20.f;

    eng::AudioSource* m_source = nullptr;
    eng::Rigidbody2D* m_rigidBody2D = nullptr;
    std::vector<eng::Collider*> m_upColliders;
    std::vector<SfxTrigger> m_colliderTriggers;
    std::vector<SfxTrigger> m_collisionTriggers;

    // Index of the highest set bit; -1 for an empty mask.
    static int LayerFromLayermask(eng::LayerMask mask);
    // 1, or for a speed-affected rule min(speed / 20, 1).
    static float VolumeFactor(const SfxTrigger& rule, float speed);

    // The trigger rules that play for a collider with this tag.
    std::vector<const SfxTrigger*> TriggerRulesFor(const std::string& tag) const;
    // The contact rules that play for another object's tag and layer, in order. A local-up rule
    // reached by a contact that does not involve an upper collider ends the search.
    std::vector<const SfxTrigger*> CollisionRulesFor(const std::string& tag, int layer, bool involvesUpCollider) const;

    void OnTriggerEnter(eng::Collider& other) override;
    void OnCollisionEnter(const eng::Collision& collision) override;

    // Sounds asked for so far and the last one's name (what a contact set off).
    int playCount() const { return m_playCount; }
    const std::string& lastSound() const { return m_lastSound; }

private:
    int m_playCount = 0;
    std::string m_lastSound;
    void Play(const SfxTrigger& rule, bool once);
    float BodySpeed() const;
};
