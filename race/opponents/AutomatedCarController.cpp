/*
 * Drives computer opponents, with a base behaviour and two variants that replace its sensing, pace
 * and driving. DriveFrame probes the ground and decides isMoving, m_isOnBack and m_isOnBridge, and
 * DriveStep turns those flags into impulses, wheel torque and speed limits. The pace, m_aiSpeed,
 * comes from the opponent_rules functions, which SetAISpecificSettings also uses for the starting
 * values. DriveFrame also watches for a car that makes no progress and sets it back on its wheels
 * out of the camera's sight. Outside the race the driving step clears isMoving and applies
 * nothing.
 */
#include "race/opponents/AutomatedCarController.h"

#include <cmath>

#include <engine/Log.h>
#include <engine/Str.h>
#include <engine/Time.h>
#include <engine/audio/AudioSource.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Camera.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/TrailRenderer.h>
#include <engine/tween/Tween.h>

#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/config/GameConfig.h"
#include "race/Level.h"
#include "race/car/CarFactory.h"
#include "race/car/CarLayers.h"
#include "race/car/CarParts.h"
#include "race/car/Tire.h"
#include "race/opponents/OpponentRules.h"

namespace {

glm::vec2 Right2(const eng::Transform& t) {
    const glm::vec3 r = t.right();
    return {r.x, r.y};
}

bool IsBridge(const eng::RaycastHit2D& h) { return h && h.tag() == car_layers::kBridgeTag; }
bool IsAnyBridge(const eng::RaycastHit2D& h) {
    return h && (h.tag() == car_layers::kBridgeTag || h.tag() == car_layers::kLogBridgeTag);
}

// Without content the count is 0, which NewAutomatedCarController handles as a first race.
int TotalLevelDone(const CarController& car) {
    ContentOps* ops = car.content();
    return ops ? ops->datas().totalLevelDoneCount() : 0;
}

}  // namespace

// --- Shared ---------------------------------------------------------------------------------------

void AutomatedCarController::Awake() {
    CarController::Awake();
    // Opponents' motors fade with their distance to the player: the pack is heard around the
    // player's car, not at full volume from the far end of the track.
    for (eng::AudioSource* s : {audioLow(), audioHigh(), audioRoadContact()}) {
        if (!s) continue;
        s->spatialBlend = 1.f;
        s->minDistance = kMotorHearingNear;
        s->maxDistance = kMotorHearingFar;
    }
    m_endLevelSub = eng::Subscription(Level::OnEndLevel, [this] { StopMotorSound(); });
}

void AutomatedCarController::OnDestroy() {
    // The handler captures this, so the subscription is dropped before the rest of the car is torn
    // down.
    m_endLevelSub.Reset();
    CarController::OnDestroy();
}

void AutomatedCarController::Start() {
    CarController::Start();
    ResolveDetectionPoints();
    // A mask of 0 means none was chosen beforehand; a mask already set is kept.
    if (m_drivableLayers == 0) {
        const GameConfig* cfg = config();
        m_drivableLayers = car_layers::GroundMaskOr9(cfg ? cfg->game.aIGroundLayerMask : 0u, "AutomatedCarController");
    }
    // Opponents leave dark tracks whatever effect the player wears.
    for (Trail* t : m_currentTrails) {
        if (!t || !t->trailRenderer) continue;
        const eng::Color end = t->trailRenderer->endColor();
        // Only the start colour is replaced; the end colour is read first and handed back as it
        // was.
        t->trailRenderer->SetColors(eng::Color(0.f, 0.f, 0.f, 0.65f), end);
    }
}

void AutomatedCarController::ResolveDetectionPoints() {
    // The point takes the tire's x but height 0, so the probe starts level with the car's origin.
    // A car without that tire probes from the origin itself.
    auto axle = [](Tire* tire) -> glm::vec2 {
        if (!tire) return {0.f, 0.f};
        const glm::vec3 p = tire->transform().localPosition();
        return {p.x, 0.f};
    };
    // NaN marks a detection point that was left unset, and one NaN coordinate is enough to replace
    // the whole point.
    if (std::isnan(m_frontDetection.x) || std::isnan(m_frontDetection.y)) m_frontDetection = axle(m_frontTire);
    if (std::isnan(m_backDetection.x) || std::isnan(m_backDetection.y)) m_backDetection = axle(m_backTire);
}

