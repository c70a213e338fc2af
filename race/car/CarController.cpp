/*
 * Builds a physics car in code, fits it to the chosen content and drives it from a single held
 * touch. Awake creates the bodies, joints, sounds and effects once; Init and OnEquip later refit
 * that same rig. Update senses the ground, reads the touch and sets the frame's speeds, and
 * FixedUpdate turns those into forces, so the two share isMoving, the speeds and the bridge flags.
 * m_updating switches both off, and RaceAllowsInput holds the wheels locked while the race is not
 * running. A player's car that lies stuck or stops advancing ends the race through onStuckFailed.
 */
#include "race/car/CarController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/audio/AudioListener.h>
#include <engine/audio/AudioSource.h>
#include <engine/input/Input.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/tween/Tween.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/Singleton.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "core/sound/Vibration.h"
#include "race/car/CarLayers.h"
#include "race/car/CarMeshes.h"
#include "race/car/CarParts.h"
#include "race/car/Tire.h"

namespace {

using eng::Mathf::Clamp;

// The collider is a little smaller than the drawn tire: a visible radius of 0.55 gives a collider
// of 0.484, and the probe rays start at 0.1925 from the centre.
constexpr float kColliderShare = 0.88f;   // wheel collider radius / visible tire radius
constexpr float kProbeInnerShare = 0.35f;  // where the tire's probe rays start
constexpr float kSuspensionHz = 4.5f;
constexpr float kSuspensionDamping = 0.7f;

bool Finite(float v) { return std::isfinite(v); }

// A car record with every value the physics divides by or multiplies with made usable: a mass that
// is not positive, a non-finite value or a negative cap would give a car that explodes or never moves.
CarDatas Sanitized(const CarDatas& in, const std::string& id) {
    CarDatas d = in;
    const CarDatas defaults;
    // Zero and negative values are replaced only where positive is set. Torque and bounciness need
    // only be finite.
    auto fix = [&](float& v, float fallback, bool positive, const char* name) {
        if (Finite(v) && (!positive || v > 0.f)) return;
        eng::LogWarning("CarController: car '", id, "' has ", name, " ", v, "; using ", fallback);
        v = fallback;
    };
    fix(d.carMass, defaults.carMass, true, "carMass");
    fix(d.wheelFrontMass, defaults.wheelFrontMass, true, "wheelFrontMass");
    fix(d.wheelBackMass, defaults.wheelBackMass, true, "wheelBackMass");
    fix(d.maxSpeed, defaults.maxSpeed, true, "maxSpeed");
    fix(d.carTorque, defaults.carTorque, false, "carTorque");
    fix(d.bounciness, defaults.bounciness, false, "bounciness");
    return d;
}

CarStats SanitizedStats(CarStats s, const std::string& id) {
    const CarStats defaults;
    auto fix = [&](float& v, float fallback, const char* name) {
        // Zero is accepted here, unlike for the masses. NaN and infinity fail the first test, and
        // negative values fail the second.
        if (Finite(v) && v >= 0.f) return;
        eng::LogWarning("CarController: car '", id, "' has ", name, " ", v, "; using ", fallback);
        v = fallback;
    };
    fix(s.wheelSpeed, defaults.wheelSpeed, "wheelSpeed");
    fix(s.acceleration, defaults.acceleration, "acceleration");
    fix(s.friction, defaults.friction, "friction");
    return s;
}

glm::vec2 Up2(const eng::Transform& t) {
    glm::vec3 u = t.up();
    return {u.x, u.y};
}
glm::vec2 Right2(const eng::Transform& t) {
    glm::vec3 r = t.right();
    return {r.x, r.y};
}

const std::vector<glm::vec2>& DefaultOutline() {
    static const std::vector<glm::vec2> box{{-1.7f, -0.35f}, {1.7f, -0.35f}, {1.7f, 0.8f}, {-1.7f, 0.8f}};
    return box;
}

eng::Object* Child(eng::Transform& parent, const char* name, int layer, const std::string& tag) {
    eng::Object* o = eng::Object::Create(name, &parent);
    o->SetLayer(layer);
    o->SetTag(tag);
    return o;
}

}  // namespace

CarController::CarController() = default;
CarController::~CarController() = default;

ContentOps* CarController::content() const {
    // Content set on this car takes precedence over the application's. The result can be null when
    // there is neither, so callers test it before use.
    if (m_content) return m_content;
    return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
}

const GameConfig* CarController::config() const {
    if (ContentOps* c = content()) return &c->config();
    return ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr;
}

glm::vec2 CarController::position() const {
    // The physics body's position is preferred over the transform's once the rig exists; before
    // that the transform is all there is.
    if (rigidBody) return rigidBody->position();
    const glm::vec3 p = transform().position();
    return {p.x, p.y};
}

// With no callback set the answer is no, so such a car stays locked in place.
bool CarController::RaceAllowsInput() const { return raceAllowsInput && raceAllowsInput(); }

bool CarController::TireTouches() const {
    return (m_frontTire && m_frontTire->contactCount > 0) || (m_backTire && m_backTire->contactCount > 0);
}

float CarController::WheelOmega() const {
    if (!m_frontTire || !m_backTire || !m_frontTire->rigidBody || !m_backTire->rigidBody) return 0.f;
    // Rolling forward is a negative spin, so the minimum picks the wheel that turns forward
    // fastest: -300 and -900 give 900. The haptics and the motor sound both rest on this value.
    return std::fabs(std::min(m_frontTire->rigidBody->angularVelocity(), m_backTire->rigidBody->angularVelocity()));
}

// --- Rig ------------------------------------------------------------------------------------------

