#pragma once
// A car in a race: a body on two wheels, each wheel its own physical body on a suspension joint.
//
// The controller holds the car's physics in one place. Every frame it asks its driver what to do
// (DriveFrame: the player reads the finger, opponents sense the ground and choose); every physics
// step DriveStep turns that decision into impulses through the shared helpers below. A computer
// driver derives from this class and overrides only those two decisions.
//
// Set-up comes from the catalog: the car entry's outline, wheels and collider, its physical record
// at the player's upgrade level, the paint, the wheel look and the flag. While it exists the player's
// car follows equipment changes and upgrades.
//
// The race reaches the car through a few static hooks, so the car does not depend on the game
// manager or the level:
//   raceAllowsInput  the race accepts driving (the game manager's canInput and InGame)
//   isTournamentRace the race is a tournament race (IO mode)
//   onStuckFailed    raised when the player's car lay stuck for more than 3 s, or got no further for
//                    8 s: the level fails the race
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/physics/Physics2D.h>

#include "core/catalog/Enviro.h"
#include "core/catalog/UnlockableContent.h"

namespace eng {
class AudioSource;
class Collider;
class ParticleSystem;
class PolygonCollider2D;
class Rigidbody2D;
class Transform;
class WheelJoint2D;
}  // namespace eng
class CarBody;
class CarDust;
class ContentOps;
class Flag;
class GameConfig;
class Tire;
class Trail;

class CarController : public eng::Component {
public:
    static constexpr float kStuckFailSeconds = 3.f;
    static constexpr float kStuckSpeed = 0.2f;       // below this the car counts as still
    // A car that spends this long of the race without beating its furthest x by kProgressStep is
    // jammed (against a boulder, under a ledge, in a pit) even when upright: the race is lost and the
    // lose popup offers the retry from the checkpoint.
    static constexpr float kNoProgressSeconds = 8.f;
    static constexpr float kProgressStep = 1.f;
    static constexpr float kGroundProbeLength = 5.f;  // downward probes of every frame
    static constexpr float kGroundedDistance = 2.f;
    static constexpr const char* kObjectName = "PlayerCar";

    // True while the race accepts driving. Unset: the car waits with its wheels locked.
    inline static std::function<bool()> raceAllowsInput;
    // True when the race is a tournament race. Unset: false.
    inline static std::function<bool()> isTournamentRace;
    // The player's car lay stuck (on its back, nearly still) for more than 3 s during the race, or
    // made no progress for kNoProgressSeconds (stalled() tells which). It has stopped
    // updating; the level turns this into a failed race.
    inline static eng::Event<CarController&> onStuckFailed;

    CarController();
    ~CarController() override;

    // The catalog, the saved record and the configuration (the running application's when unset).
    // Call before Init.
    void SetContent(ContentOps* content) { m_content = content; }
    ContentOps* content() const;
    const GameConfig* config() const;

    // Builds the car: body model and paint, tires, physics at the player's upgrade level, flag
    // (player) or washed-out look (opponent), the three motor loops started silent.
    void Init(const UnlockableContentScriptable& car, const UnlockableContentScriptable& body,
              const UnlockableContentScriptable& wheel, const UnlockableContentScriptable& flag);
    // The car's physical record at the player's upgrade level of the selected car.
    void SetupCarUpgrades(const UnlockableContentScriptable& car);

    void UpdateRank(int rank);
    void StartSpeedBoost(float boostPercentage);
    void ClearSpeedBoost();
    void StopCar();               // crossed the finish
    void LevelFailed();           // the race was lost
    void InitMotorAudioSource();  // the race starts
    void SetCarKinematic();       // the podium takes over
    // Moves the whole car (body and wheels) to a pose at `depth`, stopped, with no stuck timer running;
    // call Physics2D::SyncTransforms when the bodies must follow before the next step.
    void PlaceStopped(glm::vec2 at, float angleDegrees, float depth);
    void MotorSound(float volumeMultiplier);
    void InitOpponentFlag(int index);
    // Gives the dust the environment's look.
    void SetEnviroDust(const ParticleDatas& dust);

