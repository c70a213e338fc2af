#pragma once
// Air tricks on the player's car. While the car is in the air two side trails grow and the turn of
// the body is added up; every time the sum passes 320 degrees in either direction a flip is counted
// (the sum starts again) and a floating feedback shows above the car. Landing after at least one
// flip gives a speed boost: the car's drive is multiplied by 1 + m_speedBoostFactor for
// m_bonusDuration seconds while a boost trail fades. The configuration's cohortPlayerFlip 0 switches
// the module off for the race.
#include <functional>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/math/KeyedCurve.h>

namespace eng {
class ParticleSystem;
class TextRenderer;
class TrailRenderer;
class Transform;
}  // namespace eng
class CarController;

class FlipModule : public eng::Component {
public:
    explicit FlipModule(CarController* car = nullptr) : m_linkedCar(car) {}

    CarController* m_linkedCar = nullptr;
    eng::TrailRenderer* m_leftTrailRenderer = nullptr;
    eng::TrailRenderer* m_rightTrailRenderer = nullptr;
    eng::TrailRenderer* m_speedBoostTrailRenderer = nullptr;
    float m_trailDuration = 0.5f;
    float m_startDelay = 0.25f;
    float m_stopDelay = 0.5f;
    float m_bonusDuration = 1.5f;
    float m_speedBoostFactor = 0.5f;

    // Shows a counted flip (the effects manager sets it); unset, a FlipFeedback is created above the
    // car. The count is the flip's number within the jump (1, 2, ...).
    inline static std::function<void(CarController& car, int flipInJump)> createFlipFeedback;
    // Raised with the flip's number within the jump whenever a flip is counted.
    eng::Event<int> onFlipCounted;
    // Raised when a landing starts a boost.
    eng::Event<> onBoostStarted;

    bool isFlipping() const { return m_isFlipping; }
    bool hasFlipped() const { return m_hasFlipped; }
    float actualLoopAngle() const { return m_actualLoopAngle; }
    float startAngle() const { return m_startAngle; }
    int boostsRunning() const { return m_boostsRunning; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void BuildTrails();
    void PlaceTrails();  // at the body's tail, from its model
    eng::Routine StartFlip();
    eng::Routine StopFlip();
    eng::Routine Boost();
    void CountFlip();

    bool m_isFlipping = false;
    bool m_hasFlipped = false;
    float m_actualLoopAngle = 0.f;
    float m_startAngle = 0.f;
    int m_flipsInJump = 0;
    int m_boostsRunning = 0;
    eng::RoutineHandle m_startRoutine;
    eng::RoutineHandle m_stopRoutine;
};

// The floating text and particle burst of one counted flip: rises along m_yCurve, fades along
// m_alphaCurve, stays upright whatever the car does, and removes itself after m_endTimer seconds.
class FlipFeedback : public eng::Component {
public:
    eng::Transform* m_container = nullptr;
    eng::TextRenderer* m_tmp = nullptr;
    eng::ParticleSystem* m_ps = nullptr;
    eng::KeyedCurve m_yCurve;
    eng::KeyedCurve m_alphaCurve;
    float m_yfinalPos = 2.f;
    float m_duration = 2.f;
    float m_endTimer = 3.f;
    float m_t = 0.f;

    // A feedback at the car's position, as a child of the car.
    static FlipFeedback* Spawn(CarController& car, int flipInJump);
    void Update() override;
};
