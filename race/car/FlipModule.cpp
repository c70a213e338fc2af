/*
 * Turns the car's time in the air into counted flips, and a landing after a flip into a speed
 * boost. Update is the driver: it compares the car's grounded state with m_isFlipping, starts or
 * stops the take-off and landing routines, and adds up the body's turn. A counted flip sets
 * m_hasFlipped, which the landing routine consumes to start the boost. The two routine handles
 * keep take-off and landing from animating the side trails at the same time. The floating feedback
 * is a separate object that runs on its own timer once spawned.
 */
#include "race/car/FlipModule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/TextRenderer.h>
#include <engine/render/TrailRenderer.h>

#include "core/config/GameConfig.h"
#include "race/car/CarController.h"
#include "race/car/CarParts.h"

namespace {
// Less than a full turn, so a rotation that ends slightly short still counts.
constexpr float kFlipDegrees = 320.f;

eng::TrailRenderer* MakeTrail(eng::Transform& parent, const char* name, glm::vec3 local, eng::Color head,
                              eng::Color tail, float width) {
    eng::Object* o = eng::Object::Create(name, &parent);
    o->SetLayer(parent.object().layer());
    o->transform().SetLocalPosition(local);
    auto* t = o->AddComponent<eng::TrailRenderer>();
    t->emitting = false;
    // A trail starts with no length and no emission, so it stays hidden until one of the routines
    // turns it on.
    t->time = 0.f;
    t->minVertexDistance = 0.06f;
    t->SetWidths(width, 0.f);
    t->SetColors(head, tail);
    t->sortingOrder = 2;
    return t;
}
}  // namespace

void FlipModule::Awake() {
    if (!m_linkedCar) m_linkedCar = GetComponent<CarController>();
    // Must happen here, since Start and the routines use the trail pointers without checking them.
    BuildTrails();
}

// Decided at start rather than on creation: a car built from a template gets its catalog and
// configuration only after its components exist.
void FlipModule::Start() {
    // Placed a second time because the body model may not have been built when Awake ran.
    PlaceTrails();
    const GameConfig* cfg = m_linkedCar ? m_linkedCar->config() : nullptr;
    // A missing configuration switches flips off just as a zero setting does, but only a missing
    // car is logged.
    if (!m_linkedCar || !cfg || cfg->game.cohortPlayerFlip == 0) {
        if (!m_linkedCar) eng::LogWarning("FlipModule: '", object().name(), "' has no car; flips are off");
        SetEnabled(false);
    }
}

void FlipModule::BuildTrails() {
    auto make = [&](const char* name, eng::Color head, eng::Color tail, float width) {
        return MakeTrail(transform(), name, glm::vec3(0.f), head, tail, width);
    };
    m_leftTrailRenderer = make("FlipTrailLeft", eng::Color(1.f, 1.f, 1.f, 0.85f), eng::Color(0.6f, 0.85f, 1.f, 0.f), 0.22f);
    m_rightTrailRenderer = make("FlipTrailRight", eng::Color(1.f, 1.f, 1.f, 0.85f), eng::Color(0.6f, 0.85f, 1.f, 0.f), 0.22f);
    m_speedBoostTrailRenderer = make("BoostTrail", eng::Color(1.f, 0.62f, 0.08f, 0.95f), eng::Color(0.95f, 0.15f, 0.05f, 0.f), 0.6f);
    PlaceTrails();
}

// Takes the bounding box of the body outline, or the default box when the outline has fewer than
// three points. With the default box the side trails sit at x = -1.7, y = -0.35 + 1.15 * 0.7 =
// 0.455 and z = -0.75 and 0.75.
void FlipModule::PlaceTrails() {
    glm::vec2 lo{-1.7f, -0.35f}, hi{1.7f, 0.8f};
    float depth = 1.5f;
    if (m_linkedCar && m_linkedCar->carBody()) {
        const CarModelDatas& m = m_linkedCar->carBody()->model();
        if (m.bodyOutline.size() >= 3) {
            lo = hi = m.bodyOutline[0];
            for (glm::vec2 p : m.bodyOutline) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
        }
        if (m.bodyDepth > 0.05f) depth = m.bodyDepth;
    }
    const float y = lo.y + (hi.y - lo.y) * 0.7f;
    m_leftTrailRenderer->transform().SetLocalPosition({lo.x, y, -depth * 0.5f});
    m_rightTrailRenderer->transform().SetLocalPosition({lo.x, y, depth * 0.5f});
    m_speedBoostTrailRenderer->transform().SetLocalPosition({lo.x - 0.1f, lo.y + (hi.y - lo.y) * 0.35f, 0.f});
}