    // Where the car is (its body), and the body's up direction.
    glm::vec2 position() const;

    // --- Read by the race, the flips, the bridges and the tests ---
    eng::Rigidbody2D* rigidBody = nullptr;
    bool isMoving = false;
    bool backTireGrounded = false;
    bool frontTireGrounded = false;
    bool isGrounded = true;
    double timeStartStay = -1.0;
    double timeStay = -1.0;
    // Set by the car's floating label (IO mode) to receive its rank.
    std::function<void(int)> fakeId;

    Tire* frontTire() const { return m_frontTire; }
    Tire* backTire() const { return m_backTire; }
    CarBody* carBody() const { return m_carBody; }
    Flag* flag() const { return m_flag; }
    CarDust* dust() const { return m_dust; }
    eng::PolygonCollider2D* bodyCollider() const { return m_bodyCollider; }
    const std::vector<Trail*>& currentTrails() const { return m_currentTrails; }
    eng::Object* crown() const { return m_crownAnimator; }
    eng::ParticleSystem* smoke() const { return m_smokePS; }
    eng::AudioSource* audioLow() const { return m_carAudioSourceLow; }
    eng::AudioSource* audioHigh() const { return m_carAudioSourceHigh; }
    eng::AudioSource* audioRoadContact() const { return m_carAudioSourceRoadContact; }
    eng::Transform* trailLeft() const { return m_trailLeftTransform; }
    eng::Transform* trailRight() const { return m_trailRightTransform; }

    float carTorque() const { return m_carTorque; }
    float frontSpeed() const { return m_frontSpeed; }
    float backSpeed() const { return m_backSpeed; }
    float carSpeed() const { return m_carSpeed; }
    float savedSpeed() const { return m_savedSpeed; }
    float savedFrontSpeed() const { return m_savedFrontSpeed; }
    float maxAngularVelocity() const { return m_maxAngularVelocity; }
    float speedBoost() const { return m_speedBoost; }
    bool isOnBridge() const { return m_isOnBridge; }
    float carAngleToGround() const { return m_carAngleToGround; }
    bool IOActive() const { return m_IOActive; }
    bool updating() const { return m_updating; }
    // The race was lost to the no-progress rule (not to lying on the back).
    bool stalled() const { return m_stalled; }
    // Seconds of the race since the car last got kProgressStep beyond its furthest x.
    float noProgressTime() const { return m_noProgressTime; }
    bool wheelsLocked() const { return m_wheelsLocked; }
    eng::LayerMask groundMask() const { return m_groundMask; }
    const UnlockableContentScriptable* carEntry() const { return m_carEntry; }