void CarController::Awake() {
    // The rig has to exist before Init, which only fits it and uses its tires, bodies and sources
    // without creating them.
    BuildRig();
    if (!IsOpponent()) {
        // The player hears from the car: its listener takes over from the camera's while it exists.
        object().AddComponent<eng::AudioListener>();
        m_equipSub = eng::Subscription(ContentOps::onEquipUnlockableContentAction,
                                       [this](const UnlockableContentScriptable& e) { OnEquip(e); });
        // An upgrade concerns this car only when it is the selected one. The handlers capture
        // this, so OnDestroy has to reset both subscriptions.
        m_upgradeSub = eng::Subscription(ContentOps::onCarUpgraded, [this](int carIndex) {
            ContentOps* ops = content();
            if (!ops || carIndex != ops->datas().selectedCar()) return;
            SetupCarUpgrades(ops->GetCurrentUnlockableContent(UnlockableContentType::CAR));
        });
    }
}

void CarController::BuildRig() {
    const int layer = IsOpponent() ? car_layers::kOpponentCar : car_layers::kPlayerCar;
    const std::string tag = IsOpponent() ? car_layers::kEnemyTag : car_layers::kPlayerTag;
    object().SetLayer(layer);
    object().SetTag(tag);
    rigidBody = object().AddComponent<eng::Rigidbody2D>();
    m_bodyCollider = object().AddComponent<eng::PolygonCollider2D>();

    m_bodyParent = &Child(transform(), "Body", layer, tag)->transform();
    eng::Object* zone = Child(transform(), "StuckZone", layer, tag);
    m_stuckZone = zone->AddComponent<eng::PolygonCollider2D>();
    // As a trigger the zone reports overlaps without pushing the car. The OnTrigger methods below
    // turn those reports into the stuck timer.
    m_stuckZone->SetTrigger(true);

    auto makeTire = [&](const char* name) {
        eng::Object* o = Child(transform(), name, layer, tag);
        o->AddComponent<eng::Rigidbody2D>();
        o->AddComponent<eng::CircleCollider2D>();
        // The tire comes after its body and collider, and its rigidBody is read a few lines
        // further down to connect the joint.
        return o->AddComponent<Tire>();
    };
    m_backTire = makeTire("BackTire");
    m_frontTire = makeTire("FrontTire");
    m_backJoint = object().AddComponent<eng::WheelJoint2D>();
    m_backJoint->SetConnectedBody(m_backTire->rigidBody);
    m_frontJoint = object().AddComponent<eng::WheelJoint2D>();
    m_frontJoint->SetConnectedBody(m_frontTire->rigidBody);

    auto source = [&](const char* name) {
        auto* s = Child(transform(), name, layer, tag)->AddComponent<eng::AudioSource>();
        // The loops start silent; MotorSound and InitMotorAudioSource raise them from 0.
        s->SetVolume(0.f);
        s->SetLoop(true);
        return s;
    };
    m_carAudioSourceLow = source("MotorLow");
    m_carAudioSourceHigh = source("MotorHigh");
    m_carAudioSourceRoadContact = source("RoadContact");

    eng::Object* smoke = Child(transform(), "Exhaust", layer, tag);
    m_smokePS = smoke->AddComponent<eng::ParticleSystem>();
    m_smokePS->playOnAwake = false;
    m_smokePS->simulationSpace = eng::SimulationSpace::World;
    m_smokePS->startLifetime = {0.5f, 0.9f};
    m_smokePS->startSpeed = {0.8f, 1.5f};
    m_smokePS->startSize = {0.18f, 0.32f};
    m_smokePS->startColor = eng::ColorRange(eng::Color(0.35f, 0.35f, 0.38f, 0.55f), eng::Color(0.6f, 0.6f, 0.62f, 0.4f));
    m_smokePS->rateOverTime = 18.f;
    m_smokePS->gravityModifier = -0.06f;
    m_smokePS->shapeAngle = 15.f;
    m_smokePS->shapeRadius = 0.05f;
    m_smokePS->useColorOverLifetime = true;
    m_smokePS->colorOverLifetime = eng::Gradient(eng::Colors::White, eng::Color(1.f, 1.f, 1.f, 0.f));
    m_smokePS->useSizeOverLifetime = true;
    m_smokePS->sizeOverLifetime = eng::LineCurve::Linear(0.7f, 2.f);
    // Fixed seeds make the smoke repeatable, and the different values keep the player's smoke from
    // matching an opponent's.
    m_smokePS->SetRandomSeed(IsOpponent() ? 31u : 17u);

    m_crownAnimator = Child(transform(), "Crown", layer, tag);
    m_crownAnimator->AddComponent<eng::MeshRenderer>(car_meshes::BuildCrownMesh(1.1f),
                                                     eng::Material::Create(eng::Color(1.f, 0.78f, 0.15f, 1.f)));
    m_crownAnimator->SetActive(false);

    m_trailRightTransform = &Child(transform(), "TrailRight", layer, tag)->transform();
    m_trailLeftTransform = &Child(transform(), "TrailLeft", layer, tag)->transform();

    eng::Object* dust = Child(transform(), "Dust", layer, tag);
    m_dust = dust->AddComponent<CarDust>();
    // The dust emitters have to exist before FitRig, which spreads them across the car's depth.
    m_dust->Build(4);

    // A first fit with the default outline leaves the rig with a valid shape even if Init is never
    // called.
    CarModelDatas fallback;
    fallback.bodyOutline = DefaultOutline();
    fallback.collider = DefaultOutline();
    FitRig(fallback);
}