void FlipModule::Update() {
    if (!m_linkedCar || !m_linkedCar->rigidBody) return;
    if (m_linkedCar->isGrounded) {
        // The running check keeps each grounded frame from restarting the landing routine, which
        // would never finish shrinking the trails.
        if (m_isFlipping && !IsRunning(m_stopRoutine)) {
            StopRoutine(m_startRoutine);
            m_stopRoutine = StartRoutine(StopFlip());
        }
    } else if (!m_isFlipping) {
        // The previous landing may still be shrinking the trails after a flip; left running, it
        // would switch off their emission in the middle of this jump.
        StopRoutine(m_stopRoutine);
        m_startRoutine = StartRoutine(StartFlip());
    } else if (IsRunning(m_stopRoutine)) {  // bounced back into the air
        StopRoutine(m_stopRoutine);
        m_startRoutine = StartRoutine(StartFlip());
    }
    if (m_isFlipping) {
        // The sum is signed, so turning back cancels earlier turn. At 400 degrees per second and
        // 0.02 s frames each frame adds 8; frame 40 reaches 320, which is not enough, and frame 41
        // counts the flip.
        m_actualLoopAngle += m_linkedCar->rigidBody->angularVelocity() * eng::Time::DeltaTime();
        if (std::fabs(m_actualLoopAngle) > kFlipDegrees) CountFlip();
    }
}

void FlipModule::CountFlip() {
    // Whatever went past the threshold is dropped, so each further flip needs its own full 320
    // degrees. The state is updated before the feedback and the event, so listeners already see
    // the new count.
    m_actualLoopAngle = 0.f;
    m_hasFlipped = true;
    ++m_flipsInJump;
    if (createFlipFeedback) createFlipFeedback(*m_linkedCar, m_flipsInJump);
    else FlipFeedback::Spawn(*m_linkedCar, m_flipsInJump);
    onFlipCounted.Raise(m_flipsInJump);
}

eng::Routine FlipModule::StartFlip() {
    float timer = 0.f;
    m_isFlipping = true;
    m_actualLoopAngle = 0.f;
    // m_hasFlipped is deliberately not cleared with the rest: a flip counted during a bounce keeps
    // its claim to a boost at the next landing.
    m_flipsInJump = 0;
    m_startAngle = m_linkedCar->transform().eulerAngles().z;
    m_leftTrailRenderer->emitting = m_rightTrailRenderer->emitting = true;
    while (timer < m_startDelay) {
        co_await eng::NextFrame();
        timer = std::min(timer + eng::Time::DeltaTime(), m_startDelay);
        // Dividing is possible only inside the loop, where m_startDelay is above zero. With the
        // defaults, 0.1 s after take-off gives 0.5 * 0.1 / 0.25 = 0.2.
        const float t = m_trailDuration * timer / m_startDelay;
        m_leftTrailRenderer->time = m_rightTrailRenderer->time = t;
    }
    // A zero grow time shows the full trail at once.
    m_leftTrailRenderer->time = m_rightTrailRenderer->time = m_trailDuration;
}

eng::Routine FlipModule::StopFlip() {
    float timer = 0.f;
    if (m_hasFlipped) {
        // After a flip the jump ends at once, so Update stops adding up turn while the trails
        // shrink. Without one, m_isFlipping stays set until the end of this routine and a late
        // flip can still be counted.
        m_isFlipping = false;
        m_hasFlipped = false;
        // Boost runs as a routine of its own and its handle is not kept, so a new take-off that
        // stops this routine leaves the boost running.
        StartRoutine(Boost());
    }
    while (timer < m_stopDelay) {
        co_await eng::NextFrame();
        timer = std::min(timer + eng::Time::DeltaTime(), m_stopDelay);
        const float t = m_trailDuration * (1.f - timer / m_stopDelay);
        m_leftTrailRenderer->time = m_rightTrailRenderer->time = t;
    }
    m_leftTrailRenderer->emitting = m_rightTrailRenderer->emitting = false;
    if (m_hasFlipped) {  // a flip counted while the trails shrank (a bounce)
        m_hasFlipped = false;
        StartRoutine(Boost());
    }
    m_isFlipping = false;
}