    // Opponent controllers answer true; they get the see-through look, no flag, no haptics and do
    // not follow the player's equipment.
    virtual bool IsOpponent() const { return false; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

protected:
    // The driver's frame, run only while the race accepts input (wheels unlocked): the player takes
    // this frame's speeds, probes the ground, reads the finger, buzzes and sounds the motor.
    virtual void DriveFrame();
    // One physics step of driving (the player's rules).
    virtual void DriveStep(float dt);

    // --- Shared pieces of driving ---
    // This frame's speeds from the saved ones: 60 % left of x = 0 (no boost), else times the boost.
    void TakeFrameSpeeds();
    // The three downward probes: angle to the ground, grounded, bridge flags.
    void ProbeGround();
    // The finger: smoke, isMoving, the haptic wait.
    void ReadTouch();
    // Steep bridge climbs; true when it pushed (the step then goes on to the stuck check).
    bool BridgeHelp(float dt);
    void SettleBridgeMove();
    // While the stuck timer runs: rolls the car back over when driven. True when it applies.
    bool StuckRecovery(float dt);
    void AirControl(float dt);
    void CoastWheels(float divisor);
    // Forward push on the body and spin on both wheels, each scaled, then the spin cap.
    void PushAndSpin(float pushScale, float spinScale, float dt);
    void ClampWheelSpin(float lo, float hi);
    void UpdateTrails();
    void MotorHaptics();
    void LockWheels(bool locked);
    bool RaceAllowsInput() const;
    bool TireTouches() const;
    // Absolute value of the smaller of the wheels' signed angular velocities, degrees per second.
    float WheelOmega() const;

    // Rig (what a car template holds), built once in Awake and fitted to each car model.
    void BuildRig();
    void FitRig(const CarModelDatas& model);
    void CreateBodyModel(const CarModelDatas& model, const PaintDatas& paint);
    void CreateFlag(const FlagModelDatas& look);
    void OnEquip(const UnlockableContentScriptable& entry);
    void ApplyTrailLook();
    void FollowAttachments();

    eng::Transform* m_bodyParent = nullptr;
    eng::ParticleSystem* m_smokePS = nullptr;
    eng::Object* m_crownAnimator = nullptr;
    eng::AudioSource* m_carAudioSourceLow = nullptr;
    eng::AudioSource* m_carAudioSourceHigh = nullptr;
    eng::AudioSource* m_carAudioSourceRoadContact = nullptr;
    Tire* m_frontTire = nullptr;
    Tire* m_backTire = nullptr;
    CarBody* m_carBody = nullptr;
    Flag* m_flag = nullptr;
    float m_carTorque = -100.f;
    float m_frontSpeed = 0.f, m_backSpeed = 0.f;
    float m_carSpeed = 0.f;
    float m_maxAngularVelocity = 4500.f;
    eng::Transform* m_trailLeftTransform = nullptr;
    eng::Transform* m_trailRightTransform = nullptr;
    std::vector<Trail*> m_currentTrails;
    float m_savedSpeed = 0.f, m_savedBackSpeed = 0.f, m_savedFrontSpeed = 0.f;
    float m_speedBoost = 1.f;
    bool m_motorHapticEnabled = true;
    bool m_isOnBridge = false, m_isFrontOnBridge = false, m_isBackOnBridge = false, m_bridgeMove = false;
    float m_carAngleToGround = 0.f;
    CarDust* m_dust = nullptr;
    bool m_IOActive = false;
    float m_highVolumeVelocity = 0.f, m_lowVolumeVelocity = 0.f, m_highPitchVelocity = 0.f, m_roadVolumeVelocity = 0.f;

    // Rig parts.
    eng::PolygonCollider2D* m_bodyCollider = nullptr;
    eng::PolygonCollider2D* m_stuckZone = nullptr;
    eng::WheelJoint2D* m_frontJoint = nullptr;
    eng::WheelJoint2D* m_backJoint = nullptr;
    float m_wheelRadius = 0.55f;

private:
    bool IsGroundCollider(const eng::Collider& other) const;
    void FailStuck();
    // The no-progress rule, every physics step of the player's car.
    void WatchProgress(float dt);
    // What a finish and a failure share: no drive, no trails, held in place, wheels locked.
    void HaltAtTheEnd();
    eng::Routine HapticWait(float delay);

    ContentOps* m_content = nullptr;
    const UnlockableContentScriptable* m_carEntry = nullptr;
    eng::LayerMask m_groundMask = eng::Physics2D::MaskOf(9);
    bool m_updating = true;
    bool m_wheelsLocked = false;
    bool m_wasHeld = false;
    bool m_stalled = false;
    bool m_progressStarted = false;
    float m_furthestX = 0.f;
    float m_noProgressTime = 0.f;
    eng::RoutineHandle m_hapticWait;
    std::vector<const eng::Collider*> m_groundOverlaps;
    eng::Subscription m_equipSub, m_upgradeSub;
};
