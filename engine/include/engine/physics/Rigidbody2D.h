#pragma once
// A 2D physical body. It drives its object's transform: after each step the world x, y and the
// rotation about z are written (z and any other rotation are kept). Moving the transform from code
// teleports the body at the next step. Angles are in degrees, angular velocities in degrees per second;
// forces, torques and impulses are in the simulation's own units (torque positive counter-clockwise).
#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/physics/Collider.h"

class b2Body;
class b2Joint;

namespace eng {

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force, Impulse };

enum RigidbodyConstraints2D : std::uint32_t {
    ConstraintNone = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};

class Rigidbody2D : public Component {
public:
    Rigidbody2D();
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return m_type; }
    void SetBodyType(RigidbodyType2D t);
    bool isKinematic() const { return m_type == RigidbodyType2D::Kinematic; }
    void SetKinematic(bool k) { SetBodyType(k ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    float mass() const { return m_mass; }
    void SetMass(float m);  // > 0; inertia follows the colliders' shapes
    float inertia() const;
    float linearDrag() const { return m_linearDrag; }
    void SetLinearDrag(float d);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float d);
    float gravityScale() const { return m_gravityScale; }
    void SetGravityScale(float g);
    std::uint32_t constraints() const { return m_constraints; }
    // Frozen axes hold the coordinate the body has when the constraint is set (or it is teleported).
    void SetConstraints(std::uint32_t c);
    // Used by colliders on this body that have no material of their own.
    void SetMaterial(const PhysicsMaterial2D& m);
    void ClearMaterial();
    const std::optional<PhysicsMaterial2D>& material() const { return m_material; }
    bool isBullet() const { return m_bullet; }
    void SetBullet(bool on);  // continuous collision against other moving bodies

    glm::vec2 velocity() const;
    void SetVelocity(glm::vec2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degPerSec);
    glm::vec2 GetPointVelocity(glm::vec2 worldPoint) const;

    glm::vec2 position() const;  // body origin in world space
    float rotation() const;      // degrees
    void SetPosition(glm::vec2 p);   // teleport (transform follows at once)
    void SetRotation(float degrees); // teleport
    glm::vec2 worldCenterOfMass() const;

    void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(glm::vec2 force, glm::vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    void AddRelativeForce(glm::vec2 localForce, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    // Kinematic bodies: reach this pose during the next step (pushing dynamic bodies on the way).
    // Other bodies are teleported there at the next step.
    void MovePosition(glm::vec2 p);
    void MoveRotation(float degrees);

    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void Sleep();
    void WakeUp();
    bool sleepingAllowed() const { return m_sleepingAllowed; }
    void SetSleepingAllowed(bool on);

    // When off the body takes no part in the simulation (no contacts, no queries) but keeps its state.
    bool simulated() const { return m_simulated; }
    void SetSimulated(bool on);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct PhysicsWorld::Impl;
    friend class PhysicsWorld;
    b2Body* EnsureBody() const;  // builds pending physics first; null while not registered
    RigidbodyType2D m_type = RigidbodyType2D::Dynamic;
    float m_mass = 1.f;
    float m_linearDrag = 0.f;
    float m_angularDrag = 0.05f;
    float m_gravityScale = 1.f;
    std::uint32_t m_constraints = ConstraintNone;
    std::optional<PhysicsMaterial2D> m_material;
    bool m_bullet = false;
    bool m_sleepingAllowed = true;
    bool m_simulated = true;
    // Velocities set before the body exists.
    glm::vec2 m_pendingVelocity{0.f};
    float m_pendingAngular = 0.f;

    // Owned by the world.
    PhysicsWorld* m_world = nullptr;
    std::uint32_t m_serial = 0;
    bool m_dirty = false;
    bool m_massDirty = false;
    b2Body* m_body = nullptr;
    b2Joint* m_constraintJoint = nullptr;
    glm::vec3 m_lastPos{0.f};
    glm::quat m_lastRot{1.f, 0.f, 0.f, 0.f};
    bool m_hasMoveTarget = false;
    glm::vec2 m_moveTarget{0.f};
    bool m_hasRotTarget = false;
    float m_rotTarget = 0.f;
};

}  // namespace eng