// Boosts can overlap when a second landing comes within m_bonusDuration, and m_boostsRunning
// counts them. A zero duration skips the loop, so the boost starts, raises its event and ends
// without waiting a frame.
eng::Routine FlipModule::Boost() {
    float timer = 0.f;
    ++m_boostsRunning;
    m_speedBoostTrailRenderer->time = m_trailDuration;
    m_speedBoostTrailRenderer->emitting = true;
    m_linkedCar->StartSpeedBoost(m_speedBoostFactor);
    onBoostStarted.Raise();
    while (timer < m_bonusDuration) {
        co_await eng::NextFrame();
        timer = std::min(timer + eng::Time::DeltaTime(), m_bonusDuration);
        m_speedBoostTrailRenderer->time = m_trailDuration * (1.f - timer / m_bonusDuration);
    }
    m_speedBoostTrailRenderer->emitting = false;
    m_linkedCar->ClearSpeedBoost();  // the first boost to end ends them all
    --m_boostsRunning;
}

// --- FlipFeedback ---------------------------------------------------------------------------------

FlipFeedback* FlipFeedback::Spawn(CarController& car, int flipInJump) {
    eng::Object* o = eng::Object::Create("FlipFeedback", &car.transform());
    const glm::vec2 p = car.position();
    // Set as a world position after parenting, so the car's current rotation does not swing the
    // text's starting point around.
    o->transform().SetPosition({p.x, p.y, car.transform().position().z - 1.2f});
    auto* fb = o->AddComponent<FlipFeedback>();
    eng::Object* container = eng::Object::Create("Container", &o->transform());
    fb->m_container = &container->transform();
    fb->m_tmp = container->AddComponent<eng::TextRenderer>();
    fb->m_tmp->text = flipInJump <= 1 ? "FLIP!" : flipInJump == 2 ? "DOUBLE FLIP!" : "FLIP x" + std::to_string(flipInJump) + "!";
    fb->m_tmp->size = 0.9f;
    fb->m_tmp->pixelSize = 64;
    fb->m_tmp->color = eng::Color(1.f, 0.86f, 0.18f, 1.f);
    fb->m_tmp->sortingOrder = 10;
    fb->m_ps = container->AddComponent<eng::ParticleSystem>();
    eng::ParticleSystem& ps = *fb->m_ps;
    ps.playOnAwake = false;
    ps.looping = false;
    ps.duration = 0.5f;
    ps.rateOverTime = 0.f;
    ps.bursts = {{0.f, 24, 1, 0.01f}};
    ps.startLifetime = {0.4f, 0.8f};
    ps.startSpeed = {2.f, 4.5f};
    ps.startSize = {0.12f, 0.25f};
    ps.startColor = eng::ColorRange(eng::Color(1.f, 0.95f, 0.4f, 1.f), eng::Color(1.f, 0.55f, 0.1f, 1.f));
    ps.gravityModifier = 0.4f;
    ps.shape = eng::EmitShape::Circle;
    ps.shapeRadius = 0.3f;
    ps.simulationSpace = eng::SimulationSpace::World;
    ps.useColorOverLifetime = true;
    ps.colorOverLifetime = eng::Gradient(eng::Colors::White, eng::Color(1.f, 1.f, 1.f, 0.f));
    ps.blend = eng::BlendMode::Additive;
    // The seed depends only on the flip's number, so the same flip number repeats the same burst.
    // It is set, like the other settings, before Play.
    ps.SetRandomSeed(static_cast<std::uint32_t>(97 + flipInJump));
    ps.Play();
    // Pops up fast and settles; fully visible, then fades over the last third.
    fb->m_yCurve = eng::KeyedCurve({{0.f, 0.f, 0.f, 3.f}, {0.4f, 0.85f, 0.8f, 0.8f}, {1.f, 1.f, 0.1f, 0.f}});
    fb->m_alphaCurve = eng::KeyedCurve({{0.f, 1.f, 0.f, 0.f}, {0.65f, 1.f, 0.f, 0.f}, {1.f, 0.f, -2.f, 0.f}});
    fb->Update();  // place it before the first frame draws
    // The call above also advanced the timer by one frame, so it is set back to zero.
    fb->m_t = 0.f;
    return fb;
}

void FlipFeedback::Update() {
    // A zero duration goes straight to the final pose. m_t runs on to m_endTimer, so n passes 1:
    // with the defaults it is 1.25 at 2.5 s.
    const float n = m_duration > 0.f ? m_t / m_duration : 1.f;
    if (m_container) {
        glm::vec3 p = m_container->localPosition();
        m_container->SetLocalPosition({p.x, m_yCurve.Evaluate(n) * m_yfinalPos, p.z});
    }
    transform().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));  // upright whatever the car does
    if (m_tmp) m_tmp->color.a = eng::Mathf::Clamp01(m_alphaCurve.Evaluate(n));
    m_t += eng::Time::DeltaTime();
    if (m_t > m_endTimer) eng::Object::Destroy(&object());
}
