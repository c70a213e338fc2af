/*
 * Turns joint components into Box2D joints and keeps the two in step. A joint registers with the
 * current world when it is enabled. Its setters store the new value and then either change the
 * live b2Joint in place or call MarkDirty, so that the world's next Flush destroys and recreates
 * it. BuildJoint in the world works out the bodies and the world-space anchors, and each Build
 * override here turns them into a Box2D definition. Angles and motor speeds are degrees on this
 * side and radians in Box2D.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "physics/PhysicsImpl.h"

namespace eng {

using namespace physics_detail;

Joint2D::Joint2D() = default;

Joint2D::~Joint2D() {
    // m_world is set back to null when the world dies first, so a joint that outlives its world
    // skips this.
    if (m_world) m_world->impl().Unregister(*this);
}

void Joint2D::OnEnable() {
    // A joint that broke under load does not register again when it is re-enabled.
    if (m_world || m_broken) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Register(*this);
}

void Joint2D::OnDisable() {
    if (m_world) m_world->impl().Unregister(*this);
}

void Joint2D::MarkDirty() {
    // Nothing to mark while unregistered: Register sets m_dirty itself, so values stored before
    // that are picked up by the first build.
    if (!m_world) return;
    m_dirty = true;
    m_world->impl().MarkDirty();
}

Rigidbody2D* Joint2D::attachedRigidbody() const { return GetComponent<Rigidbody2D>(); }

void Joint2D::SetConnectedBody(Rigidbody2D* rb) {
    m_connected = Ref<Rigidbody2D>(rb);
    MarkDirty();
}
void Joint2D::SetAnchor(glm::vec2 a) { m_anchor = a; MarkDirty(); }
void Joint2D::SetConnectedAnchor(glm::vec2 a) {
    m_connectedAnchor = a;
    // With auto-configure left on, BuildJoint would overwrite the anchor just given.
    m_autoConfigure = false;
    MarkDirty();
}
void Joint2D::SetAutoConfigureConnectedAnchor(bool on) { m_autoConfigure = on; MarkDirty(); }
void Joint2D::SetEnableCollision(bool on) { m_enableCollision = on; MarkDirty(); }

glm::vec2 Joint2D::reactionForce() const {
    if (!m_joint || !m_world) return glm::vec2(0.f);
    // Box2D keeps the impulse of the last step; multiplying by 1/dt makes it a force. An impulse
    // of 0.5 over a step of 0.02 s reads as 25.
    return G(m_joint->GetReactionForce(1.f / m_world->impl().lastDt));
}
float Joint2D::reactionTorque() const {
    if (!m_joint || !m_world) return 0.f;
    return m_joint->GetReactionTorque(1.f / m_world->impl().lastDt);
}

// ---------------------------------------------------------------------------------------------------

namespace {
b2RevoluteJoint* Rev(b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); }
b2WheelJoint* Wheel(b2Joint* j) { return static_cast<b2WheelJoint*>(j); }
// A sleeping body is not simulated, so a changed limit or motor shows only once the bodies are
// awake.
void Wake(b2Joint* j) {
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}
}  // namespace

b2Joint* HingeJoint2D::Build(const BuildArgs& a) {
    b2RevoluteJointDef jd;
    jd.bodyA = a.connected;
    jd.bodyB = a.self;
    jd.localAnchorA = a.connected->GetLocalPoint(a.worldConnectedAnchor);
    jd.localAnchorB = a.self->GetLocalPoint(a.worldAnchor);
    // Makes the pose at build time the zero of the joint angle: with self at 90 degrees and
    // connected at 30, the reference is 60 and jointAngle() starts at 0. Limits count from there,
    // and a rebuild takes a new zero.
    jd.referenceAngle = a.self->GetAngle() - a.connected->GetAngle();
    jd.enableLimit = m_useLimits;
    jd.lowerAngle = m_limits.min * Mathf::Deg2Rad;
    jd.upperAngle = m_limits.max * Mathf::Deg2Rad;
    jd.enableMotor = m_useMotor;
    jd.motorSpeed = m_motor.motorSpeed * Mathf::Deg2Rad;
    jd.maxMotorTorque = m_motor.maxMotorTorque;
    jd.collideConnected = a.collideConnected;
    return a.world->CreateJoint(&jd);
}

void HingeJoint2D::SetUseLimits(bool on) {
    m_useLimits = on;
    if (joint()) { Rev(joint())->EnableLimit(on); Wake(joint()); }
}

void HingeJoint2D::SetLimits(JointAngleLimits2D l) {
    // Box2D requires lower <= upper, so a reversed pair is swapped before it is stored.
    if (l.min > l.max) std::swap(l.min, l.max);
    m_limits = l;
    if (joint()) { Rev(joint())->SetLimits(l.min * Mathf::Deg2Rad, l.max * Mathf::Deg2Rad); Wake(joint()); }
}

void HingeJoint2D::SetUseMotor(bool on) {
    m_useMotor = on;
    if (joint()) { Rev(joint())->EnableMotor(on); Wake(joint()); }
}

void HingeJoint2D::SetMotor(JointMotor2D m) {
    m_motor = m;
    if (joint()) {
        Rev(joint())->SetMotorSpeed(m.motorSpeed * Mathf::Deg2Rad);
        Rev(joint())->SetMaxMotorTorque(m.maxMotorTorque);
        Wake(joint());
    }
}

float HingeJoint2D::jointAngle() const { return joint() ? Rev(joint())->GetJointAngle() * Mathf::Rad2Deg : 0.f; }
float HingeJoint2D::jointSpeed() const { return joint() ? Rev(joint())->GetJointSpeed() * Mathf::Rad2Deg : 0.f; }

// ---------------------------------------------------------------------------------------------------

b2Joint* WheelJoint2D::Build(const BuildArgs& a) {
    // Chassis = this body, wheel = the connected one (or this body on the world when unconnected).
    b2Body* chassis = a.hasConnected ? a.self : a.connected;
    b2Body* wheel = a.hasConnected ? a.connected : a.self;
    b2Vec2 chassisAnchor = a.hasConnected ? a.worldAnchor : a.worldConnectedAnchor;
    b2Vec2 wheelAnchor = a.hasConnected ? a.worldConnectedAnchor : a.worldAnchor;
    b2WheelJointDef jd;
    jd.bodyA = chassis;
    jd.bodyB = wheel;
    jd.localAnchorA = chassis->GetLocalPoint(chassisAnchor);
    jd.localAnchorB = wheel->GetLocalPoint(wheelAnchor);
    float ang = m_suspension.angle * Mathf::Deg2Rad;
    // The angle is a world direction at build time (90 gives straight up), then fixed in the
    // chassis so that the axis turns with it.
    jd.localAxisA = chassis->GetLocalVector(b2Vec2(std::cos(ang), std::sin(ang)));
    if (m_suspension.frequency > 0.f) {
        // Stiffness is derived from the masses of both bodies, which is why Flush updates masses
        // before it builds joints.
        b2LinearStiffness(jd.stiffness, jd.damping, m_suspension.frequency, m_suspension.dampingRatio, chassis, wheel);
    } else {
        jd.stiffness = 0.f;
        jd.damping = 0.f;
    }
    jd.enableMotor = m_useMotor;
    jd.motorSpeed = m_motor.motorSpeed * Mathf::Deg2Rad;
    jd.maxMotorTorque = m_motor.maxMotorTorque;
    jd.collideConnected = a.collideConnected;
    return a.world->CreateJoint(&jd);
}

void WheelJoint2D::SetSuspension(JointSuspension2D s) {
    bool axisChanged = s.angle != m_suspension.angle;
    m_suspension = s;
    if (!joint()) return;
    // The axis is part of the definition and needs a rebuild; frequency and damping can change on
    // the live joint. UpdateMass relies on that by passing the unchanged suspension back in to
    // refresh the spring.
    if (axisChanged) { MarkDirty(); return; }
    float k = 0.f, d = 0.f;
    if (s.frequency > 0.f) b2LinearStiffness(k, d, s.frequency, s.dampingRatio, joint()->GetBodyA(), joint()->GetBodyB());
    Wheel(joint())->SetStiffness(k);
    Wheel(joint())->SetDamping(d);
}

void WheelJoint2D::SetUseMotor(bool on) {
    m_useMotor = on;
    if (joint()) { Wheel(joint())->EnableMotor(on); Wake(joint()); }
}

void WheelJoint2D::SetMotor(JointMotor2D m) {
    m_motor = m;
    if (joint()) {
        Wheel(joint())->SetMotorSpeed(m.motorSpeed * Mathf::Deg2Rad);
        Wheel(joint())->SetMaxMotorTorque(m.maxMotorTorque);
        Wake(joint());
    }
}

float WheelJoint2D::jointSpeed() const {
    return joint() ? Wheel(joint())->GetJointAngularSpeed() * Mathf::Rad2Deg : 0.f;
}
float WheelJoint2D::jointTranslation() const { return joint() ? Wheel(joint())->GetJointTranslation() : 0.f; }

// ---------------------------------------------------------------------------------------------------

b2Joint* FixedJoint2D::Build(const BuildArgs& a) {
    b2WeldJointDef jd;
    jd.Initialize(a.connected, a.self, a.worldAnchor);
    // Initialize put both anchors at worldAnchor; a connected anchor set by hand replaces the one
    // on body A.
    jd.localAnchorA = a.connected->GetLocalPoint(a.worldConnectedAnchor);
    // In a weld joint the spring softens rotation only. Frequency 0 keeps the default stiffness of
    // 0, which is rigid.
    if (m_frequency > 0.f) b2AngularStiffness(jd.stiffness, jd.damping, m_frequency, m_damping, a.connected, a.self);
    jd.collideConnected = a.collideConnected;
    return a.world->CreateJoint(&jd);
}

void FixedJoint2D::SetFrequency(float hz) { m_frequency = std::max(0.f, hz); MarkDirty(); }
void FixedJoint2D::SetDampingRatio(float d) { m_damping = std::max(0.f, d); MarkDirty(); }

b2Joint* DistanceJoint2D::Build(const BuildArgs& a) {
    b2DistanceJointDef jd;
    jd.Initialize(a.connected, a.self, a.worldConnectedAnchor, a.worldAnchor);
    // The measured length is stored, so turning auto-configure off later keeps the current
    // distance.
    if (m_autoDistance) m_distance = jd.length;
    jd.length = std::max(m_distance, b2_linearSlop);
    jd.maxLength = jd.length;
    // With a distance of 3, the rope-like mode allows 0 to 3 and the rod-like mode exactly 3.
    jd.minLength = m_maxOnly ? 0.f : jd.length;
    jd.collideConnected = a.collideConnected;
    return a.world->CreateJoint(&jd);
}

void DistanceJoint2D::SetDistance(float d) {
    m_distance = std::max(0.f, d);
    m_autoDistance = false;
    MarkDirty();
}
void DistanceJoint2D::SetAutoConfigureDistance(bool on) { m_autoDistance = on; MarkDirty(); }
void DistanceJoint2D::SetMaxDistanceOnly(bool on) { m_maxOnly = on; MarkDirty(); }

}  // namespace eng