void CarController::FitRig(const CarModelDatas& model) {
    std::vector<glm::vec2> collider = model.collider;
    // Only outlines of 3 to 8 points are used as they come. Otherwise the body outline takes over,
    // and the default box if that has fewer than 3 points. An empty collider is an ordinary case
    // and is not logged.
    if (collider.size() < 3 || collider.size() > 8) {
        if (!model.collider.empty())
            eng::LogWarning("CarController: collider of ", model.collider.size(), " points; using the body outline");
        collider = model.bodyOutline.size() >= 3 ? model.bodyOutline : DefaultOutline();
    }
    m_bodyCollider->SetPoints(collider);

    glm::vec2 lo = collider[0], hi = collider[0];
    for (glm::vec2 p : collider) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
    // The stuck zone covers the upper half of the body: it meets the ground only when the car lies
    // on its side or its back.
    const float midY = (lo.y + hi.y) * 0.5f;
    const float inset = (hi.x - lo.x) * 0.1f;
    // For the default box, x runs from -1.7 to 1.7 and y from -0.35 to 0.8. The middle is 0.225
    // and the inset 0.34, so the zone spans x -1.36 to 1.36 and y 0.225 to 0.92. It sticks out
    // 0.12 above the roof so that it touches the ground when the car lies on it, and the inset
    // keeps it clear of walls in front and behind.
    m_stuckZone->SetPoints({{lo.x + inset, midY}, {hi.x - inset, midY}, {hi.x - inset, hi.y + 0.12f}, {lo.x + inset, hi.y + 0.12f}});

    // A radius that is not finite or not above 0.05 becomes 0.55. NaN is also unequal to itself,
    // so the warning below covers it.
    m_wheelRadius = Finite(model.wheelRadius) && model.wheelRadius > 0.05f ? model.wheelRadius : 0.55f;
    if (m_wheelRadius != model.wheelRadius)
        eng::LogWarning("CarController: wheel radius ", model.wheelRadius, "; using ", m_wheelRadius);
    const float carAngle = transform().eulerAngles().z;
    auto fit = [&](Tire* tire, eng::WheelJoint2D* joint, glm::vec2 at) {
        if (!Finite(at.x) || !Finite(at.y)) at = {0.f, -0.5f};
        tire->transform().SetLocalPosition({at.x, at.y, 0.f});
        tire->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        if (auto* c = tire->GetComponent<eng::CircleCollider2D>()) c->SetRadius(m_wheelRadius * kColliderShare);
        tire->m_outerRadius = m_wheelRadius;
        tire->m_innerRadius = m_wheelRadius * kProbeInnerShare;
        tire->SetModelRadius(m_wheelRadius);
        joint->SetAnchor(at);
        // The suspension acts at right angles to the car. The current tilt is added because a
        // refit can happen on a slope: a car at 10 degrees gets an angle of 100.
        joint->SetSuspension({kSuspensionDamping, kSuspensionHz, 90.f + carAngle});
    };
    fit(m_backTire, m_backJoint, model.wheelBack);
    fit(m_frontTire, m_frontJoint, model.wheelFront);

    const float depth = Finite(model.bodyDepth) && model.bodyDepth > 0.05f ? model.bodyDepth : 1.5f;
    m_trailRightTransform->SetLocalPosition({model.wheelBack.x, model.wheelBack.y - m_wheelRadius * 0.9f, -depth * 0.32f});
    m_trailLeftTransform->SetLocalPosition({model.wheelBack.x, model.wheelBack.y - m_wheelRadius * 0.9f, depth * 0.32f});
    m_smokePS->transform().SetLocalPosition({lo.x - 0.05f, lo.y + 0.15f, depth * 0.25f});
    m_smokePS->transform().SetLocalEulerAngles({0.f, 0.f, 100.f});  // cone axis (+y) turned backwards
    m_crownAnimator->transform().SetLocalPosition({(lo.x + hi.x) * 0.5f, hi.y + 0.7f, 0.f});
    for (size_t i = 0; m_dust && i < m_dust->particleSystems.size(); ++i) {
        auto* ps = m_dust->particleSystems[i];
        glm::vec3 p = ps->transform().localPosition();
        // Even emitters go to the negative depth side and odd ones to the positive, at 0.4 of the
        // depth: 0.6 each way for a depth of 1.5.
        ps->transform().SetLocalPosition({p.x, p.y, (i % 2 == 0 ? -1.f : 1.f) * depth * 0.4f});
    }
}

void CarController::CreateBodyModel(const CarModelDatas& model, const PaintDatas& paint) {
    if (m_carBody) {
        // The old body is hidden at once, so it cannot be seen together with the new one even if
        // its destruction takes effect later. A flag hanging below it goes with it unless it is
        // moved out first, as OnEquip does.
        m_carBody->object().SetActive(false);
        eng::Object::Destroy(&m_carBody->object());
        m_carBody = nullptr;
    }
    eng::Object* o = Child(*m_bodyParent, "CarBodyModel", object().layer(), object().tag());
    m_carBody = o->AddComponent<CarBody>();
    m_carBody->Build(model);
    if (IsOpponent()) {
        const GameConfig* cfg = config();
        m_carBody->Tint(cfg ? cfg->game.opponentSaturation : 0.5f);
    }
    m_carBody->Init(paint);
}

void CarController::CreateFlag(const FlagModelDatas& look) {
    if (m_flag) {
        m_flag->object().SetActive(false);
        eng::Object::Destroy(&m_flag->object());
        m_flag = nullptr;
    }
    // The flag hangs from an anchor on the body model, so CreateBodyModel has to come first. A
    // body without that anchor leaves the car without a flag, the old one being gone already.
    if (!m_carBody || !m_carBody->flagTransform) return;
    eng::Object* o = Child(*m_carBody->flagTransform, "Flag", object().layer(), object().tag());
    m_flag = o->AddComponent<Flag>();
    m_flag->Build(look);
    const GameConfig* cfg = config();
    m_flag->Init(IsOpponent(), rigidBody, cfg ? cfg->game.opponentSaturation : 0.5f, cfg ? cfg->game.opponentOpacity : 0.6f);
}

// --- Set-up ---------------------------------------------------------------------------------------

