#pragma once
// 2D joints between the Rigidbody2D on this object and `connectedBody` (the world when null).
// Anchors are in each body's local space; with autoConfigureConnectedAnchor (the default) the
// connected anchor is placed where `anchor` is when the joint is built. A joint that is switched off
// releases the bodies; switching it on rebuilds it from the bodies' current poses.
#include <limits>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/physics/Physics2D.h"

class b2Joint;

namespace eng {

class Rigidbody2D;
class PhysicsWorld;


class Joint2D : public Component {
public:
    Joint2D();
    ~Joint2D() override;

    Rigidbody2D* connectedBody() const { return m_connected.get(); }
    void SetConnectedBody(Rigidbody2D* rb);
    glm::vec2 anchor() const { return m_anchor; }
    void SetAnchor(glm::vec2 a);
    glm::vec2 connectedAnchor() const { return m_connectedAnchor; }
    void SetConnectedAnchor(glm::vec2 a);  // switches autoConfigureConnectedAnchor off
    bool autoConfigureConnectedAnchor() const { return m_autoConfigure; }
    void SetAutoConfigureConnectedAnchor(bool on);
    bool enableCollision() const { return m_enableCollision; }
    void SetEnableCollision(bool on);
    // The joint breaks (raises onJointBreak and destroys itself) when its reaction exceeds these.
    float breakForce() const { return m_breakForce; }
    void SetBreakForce(float f) { m_breakForce = f; }
    float breakTorque() const { return m_breakTorque; }
    void SetBreakTorque(float t) { m_breakTorque = t; }
    Event<Joint2D&> onJointBreak;

    bool isBuilt() const { return m_joint != nullptr; }
    Rigidbody2D* attachedRigidbody() const;
    glm::vec2 reactionForce() const;  // of the last step
    float reactionTorque() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Builds the Box2D joint; bodies and world anchors are ready.
    struct BuildArgs;
    virtual b2Joint* Build(const BuildArgs& a) = 0;
    void MarkDirty();
    b2Joint* joint() const { return m_joint; }

private:
    friend struct PhysicsWorld::Impl;
    friend class PhysicsWorld;
    Ref<Rigidbody2D> m_connected;
    glm::vec2 m_anchor{0.f};
    glm::vec2 m_connectedAnchor{0.f};
    bool m_autoConfigure = true;
    bool m_enableCollision = false;
    float m_breakForce = std::numeric_limits<float>::infinity();
    float m_breakTorque = std::numeric_limits<float>::infinity();

    PhysicsWorld* m_world = nullptr;
    std::uint32_t m_serial = 0;
    bool m_dirty = false;
    b2Joint* m_joint = nullptr;
    bool m_broken = false;
};

struct JointMotor2D {
    float motorSpeed = 0.f;       // degrees per second
    float maxMotorTorque = 10000.f;
};
struct JointAngleLimits2D {
    float min = 0.f;  // degrees, relative to the angle between the bodies when the joint was built
    float max = 0.f;
};

// A pin: the bodies share the anchor point and turn freely about it, within limits when useLimits.
class HingeJoint2D : public Joint2D {
public:
    bool useLimits() const { return m_useLimits; }
    void SetUseLimits(bool on);
    JointAngleLimits2D limits() const { return m_limits; }
    void SetLimits(JointAngleLimits2D l);  // min and max are swapped if given reversed
    bool useMotor() const { return m_useMotor; }
    void SetUseMotor(bool on);
    JointMotor2D motor() const { return m_motor; }
    void SetMotor(JointMotor2D m);
    // This body's angle relative to the connected one, minus the angle when built (degrees).
    float jointAngle() const;
    float jointSpeed() const;  // degrees per second
protected:
    b2Joint* Build(const BuildArgs& a) override;
private:
    bool m_useLimits = false;
    JointAngleLimits2D m_limits;
    bool m_useMotor = false;
    JointMotor2D m_motor;
};

struct JointSuspension2D {
    float dampingRatio = 0.7f;
    float frequency = 2.f;   // Hz; 0 turns the spring off (free travel along the axis)
    float angle = 90.f;      // world direction of travel in degrees when built (90 = vertical)
};

// A wheel on a suspension: this object's body is the chassis, connectedBody the wheel. The wheel
// turns freely (or by the motor) and slides along the suspension axis held by a spring.
class WheelJoint2D : public Joint2D {
public:
    JointSuspension2D suspension() const { return m_suspension; }
    void SetSuspension(JointSuspension2D s);
    bool useMotor() const { return m_useMotor; }
    void SetUseMotor(bool on);
    JointMotor2D motor() const { return m_motor; }
    void SetMotor(JointMotor2D m);  // speed of the wheel relative to the chassis
    float jointSpeed() const;       // degrees per second
    float jointTranslation() const;
protected:
    b2Joint* Build(const BuildArgs& a) override;
private:
    JointSuspension2D m_suspension;
    bool m_useMotor = false;
    JointMotor2D m_motor;
};

// Holds the bodies at their relative pose when built; frequency 0 is rigid.
class FixedJoint2D : public Joint2D {
public:
    float frequency() const { return m_frequency; }
    void SetFrequency(float hz);
    float dampingRatio() const { return m_damping; }
    void SetDampingRatio(float d);
protected:
    b2Joint* Build(const BuildArgs& a) override;
private:
    float m_frequency = 0.f;
    float m_damping = 0.f;
};

// Keeps the anchors at `distance` (or at most that far with maxDistanceOnly, like a rope).
class DistanceJoint2D : public Joint2D {
public:
    float distance() const { return m_distance; }
    void SetDistance(float d);
    bool autoConfigureDistance() const { return m_autoDistance; }
    void SetAutoConfigureDistance(bool on);
    bool maxDistanceOnly() const { return m_maxOnly; }
    void SetMaxDistanceOnly(bool on);
protected:
    b2Joint* Build(const BuildArgs& a) override;
private:
    float m_distance = 1.f;
    bool m_autoDistance = true;
    bool m_maxOnly = false;
};

}  // namespace eng
