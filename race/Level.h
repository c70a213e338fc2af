#pragma once
// One race: created from a level template by the game manager and destroyed when the next one is
// built. It builds the track, chooses the environment on start, spawns the player's car when the
// terrain is ready, reports progress every frame, keeps the ranking of the cars, remembers the last
// checkpoint, counts the coins collected and turns the finish into a win or a failure.
//
// IO mode (the race shown against other players) is on when cohortFakeMulti is not 0 or the level
// is a tournament level: the opponents, every car's name tag, the ranks and the wider start zone.
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>

#include "core/catalog/Enviro.h"
#include "track/terrain/TrackBuilder.h"
#include "track/terrain/TrackLevel.h"

class CarController;
class Checkpoint;
class CameraResizer;
class EndOfRaceCamera;
class Podium;
class ContentOps;
class GameManager;
namespace eng {
class CanvasGroup;
class VirtualCamera;
}

class Level : public eng::Component, public ITrackLevel {
public:
    enum class LevelType { Classic = 0, Tournament = 1 };

    // --- Class-wide events ---
    // (player progress, leading opponent progress or -1), every frame of the race.
    static inline eng::Event<float, float> OnUpdateCarPos;
    static inline eng::Event<> OnEndLevel;
    static inline eng::Event<int> OnCurrencyUpdate;
    static inline eng::Event<> onRetry;
    // OnEnviroTypeUpdate is the track's LevelEnviroTypeUpdate(): the terrain and the pieces listen to it.

    eng::Ref<CarController> vehicle;
    std::vector<CarController*> cars;  // kept sorted by ranking in IO mode
    eng::Ref<Podium> podium;           // tournament levels only
    std::vector<eng::Ref<Checkpoint>> checkpoints;
    int currencyCount = 0;
    bool checkpointSet = false;

    // Loads the template's level file (catalog path); false when it cannot be read (logged).
    bool Setup(const std::string& levelFile, LevelType type);
    // Builds a random terrain from the template's ground settings; the arrival goes to the
    // generator's final position.
    void GenerateRandom(bool inEditor);

    void OnLevelStart();
    void OnLevelWon() override;
    void OnLevelFailed(float finishX) override;
    void OnLevelFailed() { OnLevelFailed(0.f); }
    void SpawnVehicleAtCheckpoint();
    void AddLevelCurrency(int amount) override;
    std::vector<eng::Ref<Checkpoint>>& checkpointList() override { return checkpoints; }

    EnviroType GetEnviroType() const { return m_enviroType; }
    LevelType levelType() const { return m_levelType; }
    bool IOActive() const { return m_IOActive; }
    bool carsSpawned() const { return static_cast<bool>(vehicle); }
    const BuiltTrack& track() const { return m_track; }
    eng::VirtualCamera* gameCamera() const { return m_gameCamera.get(); }
    EndOfRaceCamera* endCamera() const { return m_endCamera.get(); }
    float baseXPos() const { return m_baseXPos; }
    float finishX() const;
    eng::Object* labelCanvas() const { return m_fakeIdContainer.get(); }
    const std::vector<CarController*>& automatedCars() const { return m_automatedCars; }
    // The race was lost because an opponent reached the finish first.
    bool lostToOpponent() const { return m_lostAtFinish; }

    // The game manager in charge (null: only the level's own rules apply); the catalog operations the
    // car is built from (null: the running application's).
    void SetGameManager(GameManager* gm) { m_gameManager = gm; }
    void SetContent(ContentOps* content) { m_content = content; }

    // --- Rules, kept apart so they can be checked on their own ---
    // The environment changes every four won races and cycles through the seven.
    static EnviroType ChooseEnviro(int totalLevelDoneCount);
    // Share of the way from the start x to the finish x, clamped to [0, 1].
    static float Progress(float x, float baseX, float finishX);
    // The turn of the scene light after a tournament win.
    static glm::quat WinLightTurn();
    bool lightTurned() const { return m_lightTurned; }
    // How the race camera keeps its framing on every screen shape.
    static void ConfigureRaceCameraResizer(CameraResizer& resizer);
    // Stable re-sort by x, rearmost first (equal x keep their order). Returns false, leaving `cars`
    // alone, when the order did not change.
    template <class C, class XOf>
    static bool Rerank(std::vector<C>& cars, XOf xOf) {
        std::vector<C> sorted;
        sorted.reserve(cars.size());
        for (const C& c : cars) {
            auto at = sorted.begin();
            while (at != sorted.end() && !(xOf(*at) > xOf(c))) ++at;
            sorted.insert(at, c);
        }
        if (sorted == cars) return false;
        cars = std::move(sorted);
        return true;
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnEnviroReady();
    void OnCheckpoint(Checkpoint* checkpoint);
    void ShowCheckpointCaption();
    void CreateLabelCanvas();
    // Removes the player's car (if any) and spawns it on the ground below `at`.
    CarController* SpawnVehicle(glm::vec2 at);
    void ApplyRanks();
    void ChooseEnviroAndAnnounce();
    void BuildBackground();
    void CreateRaceCamera();
    void FitCarEffects(CarController& car);
    void TurnTheLight();
    bool InGame() const;
    bool BuildTrackNow(bool generated);

    LevelType m_levelType = LevelType::Classic;
    bool m_carsFitted = false;
    bool m_lightTurned = false;
    glm::vec3 m_lightBase{0.f};  // the scene light's direction before the win turned it  // the cars of this level have their dust and crash sound
    EnviroType m_enviroType = EnviroType::Green;
    LevelDatas m_datas;
    bool m_hasDatas = false;
    BuiltTrack m_track;
    glm::vec2 m_vehicleSpawner{0.f};
    eng::Ref<eng::VirtualCamera> m_gameCamera;
    eng::Ref<EndOfRaceCamera> m_endCamera;
    eng::Ref<eng::Object> m_cameraTarget;
    eng::Ref<eng::Object> m_fakeIdContainer;
    eng::Ref<eng::CanvasGroup> m_fakeIdCanvasGroup;
    GameManager* m_gameManager = nullptr;
    ContentOps* m_content = nullptr;
    float m_baseXPos = 0.f;
    bool m_IOActive = false;
    int m_cameraPrioritySave = 1;
    eng::Ref<Checkpoint> m_checkpoint;
    std::vector<CarController*> m_automatedCars;  // children of the level: gone with it
    bool m_started = false;
    bool m_lostAtFinish = false;
    eng::ListenerId m_enviroReadyListener = 0, m_checkpointListener = 0, m_captionListener = 0, m_stuckListener = 0;
};

// What the game manager builds a level from: a level file and its kind.
struct LevelTemplate {
    std::string file;  // catalog path ("levels/short/level_01.json")
    Level::LevelType type = Level::LevelType::Classic;
};
