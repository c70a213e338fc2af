#pragma once
// The sandbox car: a box body on two wheel bodies held by sprung wheel joints. Holding the screen
// turns the wheels and pushes the body forward while a wheel has grip; in the air the car levels
// itself. Dust rises where a turning wheel touches the ground and a trail follows the back wheel.
// One driving rule: on bridge planks, and when a ray ahead finds some, the car slows to a safe pace,
// so it does not leap off the sagging deck's rising end onto the far bank.
#include <string>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>

namespace eng {
class ParticleSystem;
class Rigidbody2D;
class TrailRenderer;
class WheelJoint2D;
}  // namespace eng

namespace sandbox {

// Counts what a wheel touches (contacts begin and end in pairs).
class SandboxWheel : public eng::Component {
public:
    int contactCount() const { return m_contacts; }
    bool grounded() const { return m_contacts > 0; }
    const std::string& lastContactTag() const { return m_lastTag; }
    void OnCollisionEnter(const eng::Collision& c) override;
    void OnCollisionExit(const eng::Collision& c) override;

private:
    int m_contacts = 0;
    std::string m_lastTag;
};

struct SandboxCarTuning {
    float bodyMass = 35.f;
    float wheelMass = 15.f;
    float wheelRadius = 0.55f;
    float wheelFriction = 2.2f;
    float wheelTorque = 110.f;          // per wheel while driven
    float pushForce = 220.f;           // on the body along its right while a wheel has grip
    float maxWheelSpeed = 1500.f;      // degrees per second
    float suspensionFrequency = 4.5f;  // Hz
    float suspensionDamping = 0.7f;
    float bridgeSpeed = 10.f;          // top speed on and just before bridge planks
    float brakeTorque = 80.f;          // per wheel when slowing for a bridge
    float levelStiffness = 9.f;        // air levelling, 1/s^2
    float levelDamping = 4.f;          // 1/s
};

class SandboxCar : public eng::Component {
public:
    // Builds the car at `position` (body centre): body, wheels, joints, dust and trail. The car
    // reports crossing the bridge once its body passes `bridgeEndX`.
    static SandboxCar* Create(glm::vec2 position, float bridgeEndX, const SandboxCarTuning& tuning = {});

    eng::Rigidbody2D* body() const { return m_body.get(); }
    eng::Rigidbody2D* frontWheel() const { return m_front.get(); }
    eng::Rigidbody2D* backWheel() const { return m_back.get(); }
    SandboxWheel* frontContacts() const { return m_frontContacts.get(); }
    SandboxWheel* backContacts() const { return m_backContacts.get(); }
    eng::ParticleSystem* dust(int i) const { return i == 0 ? m_dustBack.get() : m_dustFront.get(); }
    eng::TrailRenderer* trail() const { return m_trail.get(); }
    const SandboxCarTuning& tuning() const { return m_tuning; }

    bool isMoving() const { return m_isMoving; }
    // A wheel stands on a bridge plank.
    bool onBridge() const;
    // Bridge planks below the road ahead (the distance grows with speed).
    bool BridgeAhead() const;
    bool inWater() const { return m_waterOverlaps > 0; }
    int waterEnterCount() const { return m_waterEnters; }
    bool crossedBridge() const { return m_crossTime >= 0.f; }
    float crossTime() const { return m_crossTime; }  // seconds after the car started, -1 before
    float speed() const;                              // body speed, units per second
    // Greatest tilt of the body so far, degrees either way.
    float maxTilt() const { return m_maxTilt; }

    // Raised once with the crossing time.
    eng::Event<float> onBridgeCrossed;
    // Raised on each entry into water.
    eng::Event<> onWaterEnter;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

private:
    void Drive(bool grounded);
    void FollowWheel(eng::Object* target, eng::Rigidbody2D* wheel, float dropFraction, float z);
    void UpdateDust(eng::ParticleSystem* ps, eng::Rigidbody2D* wheel, SandboxWheel* contacts);

    SandboxCarTuning m_tuning;
    eng::Ref<eng::Rigidbody2D> m_body, m_front, m_back;
    eng::Ref<SandboxWheel> m_frontContacts, m_backContacts;
    eng::Ref<eng::ParticleSystem> m_dustBack, m_dustFront;
    eng::Ref<eng::TrailRenderer> m_trail;
    float m_bridgeEndX = 0.f;
    bool m_isMoving = false;
    int m_waterOverlaps = 0;
    int m_waterEnters = 0;
    double m_startTime = 0.0;
    float m_crossTime = -1.f;
    float m_maxTilt = 0.f;
};

}  // namespace sandbox
