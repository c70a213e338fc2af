/*
 * Wraps a Box2D body behind a component whose fields keep the settings. Enabling registers the
 * component with the current PhysicsWorld, and its body may appear later, so most calls go through
 * EnsureBody, which flushes the world when the body is still absent. Setters store their value and
 * pass it on if there is a body; velocities set without one wait in the pending fields, and
 * positions then go to the transform. Angles are degrees on the outside and radians in Box2D, so
 * conversions sit at this border.
 */
#include <cmath>

#include "engine/Log.h"
#include "engine/math/Mathf.h"
#include "physics/PhysicsImpl.h"

namespace eng {

using namespace physics_detail;

namespace {
// Whatever is neither Kinematic nor Static becomes a dynamic body.
b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}
bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(float v) { return std::isfinite(v); }

// A NaN pushed into Box2D spreads to everything touching the body: refuse it at the door.
template <class... V> bool Accept(const Rigidbody2D& rb, const char* what, V... v) {
    // One NaN or infinity in any argument rejects the whole call. AddForceAtPosition passes force
    // and point together, so a bad point is also logged as "force".
    if ((Finite(v) && ...)) return true;
    LogWarning("Rigidbody2D: ignoring a non-finite ", what, " on '", rb.object().name(), "'");
    return false;
}

}  // namespace

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() {
    if (m_world) m_world->impl().Unregister(*this);
}

void Rigidbody2D::OnEnable() {
    // A non-null m_world marks the component as registered, so a second enable does not register
    // it twice. With no current world it stays unregistered and the setters work on the fields or
    // the transform.
    if (m_world) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Register(*this);
}

void Rigidbody2D::OnDisable() {
    if (m_world) m_world->impl().Unregister(*this);
}

b2Body* Rigidbody2D::EnsureBody() const {
    // m_body is read after the flush because the flush may have just created it. Callers must
    // still test for null: an unregistered component has no body to give.
    if (m_world && !m_body) m_world->impl().Flush();
    return m_body;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
    if (t == m_type) return;
    // Stored before EnsureBody, so a body built during the flush can already see the new type.
    m_type = t;
    if (b2Body* b = EnsureBody()) {
        b->SetType(ToB2(t));
        // Box2D recomputes the mass from the fixtures when the type changes, which would discard
        // the mass set here, so it is applied again.
        m_world->impl().UpdateMass(*this);
        m_world->impl().ApplyConstraints(*this);
    }
}

void Rigidbody2D::SetMass(float m) {
    // Written as !(m > 0) so that NaN fails too, along with zero and negatives; isfinite then
    // stops infinity.
    if (!(m > 0.f) || !std::isfinite(m)) {
        LogWarning("Rigidbody2D: ignoring mass ", m, " on '", object().name(), "'");
        return;
    }
    m_mass = m;
    if (b2Body* b = EnsureBody(); b) m_world->impl().UpdateMass(*this);
}

float Rigidbody2D::inertia() const {
    b2Body* b = EnsureBody();
    // Box2D reports inertia about the body's origin. Subtracting mass times the squared distance
    // to the centre of mass gives it about that centre: 5 with mass 2 and distance 1 becomes 5 - 2
    // * 1 = 3.
    return b ? b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter()) : 0.f;
}

void Rigidbody2D::SetLinearDrag(float d) {
    // Negative drag becomes 0, and so does NaN, because a comparison with NaN is false and max
    // then keeps its first argument.
    m_linearDrag = std::max(0.f, d);
    // No flush is forced for this setting; without a body the value just stays in the field.
    if (m_body) m_body->SetLinearDamping(m_linearDrag);
}

void Rigidbody2D::SetAngularDrag(float d) {
    m_angularDrag = std::max(0.f, d);
    if (m_body) m_body->SetAngularDamping(m_angularDrag);
}

void Rigidbody2D::SetGravityScale(float g) {
    if (!Accept(*this, "gravity scale", g)) return;
    m_gravityScale = g;
    if (m_body) m_body->SetGravityScale(g);
}

void Rigidbody2D::SetConstraints(std::uint32_t c) {
    // Bits outside FreezeAll are dropped.
    m_constraints = c & FreezeAll;
    if (EnsureBody()) m_world->impl().ApplyConstraints(*this);
}

void Rigidbody2D::SetMaterial(const PhysicsMaterial2D& m) {
    m_material = m;
    // Walks all colliders of the world, so the cost grows with the scene and not with this body's
    // own colliders.
    if (m_world)
        for (Collider* c : m_world->impl().colliders)
            if (c->m_attached == this) m_world->impl().ApplyMaterial(*c);
}

void Rigidbody2D::ClearMaterial() {
    m_material.reset();
    if (m_world)
        for (Collider* c : m_world->impl().colliders)
            if (c->m_attached == this) m_world->impl().ApplyMaterial(*c);
}

void Rigidbody2D::SetBullet(bool on) {
    m_bullet = on;
    if (m_body) m_body->SetBullet(on);
}

glm::vec2 Rigidbody2D::velocity() const {
    b2Body* b = EnsureBody();
    // The same field SetVelocity fills without a body, so a value set early reads back unchanged.
    return b ? G(b->GetLinearVelocity()) : m_pendingVelocity;
}

void Rigidbody2D::SetVelocity(glm::vec2 v) {
    if (!Accept(*this, "velocity", v)) return;
    if (b2Body* b = EnsureBody()) b->SetLinearVelocity(B2(v));
    else m_pendingVelocity = v;
}

float Rigidbody2D::angularVelocity() const {
    b2Body* b = EnsureBody();
    return b ? b->GetAngularVelocity() * Mathf::Rad2Deg : m_pendingAngular;
}