void AutomatedCarController::SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank) {
    SetPlayerCar(player, arrival);
    m_savedBackSpeed = m_backSpeed;
    m_savedFrontSpeed = m_frontSpeed;
    const opponent_rules::Settings s = opponent_rules::ClassicSettings(aiRank);
    m_aiRank = s.aiRank;
    m_aiSpeed = s.aiSpeed;
}

void AutomatedCarController::SetPlayerCar(CarController* player, glm::vec2 arrival) {
    m_playerTransform = player;
    m_arrival = arrival;
}

// The rules compare this value with the car's own x, so returning the own x reads as a gap of
// zero.
float AutomatedCarController::PlayerX() const {
    if (CarController* p = m_playerTransform.get()) return p->position().x;
    return position().x;  // no player: the opponent drives at its own pace
}

float AutomatedCarController::ShareOfTrack(float x) const { return opponent_rules::FinishShare(x, m_arrival.x); }

glm::vec2 AutomatedCarController::ProbePoint(glm::vec2 local) const {
    // A point that is still unset falls back to the car's origin, which keeps NaN out of the
    // raycasts.
    if (std::isnan(local.x) || std::isnan(local.y)) local = {0.f, 0.f};
    const glm::vec3 w = transform().TransformPoint({local.x, local.y, 0.f});
    return {w.x, w.y};
}

glm::vec2 AutomatedCarController::LocalDown(glm::vec2) const {
    const glm::vec3 u = transform().up();
    return {-u.x, -u.y};
}

// Angle between the car's up and the ground normal: 0 when it sits flat on a slope of any
// steepness, 180 when it lies upside down on it.
float AutomatedCarController::AngleTo(const eng::RaycastHit2D& hit) const {
    const glm::vec3 u = transform().up();
    return eng::Mathf::Angle({u.x, u.y}, hit.normal);
}

// Sensing runs before the motor sound and the recovery, so both work with this frame's flags.
void AutomatedCarController::DriveFrame() {
    AutomatedMovement();
    MotorSound(kMotorVolume);
    RecoverIfStranded(eng::Time::DeltaTime());
}

void AutomatedCarController::ResetStranded() {
    // NaN makes the next RecoverIfStranded call take a new mark instead of comparing with an old
    // position.
    m_progressMark = NAN;
    m_strandedTime = 0.f;
}

bool AutomatedCarController::SeenByTheCamera() const {
    const eng::Camera* cam = eng::Camera::main();
    // With no camera nobody is watching, so recovery is not held back.
    if (!cam) return false;
    const glm::vec3 p = transform().position();
    // A point behind the camera can still project into the viewport, so the depth is tested first.
    if (cam->WorldToScreenPoint(p).z <= 0.f) return false;
    const glm::vec2 v = cam->WorldToViewportPoint(p);
    constexpr float kMargin = 0.1f;  // a car half out of the frame still counts as seen
    return v.x > -kMargin && v.x < 1.f + kMargin && v.y > -kMargin && v.y < 1.f + kMargin;
}

