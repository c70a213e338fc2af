/*
 * Assembles a side-on physics car from a body, two sprung wheels, dust and a trail, and drives it
 * while input is held. FixedUpdate reads the input, takes grounding from the wheels' contact
 * counters and applies the forces through Drive; Update handles the effects and the
 * bridge-crossing event. Collision callbacks on the wheels keep those counters, and trigger
 * callbacks keep a similar count for water. Wheels, dust and trail are root objects, so joints or
 * explicit placement keep them with the body, not parenting.
 */
#include "sandbox/SandboxCar.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/TrailRenderer.h>

#include "sandbox/SandboxMeshes.h"

namespace sandbox {

using namespace eng;

namespace {
// Wheels sit outside the body on both sides.
constexpr float kTrackHalfWidth = 0.97f;
// Body-local wheel centres (back, front) and the collision outline of the body.
constexpr glm::vec2 kBackWheel{-1.15f, -0.5f};
// Used both to place the wheel and as its joint anchor, so the two cannot drift apart.
constexpr glm::vec2 kFrontWheel{1.2f, -0.5f};
// What the car drives on: props, generated ground and bridge planks.
constexpr LayerMask kRoadMask = Physics2D::MaskOf(0) | Physics2D::MaskOf(9) | Physics2D::MaskOf(10);

// Returns a stopped emitter; UpdateDust places it and switches it on and off.
ParticleSystem* MakeDust(const char* name, std::uint32_t seed) {
    Object* o = Object::Create(name);
    o->transform().SetEulerAngles({0.f, 0.f, 35.f});  // the cone opens up and backwards
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = true;
    // Puffs stay where they were thrown up instead of travelling along with the wheel.
    ps->simulationSpace = SimulationSpace::World;
    // Few, small puffs: blended particles are what a software renderer pays for most.
    ps->rateOverTime = 20.f;
    ps->startLifetime = FloatRange(0.4f, 0.8f);
    ps->startSpeed = FloatRange(1.2f, 3.f);
    ps->startSize = FloatRange(0.3f, 0.6f);
    ps->startColor = ColorRange(ColorFromHex("#B89C70C0"), ColorFromHex("#D8C4A0A0"));
    ps->gravityModifier = -0.04f;
    ps->drag = 1.5f;
    ps->shape = EmitShape::Cone;
    ps->shapeAngle = 30.f;
    ps->shapeRadius = 0.2f;
    ps->useSizeOverLifetime = true;
    ps->sizeOverLifetime = LineCurve::Linear(0.7f, 1.5f);
    ps->useColorOverLifetime = true;
    Gradient fade;
    // The tint stays white and only the opacity falls: full at birth, 0.6 at 60 % of the life,
    // gone at the end.
    fade.SetKeys({{0.f, Colors::White}, {1.f, Colors::White}}, {{0.f, 1.f}, {0.6f, 0.6f}, {1.f, 0.f}});
    ps->colorOverLifetime = fade;
    // Well above what is needed: 20 puffs a second living at most 0.8 s make about 16 at a time.
    ps->maxParticles = 200;
    ps->SetRandomSeed(seed);
    return ps;
}
}  // namespace

void SandboxWheel::OnCollisionEnter(const Collision& c) {
    // A count, not a flag: a wheel rolling from one plank to the next can touch both, and leaving
    // the first must not report it as airborne.
    ++m_contacts;
    // Survives the end of the contact, so it only means something together with grounded().
    if (c.object) m_lastTag = c.object->tag();
}

// Held at 0 so that an exit without a matching enter cannot make later contacts count as none.
void SandboxWheel::OnCollisionExit(const Collision&) { m_contacts = std::max(0, m_contacts - 1); }

SandboxCar* SandboxCar::Create(glm::vec2 pos, float bridgeEndX, const SandboxCarTuning& tuning) {
    Object* bodyObj = Object::Create("SandboxCar");
    bodyObj->SetTag("Player");
    bodyObj->transform().SetPosition({pos, 0.f});
    auto* body = bodyObj->AddComponent<Rigidbody2D>();
    auto* hull = bodyObj->AddComponent<PolygonCollider2D>();
    // Listed counter-clockwise from the lower back corner. The underside is at -0.35, above the
    // wheel centres at -0.5, so the wheels reach the road first.
    hull->SetPoints({{-1.75f, -0.35f}, {1.8f, -0.35f}, {1.85f, 0.15f}, {0.55f, 0.95f}, {-1.1f, 0.95f}, {-1.7f, 0.4f}});
    hull->SetMaterial({0.4f, 0.05f});
    body->SetMass(tuning.bodyMass);
    body->SetAngularDrag(0.4f);
    bodyObj->AddComponent<MeshRenderer>(BuildCarBodyMesh(), Material::Create(Colors::White));

    // One mesh and one material serve both wheel objects.
    auto axle = BuildAxleMesh(tuning.wheelRadius, kTrackHalfWidth);
    auto axleMat = Material::Create(Colors::White);
    auto makeWheel = [&](const char* name, glm::vec2 local) {
        Object* w = Object::Create(name);
        w->SetTag("Player");
        // The wheel starts exactly at its anchor, so the joint has no offset to pull in on the
        // first step.
        w->transform().SetPosition({pos + local, 0.f});
        auto* rb = w->AddComponent<Rigidbody2D>();
        auto* circle = w->AddComponent<CircleCollider2D>();
        circle->SetRadius(tuning.wheelRadius);
        circle->SetMaterial({tuning.wheelFriction, 0.1f});
        rb->SetMass(tuning.wheelMass);
        rb->SetAngularDrag(0.05f);
        w->AddComponent<MeshRenderer>(axle, axleMat);
        // The joint lives on the body and points at the wheel, so its anchor is in body
        // coordinates.
        auto* joint = bodyObj->AddComponent<WheelJoint2D>();
        joint->SetConnectedBody(rb);
        joint->SetAnchor(local);
        joint->SetSuspension({tuning.suspensionDamping, tuning.suspensionFrequency, 90.f});
        return rb;
    };
    Rigidbody2D* back = makeWheel("BackWheel", kBackWheel);
    Rigidbody2D* front = makeWheel("FrontWheel", kFrontWheel);

    auto* car = bodyObj->AddComponent<SandboxCar>();
    car->m_tuning = tuning;
    car->m_body = body;
    car->m_back = back;
    car->m_front = front;
    car->m_backContacts = back->object().AddComponent<SandboxWheel>();
    car->m_frontContacts = front->object().AddComponent<SandboxWheel>();
    car->m_bridgeEndX = bridgeEndX;
    // Different seeds keep the two clouds from looking alike.
    car->m_dustBack = MakeDust("DustBack", 11u);
    car->m_dustFront = MakeDust("DustFront", 12u);

    // The trail streams from under the back wheel, in front of the near tyre, while the car is driven.
    Object* trailObj = Object::Create("Trail");
    auto* trail = trailObj->AddComponent<TrailRenderer>();
    trail->time = 0.9f;
    trail->minVertexDistance = 0.15f;
    trail->SetWidths(0.42f, 0.04f);
    trail->SetColors(ColorFromHex("#5AB4FFE8"), ColorFromHex("#2050FF00"));
    trail->emitting = false;
    car->m_trail = trail;
    // Placed at the wheel straight away, so the trail does not start from the world origin.
    car->FollowWheel(trailObj, back, 0.78f, -kTrackHalfWidth - 0.24f);
    return car;
}

float SandboxCar::speed() const { return m_body ? glm::length(m_body->velocity()) : 0.f; }

void SandboxCar::Start() { m_startTime = Time::TimeSinceStart(); }

void SandboxCar::FixedUpdate() {
    if (!m_body || !m_front || !m_back) return;
    // A held state rather than a press, so sampling it in the physics step misses no edge.
    m_isMoving = Input::isHeld();
    const bool grounded = m_frontContacts->grounded() || m_backContacts->grounded();
    Drive(grounded);
    // Wraps the rotation first: 350 degrees counts as a tilt of 10, and a full turn does not count
    // as 360.
    m_maxTilt = std::max(m_maxTilt, std::fabs(Mathf::DeltaAngle(0.f, m_body->rotation())));
}

bool SandboxCar::onBridge() const {
    // Grounding is tested along with the tag because the tag outlasts the contact; a car that has
    // just jumped off the bridge is not on it.
    for (const SandboxWheel* w : {m_frontContacts.get(), m_backContacts.get()})
        if (w && w->grounded() && w->lastContactTag() == "Bridge") return true;
    return false;
}

bool SandboxCar::BridgeAhead() const {
    const glm::vec2 p = m_body->position();
    // Looks 0.8 s ahead, kept between 2 and 12 units: a speed of 5 looks 4 ahead, standing still
    // looks 2, and 20 would be 16 but stops at 12.
    const float ahead = std::clamp(m_body->velocity().x * 0.8f, 2.f, 12.f);
    // Starts 3 above the car's centre and runs 14 down, so it reaches 11 below. Only the first
    // thing hit counts, so ground lying over the bridge hides it.
    const RaycastHit2D hit = Physics2D::Raycast(p + glm::vec2(ahead, 3.f), {0.f, -1.f}, 14.f, kRoadMask);
    return hit && hit.tag() == "Bridge";
}

void SandboxCar::Drive(bool grounded) {
    const SandboxCarTuning& t = m_tuning;
    // Holds only while the car is over bridgeSpeed. Once it drops below, the normal push returns,
    // so with input held the speed hovers around that limit.
    const bool slowDown = m_isMoving && m_body->velocity().x > t.bridgeSpeed && (onBridge() || BridgeAhead());
    // Forward rolling is negative spin, so the brake works only on a wheel still turning forwards
    // and lets go when it stops, instead of driving the car back.
    if (slowDown && grounded)
        for (Rigidbody2D* w : {m_front.get(), m_back.get()})
            if (w->angularVelocity() < 0.f) w->AddTorque(t.brakeTorque);
    if (m_isMoving && grounded && !slowDown) {
        const float a = m_body->rotation() * Mathf::Deg2Rad;
        // Pushes along the car's own heading, not along x, so the force follows the slope: at 30
        // degrees the direction is about (0.87, 0.5).
        m_body->AddForce(glm::vec2(std::cos(a), std::sin(a)) * t.pushForce);
        for (Rigidbody2D* w : {m_front.get(), m_back.get()}) {
            w->AddTorque(-t.wheelTorque);  // clockwise rolls to the right
            // Clamped on every driven step, so a slipping wheel cannot keep gaining speed.
            w->SetAngularVelocity(std::clamp(w->angularVelocity(), -t.maxWheelSpeed, t.maxWheelSpeed));
        }
    }
    if (!grounded) {
        // In the air the car levels itself, so a jump never ends on the roof.
        const float angle = Mathf::DeltaAngle(0.f, m_body->rotation()) * Mathf::Deg2Rad;
        const float spin = m_body->angularVelocity() * Mathf::Deg2Rad;
        // A damped spring towards level. Multiplying by the inertia makes stiffness and damping
        // act as angular accelerations, so they keep their effect when the mass changes: 0.5 rad
        // of tilt without spin gives -0.5 * levelStiffness. The wrapped angle makes the car turn
        // back the shorter way.
        m_body->AddTorque(m_body->inertia() * (-t.levelStiffness * angle - t.levelDamping * spin));
        // With input released the wheels wind down by a third each airborne step: 900, 600, 400.
        if (!m_isMoving)
            for (Rigidbody2D* w : {m_front.get(), m_back.get()}) w->SetAngularVelocity(w->angularVelocity() / 1.5f);
    }
}

// `dropFraction` is a share of the wheel radius: 0 is the hub, 1 the lowest point of the tyre. It
// is measured straight down in world space, so the wheel's spin does not swing the effect around.
void SandboxCar::FollowWheel(Object* target, Rigidbody2D* wheel, float dropFraction, float z) {
    const glm::vec2 p = wheel->position() - glm::vec2(0.f, m_tuning.wheelRadius * dropFraction);
    target->transform().SetPosition({p, z});
}

void SandboxCar::UpdateDust(ParticleSystem* ps, Rigidbody2D* wheel, SandboxWheel* contacts) {
    if (!ps) return;
    FollowWheel(&ps->object(), wheel, 0.85f, -kTrackHalfWidth - 0.3f);
    // Spin is in degrees per second, so 240 is two thirds of a turn each second. The forward speed
    // test keeps a wheel spinning on the spot from raising dust.
    const bool spinning = std::fabs(wheel->angularVelocity()) > 240.f && m_body->velocity().x > 0.5f;
    const bool on = contacts->grounded() && spinning && !inWater();  // no dust under water
    // Acts only on a change of state, so a running effect is not restarted every frame.
    if (on && !ps->isEmitting()) ps->Play();
    else if (!on && ps->isEmitting()) ps->Stop();
}

void SandboxCar::Update() {
    if (!m_body || !m_front || !m_back) return;
    UpdateDust(m_dustBack.get(), m_back.get(), m_backContacts.get());
    UpdateDust(m_dustFront.get(), m_front.get(), m_frontContacts.get());
    if (TrailRenderer* trail = m_trail.get()) {
        FollowWheel(&trail->object(), m_back.get(), 0.78f, -kTrackHalfWidth - 0.24f);
        trail->emitting = m_isMoving && speed() > 1.f;
    }
    if (!crossedBridge() && m_body->position().x > m_bridgeEndX) {
        // Stored before the event goes out, so a listener that asks the car for its time already
        // finds it.
        m_crossTime = static_cast<float>(Time::TimeSinceStart() - m_startTime);
        LogInfo("Sandbox: car crossed the bridge at ", Fixed(m_crossTime, 2), "s");
        onBridgeCrossed.Raise(m_crossTime);
    }
}

void SandboxCar::OnTriggerEnter(Collider& other) {
    if (!other.object().CompareTag("Water")) return;
    // Several water overlaps can be open at once. Only the step from 0 to 1 is an entry: going
    // into a second one while still in the first raises nothing.
    if (m_waterOverlaps++ == 0) {
        ++m_waterEnters;
        onWaterEnter.Raise();
    }
}

void SandboxCar::OnTriggerExit(Collider& other) {
    // Lowers only the open overlaps, held at 0; the tally of entries in m_waterEnters is left as
    // it is.
    if (other.object().CompareTag("Water")) m_waterOverlaps = std::max(0, m_waterOverlaps - 1);
}

}  // namespace sandbox