void Rigidbody2D::SetAngularVelocity(float degPerSec) {
    if (!Accept(*this, "angular velocity", degPerSec)) return;
    // Box2D wants radians, so 90 degrees per second goes in as about 1.571; m_pendingAngular stays
    // in degrees.
    if (b2Body* b = EnsureBody()) b->SetAngularVelocity(degPerSec * Mathf::Deg2Rad);
    else m_pendingAngular = degPerSec;
}

glm::vec2 Rigidbody2D::GetPointVelocity(glm::vec2 p) const {
    b2Body* b = EnsureBody();
    // With a body this includes the part due to spin, which grows with the distance from the
    // centre of mass.
    return b ? G(b->GetLinearVelocityFromWorldPoint(B2(p))) : m_pendingVelocity;
}

glm::vec2 Rigidbody2D::position() const {
    b2Body* b = EnsureBody();
    if (b) return G(b->GetPosition());
    glm::vec3 p = transform().position();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    b2Body* b = EnsureBody();
    // Both branches give radians, converted once at the end.
    return (b ? b->GetAngle() : AngleOf(transform().rotation())) * Mathf::Rad2Deg;
}

void Rigidbody2D::SetPosition(glm::vec2 p) {
    if (!Accept(*this, "position", p)) return;
    if (b2Body* b = EnsureBody()) {
        b->SetTransform(B2(p), b->GetAngle());
        // SetTransform alone leaves a sleeping body asleep, and it would then hang at its new
        // place without falling.
        b->SetAwake(true);
        m_world->impl().WriteTransform(*this);
        // The constraints were last applied with the body at its old place, so a frozen position
        // has to be set up again after the move.
        if (m_constraints & FreezePosition) m_world->impl().ApplyConstraints(*this);
    } else {
        glm::vec3 cur = transform().position();
        // Physics knows x and y; the depth of the object is kept.
        transform().SetPosition({p.x, p.y, cur.z});
    }
}

void Rigidbody2D::SetRotation(float degrees) {
    if (!Accept(*this, "rotation", degrees)) return;
    if (b2Body* b = EnsureBody()) {
        b->SetTransform(b->GetPosition(), degrees * Mathf::Deg2Rad);
        b->SetAwake(true);
        m_world->impl().WriteTransform(*this);
    } else {
        transform().SetRotation(WithAngle(transform().rotation(), degrees * Mathf::Deg2Rad));
    }
}

glm::vec2 Rigidbody2D::worldCenterOfMass() const {
    b2Body* b = EnsureBody();
    return b ? G(b->GetWorldCenter()) : position();
}

void Rigidbody2D::AddForce(glm::vec2 f, ForceMode2D mode) {
    if (!Accept(*this, "force", f)) return;
    b2Body* b = EnsureBody();
    // Static and kinematic bodies do not answer to forces.
    if (!b || b->GetType() != b2_dynamicBody) return;
    // An impulse changes the velocity at once: 10 on a mass of 2 adds 5. A force is gathered until
    // the next step, so 10 over 0.02 s adds 0.1. The true argument wakes the body.
    if (mode == ForceMode2D::Impulse) b->ApplyLinearImpulseToCenter(B2(f), true);
    else b->ApplyForceToCenter(B2(f), true);
}

void Rigidbody2D::AddForceAtPosition(glm::vec2 f, glm::vec2 p, ForceMode2D mode) {
    if (!Accept(*this, "force", f, p)) return;
    b2Body* b = EnsureBody();
    if (!b || b->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) b->ApplyLinearImpulse(B2(f), B2(p), true);
    else b->ApplyForce(B2(f), B2(p), true);
}

void Rigidbody2D::AddRelativeForce(glm::vec2 f, ForceMode2D mode) {
    b2Body* b = EnsureBody();
    if (!b) return;
    // GetWorldVector rotates without translating: (1, 0) on a body turned by 90 degrees pushes
    // along (0, 1). AddForce does the finite check, since a NaN survives the rotation.
    AddForce(G(b->GetWorldVector(B2(f))), mode);
}

void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
    if (!Accept(*this, "torque", t)) return;
    b2Body* b = EnsureBody();
    if (!b || b->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) b->ApplyAngularImpulse(t, true);
    else b->ApplyTorque(t, true);
}

void Rigidbody2D::MovePosition(glm::vec2 p) {
    if (!Accept(*this, "move target", p)) return;
    // Nothing moves here; the target is recorded, and a later call replaces one still waiting.
    m_hasMoveTarget = true;
    m_moveTarget = p;
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (!Accept(*this, "move rotation", degrees)) return;
    m_hasRotTarget = true;
    m_rotTarget = degrees;
}

bool Rigidbody2D::IsSleeping() const {
    b2Body* b = EnsureBody();
    return b ? !b->IsAwake() : false;
}

void Rigidbody2D::Sleep() {
    if (b2Body* b = EnsureBody()) b->SetAwake(false);
}

void Rigidbody2D::WakeUp() {
    if (b2Body* b = EnsureBody()) b->SetAwake(true);
}

void Rigidbody2D::SetSleepingAllowed(bool on) {
    m_sleepingAllowed = on;
    // Turning sleep off also wakes the body in Box2D.
    if (m_body) m_body->SetSleepingAllowed(on);
}

void Rigidbody2D::SetSimulated(bool on) {
    m_simulated = on;
    // A disabled body keeps existing, but Box2D drops its contacts and leaves it out of the step.
    if (m_body) m_body->SetEnabled(on);
}

}  // namespace eng
