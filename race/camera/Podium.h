#pragma once
// The three-step podium after a tournament win: the trophy spins down from above while the leading
// cars drop onto their steps, third place first and the winner last.
//
// Timeline of RankCars (seconds): 0 trophy starts down (2.5 s, then a 0.5 s bounce and the
// celebration particles); 0.5 third place drops (lands 1 s later, punch, 0.7 s settle); 0.75 second
// place; 1.0 the winner. With fewer than three cars the empty steps stay empty.
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Object.h>
#include <engine/math/KeyedCurve.h>

class CarController;
namespace eng {
class ParticleSystem;
class VirtualCamera;
}  // namespace eng

class Podium : public eng::Component {
public:
    static constexpr int kSlotCount = 3;
    static constexpr int kPodiumCameraPriority = 15;
    static constexpr float kTrophyRise = 15.f;
    static constexpr float kDropHeight = 15.f;
    static constexpr float kDropTowardCamera = 7.5f;
    static constexpr float kRestHeight = 0.5f;

    eng::Ref<eng::VirtualCamera> podiumVirtualCamera;
    eng::Transform* truckTransforms[kSlotCount] = {nullptr, nullptr, nullptr};  // 0: top step
    eng::ParticleSystem* effectParticleSystem = nullptr;
    eng::Object* trophy = nullptr;
    eng::KeyedCurve m_bounceAnimationCurve;

    // A podium (steps, slots, trophy, particles, its own camera at priority 0) at a world position.
    static Podium* Create(eng::Transform* parent, glm::vec3 position);

    // The cars for the podium from the level's ranking (rearmost first): the last three, leader
    // first. Fewer cars give a shorter list; missing cars are skipped.
    static std::vector<CarController*> PodiumCars(const std::vector<CarController*>& ranking);

    // Drops the cars (leader first) onto the steps, with the trophy. Extra cars are ignored.
    void RankCars(const std::vector<CarController*>& cars);

    // The tournament win: the podium camera goes live, 1.5 s later the ranking's leaders drop onto
    // the podium, 4 s after that `showWinPanel` runs.
    void PlayTournamentWin(const std::vector<CarController*>& ranking, std::function<void()> showWinPanel);

    // Where a car in `slot` comes to rest.
    glm::vec3 RestPosition(int slot) const;
    glm::vec3 trophyHome() const { return m_trophyHome; }
    int landedCount() const { return m_landed; }

    void Awake() override;
    void OnEnable() override;

private:
    void ShowTrophy();
    void PlaceCar(CarController* car, int slot);
    eng::Routine RankRoutine(std::vector<eng::Ref<CarController>> cars);
    eng::Routine WinRoutine(std::vector<eng::Ref<CarController>> ranking, std::function<void()> showWinPanel);

    glm::vec3 m_trophyHome{0.f};
    bool m_homeKnown = false;
    int m_landed = 0;
    eng::RoutineHandle m_rank, m_win;
};