void AutomatedCarController::RecoverIfStranded(float dt) {
    const float x = position().x;
    // Progress, or a move back (a checkpoint respawn): start counting again from here.
    if (std::isnan(m_progressMark) || x > m_progressMark + kStrandedDistance || x < m_progressMark - 5.f) {
        // The mark moves only after a whole kStrandedDistance, not each frame, so slow creeping
        // adds up to progress while rocking on the spot does not.
        m_progressMark = x;
        m_strandedTime = 0.f;
        return;
    }
    // A negative step must not wind the clock back.
    m_strandedTime += std::max(0.f, dt);
    if (m_strandedTime < kStrandedSeconds || SeenByTheCamera()) return;
    // A leader that holds back for the player is waiting, not stranded; on its roof it is stranded.
    const bool onItsRoof = std::fabs(eng::Mathf::DeltaAngle(transform().eulerAngles().z, 0.f)) > 90.f;
    if (!onItsRoof && x > PlayerX()) return;
    // The spot that stopped it may stop it again (a ramp too steep from standstill, a rock): it goes
    // back on its wheels on the first gentle ground a little further on, else where it lies.
    car_factory::GroundPose pose;
    // Looks every 2 units ahead, from 30 above the car, and stops at the first place flatter than
    // kGentleSlope. Steeper finds never reach pose, so pose.found stays false and the search goes
    // on.
    for (float dx = 2.f; dx <= kStrandedSearch && !pose.found; dx += 2.f) {
        const car_factory::GroundPose p = car_factory::FindGroundBelow({x + dx, position().y + 30.f}, 90.f);
        if (p.found && std::fabs(p.angle) < kGentleSlope) pose = p;
    }
    // The fallback searches below the car's own x and accepts any slope.
    if (!pose.found) pose = car_factory::FindGroundBelow({x, position().y + 3.f}, 60.f);
    // The timer is left running here, so a failed search is tried again on the next frame.
    if (!pose.found) return;
    eng::LogInfo("Opponent stranded at x ", eng::Fixed(x, 1), ": set back on its wheels");
    PlaceStopped(pose.position, pose.angle, transform().position().z);
    eng::Physics2D::SyncTransforms();
    m_isOnBack = false;
    // The car has just been moved, so progress is counted afresh from its new place.
    ResetStranded();
}

void AutomatedCarController::SmokeWhileMoving() {
    // Acts only when the state changes, so the particle system is not restarted on every frame.
    if (!m_smokePS || m_smokeOn == isMoving) return;
    m_smokeOn = isMoving;
    if (isMoving) m_smokePS->Play();
    else m_smokePS->Stop();
}

void AutomatedCarController::AutomatedMovement() {
    SenseGround(false);
    SmokeWhileMoving();
}

// Sets isMoving, m_isOnBridge, m_isOnBack and the angle to the ground from rays cast straight down
// in the world, not along the car. The flag decides whether a hit exactly at the activation
// distance counts as near. Returns the long front hit.
eng::RaycastHit2D AutomatedCarController::SenseGround(bool atTheLimitCounts) {
    const glm::vec2 down{0.f, -1.f};
    const glm::vec2 front = ProbePoint(m_frontDetection);
    frontHit = eng::Physics2D::Raycast(front, down, 5.f, m_drivableLayers);
    backHit = eng::Physics2D::Raycast(ProbePoint(m_backDetection), down, 5.f, m_drivableLayers);
    const eng::RaycastHit2D longHit = eng::Physics2D::Raycast(front, down, 10.f, m_drivableLayers);
    auto near = [&](const eng::RaycastHit2D& h) {
        return atTheLimitCounts ? h.distance <= m_minGroundDistanceToActivate : h.distance < m_minGroundDistanceToActivate;
    };

    m_isOnBridge = false;
    isMoving = false;
    // When the long ray finds nothing, the angle from the previous call stays. The short front ray
    // runs along the same line, so it cannot hit when this one misses.
    if (longHit) m_carAngleToGround = AngleTo(longHit);
    if (frontHit) {
        // The smallest angle wins, so one probe on a steep patch does not make the car count as
        // overturned: 60 at the front and 20 at the back give 20.
        m_carAngleToGround = std::min(m_carAngleToGround, AngleTo(frontHit));
        if (near(frontHit)) {
            isMoving = true;
            if (IsBridge(frontHit)) m_isOnBridge = true;
        }
    }
    if (backHit) {
        m_carAngleToGround = std::min(m_carAngleToGround, AngleTo(backHit));
        if (near(backHit)) {
            isMoving = true;
            if (!m_isOnBridge && IsBridge(backHit)) m_isOnBridge = true;
        }
    }
    if (isMoving && !m_isOnBridge) {
        // Near ground off a bridge settles the matter whatever the angle, so the 50 degree test
        // below applies only on a bridge or away from the ground.
        m_isOnBack = false;
    } else if (m_carAngleToGround > 50.f) {
        m_isOnBack = true;
        // An overturned car must count as moving, or DriveStep would skip the torque that rights
        // it.
        isMoving = true;
        if (IsBridge(longHit)) m_isOnBridge = true;
    } else {
        m_isOnBack = false;
    }
    return longHit;
}

