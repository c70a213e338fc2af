#pragma once
// Computer-driven opponents. They share the player's car (body, tires, trails, smoke, motor sounds)
// and differ only in how they decide: short downward probes find the ground, and every physics step
// a speed factor is chosen from the distance to the player and the share of the way to the finish,
// so an opponent waits when it leads and hurries when it trails (pace rules in OpponentRules.h).
//
//   AutomatedCarController            classic races
//   NewAutomatedCarController         classic races with cohortNewAI set: throws backflips when far ahead
//   TournamentAutomatedCarController  tournament races
//
// The level creates one with car_factory::Create<T>, calls Init with random catalog looks, then
// SetAISpecificSettings with the opponent's 0-based index (OpponentSpawner does all of it).
#include <cmath>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/physics/Physics2D.h>

#include "race/car/CarController.h"

class AutomatedCarController : public CarController {
public:
    static constexpr const char* kObjectName = "OpponentCar";
    static constexpr float kMotorVolume = 0.65f;
    // Distances over which an opponent's motor fades out (full volume inside the first).
    static constexpr float kMotorHearingNear = 10.f;
    static constexpr float kMotorHearingFar = 90.f;
    // Stuck detection looks at the ground and at layer 15 (heavy obstacles).
    static constexpr int kStuckLayerA = 9;
    static constexpr int kStuckLayerB = 15;

    // --- Template values (the defaults are those of a new opponent) ---
    // Probe origins in the car's own space; unset (NaN) they sit on the wheel axles at body height.
    glm::vec2 m_frontDetection{NAN, NAN};
    glm::vec2 m_backDetection{NAN, NAN};
    eng::LayerMask m_drivableLayers = 0;  // 0: the configuration's aIGroundLayerMask (or layer 9)
    float m_maxSpeed = 10.f;
    float m_minGroundDistanceToActivate = 2.f;

    // --- State ---
    bool m_isOnBack = false;
    float m_aiSpeed = 1.f;
    int m_aiRank = 1;
    eng::RaycastHit2D frontHit, backHit;

    // Stores the player and the finish, saves the wheel speeds, applies the index's settings.
    virtual void SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank);
    // Re-targets the opponent (a new player car after a respawn); its settings stay.
    virtual void SetPlayerCar(CarController* player, glm::vec2 arrival);
    // One frame of ground sensing: isMoving, on a bridge, tipped over, the exhaust smoke.
    virtual void AutomatedMovement();
    // Fades the three motor loops out (the race ended).
    void StopMotorSound();

    // An opponent that has gained less than kStrandedDistance in kStrandedSeconds, on its roof (where
    // its rules may not roll it back) or behind the player (jammed against a rock, or unable to climb
    // from standstill), is set back on its wheels a little further on once the player cannot see it.
    static constexpr float kStrandedDistance = 1.f;
    static constexpr float kStrandedSeconds = 4.f;
    static constexpr float kStrandedSearch = 40.f;  // how far ahead it looks for gentle ground
    static constexpr float kGentleSlope = 15.f;     // degrees
    // Forgets the progress so far (the car was moved on purpose, e.g. to a checkpoint).
    void ResetStranded();
    // Seconds without progress so far.
    float strandedTime() const { return m_strandedTime; }

    CarController* playerCar() const { return m_playerTransform.get(); }
    glm::vec2 arrival() const { return m_arrival; }
    bool IsOpponent() const override { return true; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

protected:
    void DriveFrame() override;
    void DriveStep(float dt) override;

    // The downward probes of one frame: isMoving, on a bridge, tipped over. `atTheLimitCounts`: a hit
    // exactly at m_minGroundDistanceToActivate is ground. Returns the long probe's hit.
    eng::RaycastHit2D SenseGround(bool atTheLimitCounts);
    float PlayerX() const;
    float ShareOfTrack(float x) const;
    glm::vec2 ProbePoint(glm::vec2 local) const;
    glm::vec2 LocalDown(glm::vec2 local) const;
    float AngleTo(const eng::RaycastHit2D& hit) const;
    void ResolveDetectionPoints();
    void PushBody(float scale, float dt);
    void SpinTires(float scale, float dt);
    void ClampBodySpeed(float lo, float hi);
    // Trails emit while driven and the rear tire touches something other than these tags.
    void TrailsUnless(bool logBridgeToo);
    void SmokeWhileMoving();
    // Outside the race (before the start, after the end) the car is not driven. True when halted.
    bool HaltedOutsideRace();
    bool StuckLayer(const eng::Collider& other) const;
    // Classic and tournament cars note when they lie still on the ground; the newer one does not.
    virtual bool TracksStuck() const { return true; }

    void RecoverIfStranded(float dt);
    bool SeenByTheCamera() const;

    eng::Ref<CarController> m_playerTransform;
    float m_progressMark = NAN;
    float m_strandedTime = 0.f;
    glm::vec2 m_arrival{0.f};
    bool m_smokeOn = false;
    eng::Subscription m_endLevelSub;
};

class NewAutomatedCarController : public AutomatedCarController {
public:
    int m_flipCount = 0;
    float m_flipTimer = 0.f;
    float m_lastFlipTimer = 0.f;
    float m_aiDistance = 0.f;
    // Template value: the top speed worked out from the races won is in small-track units; this
    // turns it into the units of the tracks the opponent races on.
    float m_maxSpeedScale = 1.f;
    // Template value: a further factor on the top speed in a new player's first race, which should
    // be won by anyone who holds the touch.
    float m_firstRaceScale = 1.f;

    void SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank) override;
    void SetPlayerCar(CarController* player, glm::vec2 arrival) override;
    void AutomatedMovement() override;
    void Start() override;

    bool CanFall() const { return m_lastFlipTimer <= 0.f && m_flipCount > 0; }
    void Fall();

protected:
    void DriveStep(float dt) override;
    bool TracksStuck() const override { return false; }
};

class TournamentAutomatedCarController : public AutomatedCarController {
public:
    void SetAISpecificSettings(CarController* player, glm::vec2 arrival, int aiRank) override;
    void SetPlayerCar(CarController* player, glm::vec2 arrival) override;
    void AutomatedMovement() override;

protected:
    void DriveStep(float dt) override;
};