void CarController::Init(const UnlockableContentScriptable& car, const UnlockableContentScriptable& body,
                         const UnlockableContentScriptable& wheel, const UnlockableContentScriptable& flag) {
    const GameConfig* cfg = config();
    if (!cfg) eng::LogWarning("CarController: no configuration; the car uses default values");
    // Both the ground probes and the stuck zone's test for ground depend on this mask.
    m_groundMask = car_layers::GroundMaskOr9(cfg ? cfg->game.groundLayerMask : 0u, "CarController");
    m_IOActive = (cfg && cfg->game.cohortFakeMulti != 0) || (isTournamentRace && isTournamentRace());
    m_carEntry = &car;

    FitRig(car.carModel);
    const PaintDatas* paint = body.contentToLoadMat();
    if (!paint) eng::LogWarning("CarController: '", body.id, "' is not a paint; using the default paint");
    CreateBodyModel(car.carModel, paint ? *paint : PaintDatas{});

    for (Tire* t : {m_frontTire, m_backTire}) {
        t->SetConfig(cfg);
        t->Init(wheel, IsOpponent());
    }

    // Opponents get the physics of the player's current car.
    ContentOps* ops = content();
    // Without content to ask, the car passed in supplies the physics as well as the look.
    SetupCarUpgrades(ops ? ops->GetCurrentUnlockableContent(UnlockableContentType::CAR) : car);

    if (!IsOpponent()) CreateFlag(flag.flag);

    if (SoundManager* sound = Singleton<SoundManager>::Instance()) {
        sound->PlaySfxLoopOnSource(m_carAudioSourceLow, "Motor Idle low", 0.f);
        sound->PlaySfxLoopOnSource(m_carAudioSourceHigh, "Motor Idle high 2", 0.f);
        sound->PlaySfxLoopOnSource(m_carAudioSourceRoadContact, "Tire on Rocks", 0.f);
    }
}

void CarController::SetupCarUpgrades(const UnlockableContentScriptable& car) {
    const GameConfig* cfg = config();
    const int upgradeCount = cfg ? cfg->game.carUpgradeCount : 2;
    int level = 0;
    if (ContentOps* ops = content()) {
        const int selected = ops->datas().selectedCar();
        const auto& levels = ops->datas().carLevels();
        // The level belongs to the selected car's index, not to the entry passed in, so the two
        // have to agree. An index outside the list counts as level 0.
        if (selected >= 0 && selected < static_cast<int>(levels.size())) level = levels[static_cast<size_t>(selected)];
        else eng::LogWarning("CarController: no upgrade level for car ", selected, "; using level 0");
    }
    const CarDatas datas = Sanitized(car.carDatas, car.id);
    // The stats are worked out from the cleaned record and then checked again, since the level
    // calculation can give values of its own that need the check.
    const CarStats stats = SanitizedStats(datas.GetCarStat(level, upgradeCount), car.id);

    m_carTorque = datas.carTorque;
    // The saved values are the base, and the plain ones are what the physics uses. TakeFrameSpeeds
    // works the latter out afresh from the base, so boosts and reductions never pile up.
    m_frontSpeed = m_backSpeed = m_savedFrontSpeed = m_savedBackSpeed = stats.wheelSpeed;
    m_carSpeed = m_savedSpeed = stats.acceleration;
    m_maxAngularVelocity = datas.maxSpeed;
    for (Tire* t : {m_frontTire, m_backTire}) {
        t->tirePhysicsMaterial.friction = stats.friction;
        t->ApplyPhysicsMaterial();
    }
    m_frontTire->rigidBody->SetMass(datas.wheelFrontMass);
    m_backTire->rigidBody->SetMass(datas.wheelBackMass);
    rigidBody->SetMass(datas.carMass);
}

void CarController::SetEnviroDust(const ParticleDatas& dust) {
    if (m_dust) m_dust->SetEnviro(dust);
}

void CarController::Start() {
    const TrailDatas* look = nullptr;
    // The catalog is tested for effects before the current one is requested; with none, the trails
    // get a default look.
    if (ContentOps* ops = content(); ops && !ops->GetUnlockableContentArray(UnlockableContentType::FX).empty())
        look = &ops->GetCurrentUnlockableContent(UnlockableContentType::FX).trail;
    const TrailDatas fallback;
    m_currentTrails.push_back(Trail::Create(look ? *look : fallback, m_trailRightTransform, "WheelTrailRight"));
    m_currentTrails.push_back(Trail::Create(look ? *look : fallback, m_trailLeftTransform, "WheelTrailLeft"));
    // The trails start switched off and wait for UpdateTrails to find the back wheel on suitable
    // ground.
    for (Trail* t : m_currentTrails) t->SetEmitting(false);
}

void CarController::ApplyTrailLook() {
    ContentOps* ops = content();
    if (!ops || ops->GetUnlockableContentArray(UnlockableContentType::FX).empty()) return;
    const TrailDatas& look = ops->GetCurrentUnlockableContent(UnlockableContentType::FX).trail;
    for (Trail* t : m_currentTrails) t->SetLook(look);
}

void CarController::OnDestroy() {
    m_equipSub.Reset();
    m_upgradeSub.Reset();
    for (Trail* t : m_currentTrails)
        if (t) eng::Object::Destroy(&t->object());
    m_currentTrails.clear();
}

// --- Every frame ----------------------------------------------------------------------------------

void CarController::FollowAttachments() {
    // The trail anchors ride under the back wheel, wherever its suspension puts it.
    if (m_backTire && m_trailLeftTransform && m_trailRightTransform) {
        const glm::vec3 c = m_backTire->transform().position();
        const glm::vec2 up = Up2(transform());
        for (eng::Transform* t : {m_trailLeftTransform, m_trailRightTransform}) {
            // Depth is kept, so the left and right anchors stay apart. The offset follows the
            // car's own down direction, which keeps them under the wheel on a slope.
            const float z = t->position().z;
            t->SetPosition({c.x - up.x * m_wheelRadius * 0.9f, c.y - up.y * m_wheelRadius * 0.9f, z});
        }
    }
}

void CarController::Update() {
    if (!m_updating) return;
    FollowAttachments();
    if (!RaceAllowsInput()) {
        // Called every frame, but it acts only when the state changes. Nothing below the return
        // runs while input is held back, so the ground data and speeds keep their last values.
        LockWheels(true);
        // A finger lifted while the race held input must not leave the car driving on resume.
        if (m_wasHeld || (isMoving && !IsOpponent())) {
            m_wasHeld = false;
            isMoving = false;
            if (m_smokePS) m_smokePS->Stop();
        }
        return;
    }
    LockWheels(false);
    DriveFrame();
}