void AutomatedCarController::PushBody(float scale, float dt) {
    // The impulse is scaled by dt, so the push per second does not depend on the step length.
    rigidBody->AddForce(Right2(transform()) * m_carSpeed * scale * dt, eng::ForceMode2D::Impulse);
}

void AutomatedCarController::SpinTires(float scale, float dt) {
    // Positive torque turns counter-clockwise, so the minus sign rolls the wheels towards +x, the
    // direction of the race.
    m_frontTire->rigidBody->AddTorque(-m_frontSpeed * scale * dt, eng::ForceMode2D::Impulse);
    m_backTire->rigidBody->AddTorque(-m_backSpeed * scale * dt, eng::ForceMode2D::Impulse);
}

void AutomatedCarController::ClampBodySpeed(float lo, float hi) {
    // A very low pace can bring the upper limit under the lower one; the range then shrinks to lo
    // instead of being inverted.
    if (hi < lo) hi = lo;
    glm::vec2 v = rigidBody->velocity();
    const float c = eng::Mathf::Clamp(v.x, lo, hi);
    // Only x is limited, so falls and jumps keep their vertical speed, and the body is left
    // untouched when nothing changes.
    if (c != v.x) rigidBody->SetVelocity({c, v.y});
}

void AutomatedCarController::TrailsUnless(bool logBridgeToo) {
    const std::string& tag = m_backTire->contactType;
    // Trails need the back tire on something, since the probes alone report ground while the car
    // is still just above it.
    const bool emit = isMoving && m_backTire->contactCount > 0 && tag != car_layers::kBridgeTag &&
                      !(logBridgeToo && tag == car_layers::kLogBridgeTag);
    for (Trail* t : m_currentTrails)
        if (t) t->SetEmitting(emit);
}

// Returns true when the caller must skip its step. The first such call switches off movement,
// smoke and trails; later ones find isMoving false and only return.
bool AutomatedCarController::HaltedOutsideRace() {
    if (RaceAllowsInput()) return false;
    // The sensing that sets isMoving only runs during the race: without this the last decision would
    // keep pushing the car (wheels locked) after the finish or before a retry.
    if (isMoving) {
        isMoving = false;
        SmokeWhileMoving();
        for (Trail* t : m_currentTrails)
            if (t) t->SetEmitting(false);
    }
    return true;
}

