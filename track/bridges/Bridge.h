#pragma once
// Plank bridges over chasms: a chain of plank bodies from the near anchor (index 0) to the far end,
// 1.5 units apart, each plank after the first hinged to the one before it. A length picks how many
// planks are used (the first and the last held static); a breaker in front of the bridge makes it
// give way under the first car, and a release trigger drops held bodies (logs, rocks).
#include <vector>

#include <engine/Component.h>
#include <engine/Routine.h>
#include <engine/physics/Physics2D.h>

namespace eng {
class Collider;
class Rigidbody2D;
}  // namespace eng

class Bridge : public eng::Component {
public:
    static constexpr float kPlankSpacing = 1.5f;

    std::vector<eng::Rigidbody2D*> m_parts;  // near anchor first
    float m_length = 0.f;                    // designed length; 0: derive it from the active planks
    float m_lengthInternal = 0.f;            // the length last applied

    const std::vector<eng::Rigidbody2D*>& parts() const { return m_parts; }
    float length() const { return m_length; }
    // Uses planks 0 .. n with n = min(planks - 1, ceil(v / 1.5)); 0 and n static, the rest dynamic.
    // Applying the length last applied does nothing.
    void SetLength(float v);
    // Number of active planks.
    int activeCount() const;

    // Breaks the bridge. numCut -1: every plank after the first is freed (limited hinges when
    // angleLimit >= 0, limits [-angleLimit, angleLimit] degrees when > 0) and the far anchor drops.
    // Otherwise the hinge of plank min(numCut, last) is switched off, the planks before it limited
    // as above; a cut at plank 0, which has no hinge, drops the near anchor instead.
    void Cut(int numCut, float angleLimit);
    bool broken() const { return m_broken; }

    // Level-editor support: a zero length becomes 1.5 x the active planks after the first.
    void OnEdited();

private:
    bool m_broken = false;
};

class BridgeBreaker : public eng::Component {
public:
    eng::LayerMask m_newBridgeMask = 0;   // the layer the planks move to after the break
    Bridge* m_bridge = nullptr;
    eng::Collider* m_aiCollider = nullptr;  // carries opponents over the bridge until the break
    int m_numCut = -1;
    float m_angleLimit = 0.f;              // degrees; half of it becomes the hinge limit
    bool m_activated = false;
    static constexpr float kReleaseDelay = 0.75f;  // seconds of game time

    // The highest set bit of the mask; -1 for an empty mask.
    static int LayerFromLayermask(eng::LayerMask mask);

    void OnTriggerEnter(eng::Collider& other) override;
    // What the trigger does for the first car (tests and tools may call it directly).
    void Break();

private:
    eng::Routine DelayedRelease();
};

class PhysicsTrigger : public eng::Component {
public:
    bool m_activated = false;
    std::vector<eng::Rigidbody2D*> m_rbs;  // held kinematic until a car arrives

    void OnTriggerEnter(eng::Collider& other) override;
    void Release();
};