void CarController::DriveFrame() {
    // The order matters: the touch is read before the haptics, which depend on isMoving and on the
    // gate that a new press opens.
    TakeFrameSpeeds();
    ProbeGround();
    ReadTouch();
    MotorHaptics();
    MotorSound(1.f);
}

void CarController::TakeFrameSpeeds() {
    // Left of x 0 the car has 60 percent of its base speeds and no boost. With a base of 100 and a
    // boost of 0.25 that means 60 before x 0 and 125 from there on.
    if (position().x < 0.f) {
        m_backSpeed = m_savedBackSpeed * 0.6f;
        m_frontSpeed = m_savedFrontSpeed * 0.6f;
        m_carSpeed = m_savedSpeed * 0.6f;
    } else {
        m_backSpeed = m_savedBackSpeed * m_speedBoost;
        m_frontSpeed = m_savedFrontSpeed * m_speedBoost;
        m_carSpeed = m_savedSpeed * m_speedBoost;
    }
}

void CarController::ProbeGround() {
    m_isOnBridge = false;
    m_isFrontOnBridge = m_isBackOnBridge = false;  // only this frame's sightings count
    const glm::vec2 down{0.f, -1.f};
    const glm::vec2 up = Up2(transform());
    eng::RaycastHit2D hit = eng::Physics2D::Raycast(position(), down, kGroundProbeLength, m_groundMask);
    if (!hit) {
        // No ground within the probe is no ground within 2 either: a car thrown higher than the
        // probe in one frame (off a tall kicker) is in the air, not still grounded from before.
        isGrounded = false;
        return;
    }
    m_carAngleToGround = eng::Mathf::Angle(up, hit.normal);
    // The hit only proves there is ground within the probe's length; being grounded needs it
    // within the shorter kGroundedDistance.
    isGrounded = hit.distance <= kGroundedDistance;
    m_isOnBridge = hit.tag() == car_layers::kBridgeTag;
    auto probe = [&](Tire* tire, bool& onBridge) {
        if (!tire) return;
        const glm::vec3 p = tire->transform().position();
        eng::RaycastHit2D h = eng::Physics2D::Raycast({p.x, p.y}, down, kGroundProbeLength, m_groundMask);
        // The smallest of the three angles counts, so 60 under the body, 30 under the front wheel
        // and 70 under the back give 30. A wheel with no ground below it brings the result to 0,
        // which rules out BridgeHelp for that frame.
        m_carAngleToGround = std::min(m_carAngleToGround, h ? eng::Mathf::Angle(up, h.normal) : 0.f);
        if (h && h.tag() == car_layers::kBridgeTag) {
            m_isOnBridge = true;
            onBridge = true;
        }
    };
    probe(m_frontTire, m_isFrontOnBridge);
    probe(m_backTire, m_isBackOnBridge);
}

void CarController::ReadTouch() {
    const bool held = eng::Input::isHeld();
    // Only changes count here, comparing this frame with the last, so the smoke starts and stops
    // once for each press.
    if (held && !m_wasHeld) {
        if (m_smokePS) m_smokePS->Play();
        isMoving = true;
        // A wait left over from the previous press is cancelled and the gate opened, so a new
        // press is felt at once.
        StopRoutine(m_hapticWait);
        m_motorHapticEnabled = true;
    } else if (!held && m_wasHeld) {
        if (m_smokePS) m_smokePS->Stop();
        isMoving = false;
    }
    m_wasHeld = held;
}

eng::Routine CarController::HapticWait(float delay) {
    co_await eng::WaitSeconds(delay);
    m_motorHapticEnabled = true;
}

void CarController::MotorHaptics() {
    if (IsOpponent() || !isMoving || !m_motorHapticEnabled) return;
    const float omega = WheelOmega();
    // A still wheel (driving against a wall) buzzes at the slowest rate instead of dividing by 0.
    const float delay = omega > 0.f && std::isfinite(omega) ? std::min(200.f / omega, 0.8f) : 0.8f;
    // The gate closes until HapticWait opens it again; otherwise there would be a pulse on every
    // frame.
    m_motorHapticEnabled = false;
    if (delay <= 0.1f) Vibration::Haptic(HapticTypes::MediumImpact);
    else if (delay <= 0.5f) Vibration::Haptic(HapticTypes::LightImpact);
    else Vibration::Haptic(HapticTypes::Selection);
    m_hapticWait = StartRoutine(HapticWait(delay));
}

void CarController::MotorSound(float m) {
    const float omega = WheelOmega();
    // Gives the wheel spin as a share of k times the top spin, limited to 0 to 1. At half the top
    // spin r(1) is 0.5 and r(0.5) is already 1, so with m at 1 the high motor heads for volume 0.2
    // and pitch 1.3, the low one for 0.8, and the road noise for 0.6 while a tire touches.
    auto r = [&](float k) {
        const float divisor = k * m_maxAngularVelocity;
        return divisor > 0.f ? eng::Mathf::Clamp01(omega / divisor) : 0.f;
    };
    const float dt = eng::Time::DeltaTime();
    using eng::Mathf::SmoothDamp;
    if (m_carAudioSourceHigh) {
        m_carAudioSourceHigh->SetVolume(SmoothDamp(m_carAudioSourceHigh->volume(), m * 0.4f * r(1.f), m_highVolumeVelocity, 0.3f, dt));
        m_carAudioSourceHigh->SetPitch(SmoothDamp(m_carAudioSourceHigh->pitch(), 1.f + r(0.5f) * 0.29999995f, m_highPitchVelocity, 0.3f, dt));
    }
    if (m_carAudioSourceLow)
        m_carAudioSourceLow->SetVolume(SmoothDamp(m_carAudioSourceLow->volume(), (r(0.5f) * 0.5f + 0.3f) * m, m_lowVolumeVelocity, 0.1f, dt));
    if (m_carAudioSourceRoadContact) {
        const bool touching = TireTouches();
        // The noise fades out faster than it builds up, 0.1 against 0.3, so it is soon gone after
        // a jump starts.
        m_carAudioSourceRoadContact->SetVolume(SmoothDamp(m_carAudioSourceRoadContact->volume(),
                                                          touching ? m * 0.6f * r(0.5f) : 0.f, m_roadVolumeVelocity,
                                                          touching ? 0.3f : 0.1f, dt));
    }
}