void AutomatedCarController::DriveStep(float dt) {
    if (HaltedOutsideRace()) return;
    // A value of -1 means the car is not lying on a stuck layer. Any other value suspends normal
    // driving, and only a torque of 8 times m_carTorque is applied until the trigger exit resets
    // it.
    if (timeStartStay != -1.0) {
        if (isMoving) rigidBody->AddTorque(m_carTorque * -8.f * dt, eng::ForceMode2D::Impulse);
        return;
    }
    const bool contact = TireTouches();
    if (contact && isMoving) {
        if (m_isOnBack) {
            // Turns the car counter-clockwise while the front tire is pushed along the car's
            // right. The pace rule is not asked here, so m_aiSpeed keeps its last value for the
            // spin and limits below.
            rigidBody->AddTorque(480.f * dt, eng::ForceMode2D::Impulse);
            m_frontTire->rigidBody->AddForce(Right2(transform()) * m_carSpeed * dt, eng::ForceMode2D::Impulse);
        } else {
            const float x = position().x;
            const opponent_rules::ClassicSpeed s = opponent_rules::Classic(x, PlayerX(), ShareOfTrack(x), m_aiRank);
            m_aiSpeed = s.speed;
            // The cut to a fifth on a bridge applies only when the pace rule asks for it.
            PushBody(m_aiSpeed * (m_isOnBridge && s.bridgeDamped ? 0.2f : 1.f), dt);
        }
        SpinTires(m_aiSpeed, dt);
        // The pace scales the forward limit but not the backward one: a maximum of 10 and a pace
        // of 1.2 allow -10 to 12.
        ClampBodySpeed(-m_maxSpeed, m_maxSpeed * m_aiSpeed);
        ClampWheelSpin(-m_maxAngularVelocity * m_aiSpeed, m_maxAngularVelocity * m_aiSpeed);
    } else if (!contact) {
        // Off the ground a moving car is turned by its own torque, while one without ground near
        // lets its wheels coast.
        if (isMoving) rigidBody->AddTorque(-m_carTorque * dt, eng::ForceMode2D::Impulse);
        else CoastWheels(1.5f);
    }
    TrailsUnless(false);
}

void AutomatedCarController::StopMotorSound() {
    for (eng::AudioSource* s : {m_carAudioSourceLow, m_carAudioSourceHigh, m_carAudioSourceRoadContact}) {
        if (!s) continue;
        // Both lambdas hold the raw source pointer, so SetLink ties the tween's life to the
        // source.
        eng::Tweens::Fade([s] { return s->volume(); }, [s](float v) { s->SetVolume(v); }, 0.f, 0.5f)
            .SetEase(eng::Ease::OutSine)
            .SetLink(s);
    }
}

bool AutomatedCarController::StuckLayer(const eng::Collider& other) const {
    const int layer = other.object().layer();
    return !other.isTrigger() && (layer == kStuckLayerA || layer == kStuckLayerB);
}

void AutomatedCarController::OnTriggerEnter(eng::Collider&) {}

void AutomatedCarController::OnTriggerStay(eng::Collider& other) {
    if (!TracksStuck() || !StuckLayer(other)) return;
    // An opponent only notes that it lies still; it never fails the race for it.
    if (timeStartStay == -1.0 && glm::length(rigidBody->velocity()) < kStuckSpeed)
        timeStartStay = eng::Time::TimeSinceStart();
}

void AutomatedCarController::OnTriggerExit(eng::Collider& other) {
    if (!TracksStuck() || !StuckLayer(other)) return;
    // Back to -1, which lets DriveStep resume normal driving.
    timeStartStay = -1.0;
    timeStay = -1.0;
}

// --- Newer ----------------------------------------------------------------------------------------

void NewAutomatedCarController::Start() {
    const int done = TotalLevelDone(*this);
    // The limit is assigned from the rule rather than scaled in place, and it is set before the
    // base Start runs. A player with no finished level also gets m_firstRaceScale.
    m_maxSpeed = opponent_rules::NewerMaxSpeed(done) * m_maxSpeedScale * (done == 0 ? m_firstRaceScale : 1.f);
    AutomatedCarController::Start();
}

void NewAutomatedCarController::SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank) {
    SetPlayerCar(player, arrival);
    m_savedBackSpeed = m_backSpeed;
    m_savedFrontSpeed = m_frontSpeed;
    const opponent_rules::Settings s = opponent_rules::NewerSettings(aiRank, TotalLevelDone(*this));
    m_aiDistance = s.aiDistance;
    m_aiRank = s.aiRank;
    m_flipCount = s.flipCount;
    m_aiSpeed = s.aiSpeed;
}

void NewAutomatedCarController::SetPlayerCar(CarController* player, glm::vec2 arrival) {
    AutomatedCarController::SetPlayerCar(player, arrival);
}