void CarController::LockWheels(bool locked) {
    // The flag mirrors the constraints last set here. Code that needs them applied again has to
    // clear it first, as HaltAtTheEnd does.
    if (locked == m_wheelsLocked) return;
    m_wheelsLocked = locked;
    for (Tire* t : {m_frontTire, m_backTire})
        if (t && t->rigidBody) t->rigidBody->SetConstraints(locked ? eng::FreezeRotation : eng::ConstraintNone);
}

// --- Every physics step ---------------------------------------------------------------------------

void CarController::FixedUpdate() {
    if (!m_updating) return;
    DriveStep(eng::Time::FixedDeltaTime());
    if (!IsOpponent()) WatchProgress(eng::Time::FixedDeltaTime());
}

void CarController::WatchProgress(float dt) {
    if (!m_updating || !RaceAllowsInput()) return;
    const float x = position().x;
    // The first call only sets the starting point. After that the car must pass its furthest x by
    // more than kProgressStep to restart the clock; rolling back and regaining lost ground does
    // not count.
    if (!m_progressStarted || x > m_furthestX + kProgressStep) {
        m_progressStarted = true;
        m_furthestX = x;
        m_noProgressTime = 0.f;
        return;
    }
    // Letting go counts too: a car jammed nose up makes a player (and the autopilot) let go and try
    // again, and that must not keep the race going for ever.
    m_noProgressTime += dt;
    if (m_noProgressTime <= kNoProgressSeconds) return;
    const glm::vec2 at = position();
    eng::LogInfo("Car made no progress for ", kNoProgressSeconds, " s at x ", eng::Fixed(at.x, 1), " y ", eng::Fixed(at.y, 1),
                 " (furthest x ", eng::Fixed(m_furthestX, 1), "): the race is lost");
    m_stalled = true;
    // Everything is switched off before the event is raised, so its listeners find a stopped car
    // and the failure is not reported again on the next step.
    m_updating = false;
    isMoving = false;
    if (m_smokePS) m_smokePS->Stop();
    onStuckFailed.Raise(*this);
}

void CarController::DriveStep(float dt) {
    const bool helped = isMoving && m_isOnBridge && BridgeHelp(dt);
    // While help is being given the bridge move goes on. Settling is tried only in steps without
    // help, so the two do not fight over the spin.
    if (!helped) SettleBridgeMove();
    // A stuck car gets the recovery torque instead of the normal drive, so the rest of the step is
    // skipped.
    if (StuckRecovery(dt)) return;
    backTireGrounded = m_backTire->contactCount != 0;
    frontTireGrounded = m_frontTire->contactCount != 0;
    if (!backTireGrounded && !frontTireGrounded) {
        // With both wheels off the ground the touch tilts the body, and without it the wheels lose
        // a third of their spin each step: 900, 600, 400. On the ground without a touch the car
        // simply rolls.
        if (isMoving) AirControl(dt);
        else CoastWheels(1.5f);
    } else if (isMoving) {
        PushAndSpin(1.f, 1.f, dt);
    }
    UpdateTrails();
}

bool CarController::BridgeHelp(float dt) {
    bool climb = false;
    // Above 50 degrees help needs a touching tire or a forward speed below 2; above 80 it is given
    // regardless. In the air at speed 5, a car at 60 degrees gets none and one at 85 does.
    // m_bridgeMove is what later asks for settling.
    if (m_carAngleToGround > 50.f && (TireTouches() || rigidBody->velocity().x < 2.f)) {
        if (m_isFrontOnBridge || m_isBackOnBridge) m_bridgeMove = true;
        climb = true;
    } else if (m_carAngleToGround > 80.f) {
        m_bridgeMove = true;
        climb = true;
    }
    if (!climb) return false;
    rigidBody->AddTorque(180.f * dt, eng::ForceMode2D::Impulse);
    m_frontTire->rigidBody->AddForce(Right2(transform()) * m_carSpeed * dt, eng::ForceMode2D::Impulse);
    return true;
}

void CarController::SettleBridgeMove() {
    // Help starts above 50 degrees but settling waits until below 20, so the car does not switch
    // back and forth around one angle. Then the wheels stop and the body keeps half its spin,
    // which takes out the turn that the help put in.
    if (!m_bridgeMove || m_carAngleToGround >= 20.f) return;
    m_bridgeMove = false;
    m_frontTire->rigidBody->SetAngularVelocity(0.f);
    m_backTire->rigidBody->SetAngularVelocity(0.f);
    rigidBody->SetAngularVelocity(rigidBody->angularVelocity() * 0.5f);
}

bool CarController::StuckRecovery(float dt) {
    // -1.0 means no stuck timer is running. It is assigned as exactly that value, so comparing for
    // equality works.
    if (timeStartStay == -1.0) return false;
    // Turns the same way as AirControl with eight times the torque, to roll the car off its back
    // while the player holds. The step counts as handled even without a touch.
    if (isMoving) rigidBody->AddTorque(m_carTorque * -8.f * dt, eng::ForceMode2D::Impulse);
    return true;
}

void CarController::AirControl(float dt) { rigidBody->AddTorque(-m_carTorque * dt, eng::ForceMode2D::Impulse); }