// Uses up one flip and starts two clocks. DriveStep returns early during the first second, so the
// 5 second clock only starts counting after it: about 6 seconds of driving steps in total.
void NewAutomatedCarController::Fall() {
    --m_flipCount;
    m_flipTimer = 1.f;
    m_lastFlipTimer = 5.f;
}

void NewAutomatedCarController::AutomatedMovement() {
    SenseGround(true);  // a probe exactly at the limit counts as ground here
    if (!m_isOnBack && !isMoving) {
        // Nose over a drop: look along the car's own down before giving up on the ground.
        const glm::vec2 front = ProbePoint(m_frontDetection);
        const eng::RaycastHit2D h = eng::Physics2D::Raycast(front, LocalDown(m_frontDetection), 5.f, m_drivableLayers);
        // This probe follows the car's tilt and accepts twice the usual distance. It changes
        // isMoving alone; the bridge and overturned flags stay as SenseGround left them.
        if (h && h.distance <= 2.f * m_minGroundDistanceToActivate) isMoving = true;
    }
    SmokeWhileMoving();
}

void NewAutomatedCarController::DriveStep(float dt) {
    if (HaltedOutsideRace()) return;
    if (m_flipTimer > 0.f) {
        // For the length of the flip this torque replaces all driving, including the speed limits
        // and trails.
        rigidBody->AddTorque(240.f * dt, eng::ForceMode2D::Impulse);
        m_flipTimer -= dt;
        return;
    }
    if (m_lastFlipTimer > 0.f) m_lastFlipTimer -= dt;
    const bool contact = TireTouches();
    if (!contact && m_carAngleToGround > 50.f) {
        const float w = rigidBody->angularVelocity();
        // In the air and tilted, torque is added only while the spin is under half of
        // m_maxAngularVelocity: with a maximum of 300, a car turning at 160 coasts its wheels
        // instead.
        const float lim = 0.5f * m_maxAngularVelocity;
        if (isMoving && w > -lim && w < lim) rigidBody->AddTorque(m_carTorque * -2.f * dt, eng::ForceMode2D::Impulse);
        else CoastWheels(1.5f);
    } else if (isMoving) {
        // No tire contact is needed here, unlike in the base class: a car off the ground but
        // tilted 50 degrees or less is driven too.
        if (m_isOnBack) {
            rigidBody->AddTorque(480.f * dt, eng::ForceMode2D::Impulse);
            m_frontTire->rigidBody->AddForce(Right2(transform()) * m_carSpeed * dt, eng::ForceMode2D::Impulse);
            CoastWheels(2.f);
        } else {
            const float x = position().x;
            const opponent_rules::NewSpeed s =
                opponent_rules::Newer(x, PlayerX(), ShareOfTrack(x), m_aiRank, m_aiDistance, CanFall(), m_aiSpeed);
            // A fall keeps the previous pace, and its torque begins on the next step, when the
            // timer is checked at the top.
            if (s.fall) Fall();
            else m_aiSpeed = s.speed;
            // The push is the same at each pace; m_aiSpeed acts through the speed limits below.
            PushBody(1.f, dt);
        }
        if (m_isOnBridge) {
            SpinTires(m_aiSpeed * 0.75f, dt);
            // On a bridge the forward limit drops by a quarter: a maximum of 10 and a pace of 1.2
            // give 9 instead of 12.
            ClampBodySpeed(-m_maxSpeed, m_maxSpeed * m_aiSpeed * 0.75f);
            ClampWheelSpin(-0.75f * m_maxAngularVelocity * m_aiSpeed, m_maxAngularVelocity * m_aiSpeed);
        } else {
            SpinTires(1.f, dt);
            ClampBodySpeed(-m_maxSpeed, m_maxSpeed * m_aiSpeed);
            ClampWheelSpin(-m_maxAngularVelocity, m_maxAngularVelocity * m_aiSpeed);
        }
    }
    TrailsUnless(false);
}

// --- Tournament -----------------------------------------------------------------------------------

void TournamentAutomatedCarController::SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank) {
    SetPlayerCar(player, arrival);
    m_savedBackSpeed = m_backSpeed;
    m_savedFrontSpeed = m_frontSpeed;
    const opponent_rules::Settings s = opponent_rules::TournamentSettings(aiRank);
    m_aiRank = s.aiRank;
    m_aiSpeed = s.aiSpeed;
    // The bonus is added to the current limit, so this is meant to run once per car.
    m_maxSpeed += s.maxSpeedBonus;
}

void TournamentAutomatedCarController::SetPlayerCar(CarController* player, glm::vec2 arrival) {
    AutomatedCarController::SetPlayerCar(player, arrival);
}

void TournamentAutomatedCarController::AutomatedMovement() {
    const glm::vec2 front = ProbePoint(m_frontDetection);
    // A single probe along the car's own down decides whether it drives, so an overturned car
    // looks away from the ground. The vertical ray below serves only the bridge test for that
    // case.
    frontHit = eng::Physics2D::Raycast(front, LocalDown(m_frontDetection), 10.f, m_drivableLayers);
    const eng::RaycastHit2D longHit = eng::Physics2D::Raycast(front, {0.f, -1.f}, 10.f, m_drivableLayers);
    // The back is not probed in this variant; clearing the hit keeps an old result from being
    // read.
    backHit = {};

    m_isOnBridge = false;
    if (frontHit) {
        // With no hit at all isMoving keeps its previous value, whereas SenseGround clears it
        // first.
        isMoving = frontHit.distance < m_minGroundDistanceToActivate;
        if (isMoving && IsAnyBridge(frontHit)) m_isOnBridge = true;
    }
    if (isMoving && !m_isOnBridge) {
        m_isOnBack = false;
    } else if (opponent_rules::TournamentTipped(transform().eulerAngles().z)) {
        // Tipping is judged from the car's rotation in the world, not from its angle to the ground
        // as in SenseGround.
        m_isOnBack = true;
        isMoving = true;
        if (IsAnyBridge(longHit)) m_isOnBridge = true;
    } else {
        m_isOnBack = false;
    }
    // Well ahead of the player the car keeps pushing whatever the probe says.
    if (PlayerX() < position().x - 7.5f) isMoving = true;
    SmokeWhileMoving();
}

void TournamentAutomatedCarController::DriveStep(float dt) {
    if (HaltedOutsideRace()) return;
    if (timeStartStay != -1.0) {
        if (isMoving) rigidBody->AddTorque(m_carTorque * -8.f * dt, eng::ForceMode2D::Impulse);
        return;
    }
    const bool contact = TireTouches();
    if (contact && isMoving) {
        if (m_isOnBack) {
            // The pace depends only on the car's own x and on whether it is overturned; the
            // player's position plays no part.
            m_aiSpeed = opponent_rules::Tournament(position().x, true);
            rigidBody->AddTorque(480.f * dt, eng::ForceMode2D::Impulse);
            if (m_isOnBridge) rigidBody->AddTorque(m_carTorque * -20.f * dt, eng::ForceMode2D::Impulse);
            PushBody(m_aiSpeed, dt);
        } else {
            m_aiSpeed = opponent_rules::Tournament(position().x, false);
            // The cut to a fifth applies on both kinds of bridge, without the condition the base
            // class has.
            PushBody(m_aiSpeed * (m_isOnBridge ? 0.2f : 1.f), dt);
        }
        SpinTires(m_aiSpeed, dt);
        ClampBodySpeed(-m_maxSpeed, m_maxSpeed * m_aiSpeed);
        ClampWheelSpin(-m_maxAngularVelocity * m_aiSpeed, m_maxAngularVelocity * m_aiSpeed);
    } else if (!contact) {
        if (isMoving) rigidBody->AddTorque(-m_carTorque * dt, eng::ForceMode2D::Impulse);
        else CoastWheels(1.5f);
    }
    // Passing true stops the trails on log bridges as well, matching the wider bridge test used
    // here.
    TrailsUnless(true);
}