void CarController::CoastWheels(float divisor) {
    // Written this way round so that NaN is refused along with zero and negative divisors.
    if (!(divisor > 0.f)) return;
    for (Tire* t : {m_frontTire, m_backTire}) t->rigidBody->SetAngularVelocity(t->rigidBody->angularVelocity() / divisor);
}

void CarController::PushAndSpin(float pushScale, float spinScale, float dt) {
    // Impulses are scaled by dt, so the push over a second does not depend on the step length. It
    // acts along the car's own forward direction, uphill on a slope, and the negative torques
    // below roll the wheels forward.
    rigidBody->AddForce(Right2(transform()) * m_carSpeed * pushScale * dt, eng::ForceMode2D::Impulse);
    m_frontTire->rigidBody->AddTorque(-m_frontSpeed * spinScale * dt, eng::ForceMode2D::Impulse);
    m_backTire->rigidBody->AddTorque(-m_backSpeed * spinScale * dt, eng::ForceMode2D::Impulse);
    ClampWheelSpin(-m_maxAngularVelocity, m_maxAngularVelocity);
}

void CarController::ClampWheelSpin(float lo, float hi) {
    for (Tire* t : {m_frontTire, m_backTire}) {
        const float w = t->rigidBody->angularVelocity();
        const float c = Clamp(w, lo, hi);
        // Written back only when the limit changes the value, leaving the physics body alone
        // otherwise.
        if (c != w) t->rigidBody->SetAngularVelocity(c);
    }
}

void CarController::UpdateTrails() {
    const std::string& tag = m_backTire->contactType;
    // Only the back wheel decides, because the trails start under it. They pause on both kinds of
    // bridge and whenever the wheel leaves the ground.
    const bool emit = isMoving && m_backTire->contactCount > 0 && tag != car_layers::kBridgeTag &&
                      tag != car_layers::kLogBridgeTag;
    for (Trail* t : m_currentTrails)
        if (t) t->SetEmitting(emit);
}

// --- Stuck ----------------------------------------------------------------------------------------

bool CarController::IsGroundCollider(const eng::Collider& other) const {
    return !other.isTrigger() && (m_groundMask & eng::Physics2D::MaskOf(other.object().layer())) != 0;
}

void CarController::OnTriggerEnter(eng::Collider& other) {
    if (!IsGroundCollider(other)) return;
    // Each collider is listed once, so the list is empty exactly when its last overlap has been
    // removed.
    if (std::find(m_groundOverlaps.begin(), m_groundOverlaps.end(), &other) == m_groundOverlaps.end())
        m_groundOverlaps.push_back(&other);
}

void CarController::OnTriggerStay(eng::Collider& other) {
    if (!IsGroundCollider(other)) return;
    // Added here too, in case the overlap's start was not recorded. It comes before the input test
    // so the list stays right while the race is held.
    if (std::find(m_groundOverlaps.begin(), m_groundOverlaps.end(), &other) == m_groundOverlaps.end())
        m_groundOverlaps.push_back(&other);
    if (!m_updating || !RaceAllowsInput()) return;
    const double now = eng::Time::TimeSinceStart();
    // Low speed is needed only to start the timer. Once running it goes on even if the car slides
    // faster, until the zone leaves all ground or PlaceStopped clears it. Started at 12.0, it
    // gives a timeStay of 2.5 at 14.5.
    if (timeStartStay == -1.0 && glm::length(rigidBody->velocity()) < kStuckSpeed) timeStartStay = now;
    if (timeStartStay != -1.0) {
        timeStay = now - timeStartStay;
        if (timeStay > kStuckFailSeconds && !IsOpponent()) FailStuck();
    }
}

void CarController::OnTriggerExit(eng::Collider& other) {
    std::erase(m_groundOverlaps, &other);
    // Still lying on another piece of ground: the timer keeps running.
    if (!m_groundOverlaps.empty()) return;
    timeStartStay = -1.0;
    timeStay = -1.0;
}

void CarController::FailStuck() {
    const glm::vec2 at = position();
    eng::LogInfo("Car stuck for ", kStuckFailSeconds, " s at x ", eng::Fixed(at.x, 1), " y ", eng::Fixed(at.y, 1), " turned ",
                 eng::Fixed(eng::Mathf::DeltaAngle(0.f, rigidBody ? rigidBody->rotation() : 0.f), 0), " deg: the race is lost");
    // Also stops OnTriggerStay, which returns early without m_updating, from failing the race
    // again while the car still lies there.
    m_updating = false;
    isMoving = false;
    if (m_smokePS) m_smokePS->Stop();
    onStuckFailed.Raise(*this);
}

// --- Race events ----------------------------------------------------------------------------------

void CarController::UpdateRank(int rank) {
    const bool crown = rank == 1;
    // Acts only when the crown appears or goes, so repeated updates with the same rank do not
    // restart its growing animation.
    if (m_crownAnimator && m_crownAnimator->activeSelf() != crown) {
        m_crownAnimator->SetActive(crown);
        if (crown) {
            m_crownAnimator->transform().SetLocalScale(glm::vec3(0.f));
            eng::Tweens::Scale(m_crownAnimator->transform(), 1.f, 0.35f).SetEase(eng::Ease::OutBack);
        }
    }
    if (m_IOActive && fakeId) fakeId(rank);
}

void CarController::StartSpeedBoost(float boostPercentage) {
    // The argument is a fraction added to 1: 0.25 gives 1.25. It takes effect the next time
    // TakeFrameSpeeds runs with the car at x 0 or beyond.
    m_speedBoost = std::isfinite(boostPercentage) ? 1.f + boostPercentage : 1.f;
}

void CarController::ClearSpeedBoost() { m_speedBoost = 1.f; }

namespace {
void FadeVolume(eng::AudioSource* s, float to, float duration, eng::Ease ease) {
    if (!s) return;
    eng::Tweens::Fade([s] { return s->volume(); }, [s](float v) { s->SetVolume(v); }, to, duration)
        .SetEase(ease)
        .SetLink(s);
}
}  // namespace

void CarController::HaltAtTheEnd() {
    isMoving = false;
    for (Trail* t : m_currentTrails)
        if (t) t->SetEmitting(false);
    // Only sideways travel is frozen, so a car that ends its race in the air can still fall to the
    // ground.
    rigidBody->SetConstraints(eng::FreezePositionX);
    // Clearing the flag forces LockWheels to set the constraints even if it believes they are in
    // place already.
    m_wheelsLocked = false;
    LockWheels(true);
}

void CarController::StopCar() {
    HaltAtTheEnd();
    eng::Tweens::Rotate(transform(), glm::vec3(0.f), 1.f);
    // Stops MotorSound too, which would otherwise write its own volumes over the fades started
    // below.
    m_updating = false;
    FadeVolume(m_carAudioSourceLow, 0.f, 0.3f, eng::Ease::OutSine);
    FadeVolume(m_carAudioSourceHigh, 0.f, 1.f, eng::Ease::InOutSine);
    FadeVolume(m_carAudioSourceRoadContact, 0.f, 0.3f, eng::Ease::InOutSine);
}

void CarController::LevelFailed() {
    // Unlike StopCar this does not turn the car level or clear m_updating, so the car keeps the
    // pose it failed in.
    HaltAtTheEnd();
    FadeVolume(m_carAudioSourceLow, 0.f, 0.3f, eng::Ease::OutSine);
    FadeVolume(m_carAudioSourceHigh, 0.f, 1.f, eng::Ease::InOutSine);
}

// The target of 0.3 is also what MotorSound wants from the low motor with still wheels, so the
// volume does not jump when it takes over.
void CarController::InitMotorAudioSource() { FadeVolume(m_carAudioSourceLow, 0.3f, 1.f, eng::Ease::OutBack); }

void CarController::PlaceStopped(glm::vec2 at, float angleDegrees, float depth) {
    transform().SetPosition({at.x, at.y, depth});
    transform().SetEulerAngles({0.f, 0.f, angleDegrees});
    for (eng::Rigidbody2D* rb : {rigidBody, m_frontTire ? m_frontTire->rigidBody : nullptr,
                                 m_backTire ? m_backTire->rigidBody : nullptr}) {
        if (!rb) continue;
        // Each wheel has its own body, so all three must be stilled, or leftover wheel spin would
        // set the placed car moving.
        rb->SetVelocity({0.f, 0.f});
        rb->SetAngularVelocity(0.f);
    }
    timeStartStay = -1.0;
    // Forgets the furthest point as well. A car that got to x 120 and is put back at 80 would
    // otherwise have to pass 120 again before the clock restarted.
    m_progressStarted = false;
    m_noProgressTime = 0.f;
}

void CarController::SetCarKinematic() {
    // Used by Podium before it tweens the car. It relies on the rig built in Awake, as the tires
    // are not tested for null.
    for (eng::Rigidbody2D* rb : {rigidBody, m_frontTire->rigidBody, m_backTire->rigidBody}) {
        rb->SetBodyType(eng::RigidbodyType2D::Kinematic);
        rb->SetVelocity({0.f, 0.f});
        rb->SetAngularVelocity(0.f);
    }
    for (Tire* t : {m_frontTire, m_backTire}) {
        glm::vec3 p = t->transform().localPosition();
        // The suspension no longer places the wheels on a kinematic car, so they are set to a
        // fixed height below the body.
        t->transform().SetLocalPosition({p.x, -0.4f, p.z});
    }
}

void CarController::InitOpponentFlag(int index) {
    ContentOps* ops = content();
    if (!ops) return;
    const auto& flags = ops->GetUnlockableContentArray(UnlockableContentType::FLAG);
    // Init gives opponents no flag, so this is where they get one. An empty catalog has nothing to
    // draw from and leaves them without.
    if (flags.empty()) return;
    // The index names the opponent; the flag itself is drawn from the whole catalog.
    (void)index;
    const int pick = Random::Shared().Range(0, static_cast<int>(flags.size()));
    CreateFlag(flags[static_cast<size_t>(pick)].flag);
}

// --- Equipment ------------------------------------------------------------------------------------

void CarController::OnEquip(const UnlockableContentScriptable& entry) {
    if (IsOpponent() || IsDestroyed()) return;
    ContentOps* ops = content();
    switch (entry.contentType) {
        case UnlockableContentType::BODY:
            if (m_carBody) m_carBody->Init(entry.paint);
            break;
        case UnlockableContentType::WHEEL:
            // The second argument says this is no opponent, which the early return above has made
            // certain.
            for (Tire* t : {m_frontTire, m_backTire}) t->Init(entry, false);
            break;
        case UnlockableContentType::FLAG:
            CreateFlag(entry.flag);
            break;
        case UnlockableContentType::CAR: {
            // CreateBodyModel destroys the old body with everything below it, so the flag is moved
            // to the car itself first and hung on the new body afterwards.
            if (m_flag) m_flag->transform().SetParent(&transform());
            // Copied by value, because without content it comes from the very body that
            // CreateBodyModel is about to destroy.
            const PaintDatas paint = ops ? ops->GetCurrentUnlockableContent(UnlockableContentType::BODY).paint
                                         : (m_carBody ? m_carBody->paint() : PaintDatas{});
            m_carEntry = &entry;
            FitRig(entry.carModel);
            CreateBodyModel(entry.carModel, paint);
            // If the new body has no flag anchor, the flag stays on the car's root. Otherwise it
            // is reset to the anchor's own position and rotation, dropping any offset left from
            // the old body.
            if (m_flag && m_carBody && m_carBody->flagTransform) {
                m_flag->transform().SetParent(m_carBody->flagTransform, false);
                m_flag->transform().SetLocalPosition(glm::vec3(0.f));
                m_flag->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            }
            SetupCarUpgrades(entry);
            break;
        }
        case UnlockableContentType::FX:
            ApplyTrailLook();  // the wheel trails take the new effect's colours
            break;
    }
}
