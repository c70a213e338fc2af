#pragma once
// The race controller of the main scene (reached through Singleton<GameManager>): owns the current
// level, chooses which one is built next, moves the game between menu, race and end of race, turns
// the end of a race into changes of the saved record and the analytics progression events, and tells
// the rest of the game that a race started or ended.
//
// Level index convention: 0..N-1 an index in the current level list, -2 a generated level, -1 a
// tournament level.
#include <functional>
#include <string>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>

class GameAssets;
class GameConfig;
class GameDatas;
class Level;
struct LevelTemplate;
namespace eng {
class Camera;
}

enum class GameState { InMenu = 0, InGame = 1, EndGame = 2 };

class GameManager : public eng::Component {
public:
    static constexpr int kGeneratedLevelIndex = -2;
    static constexpr int kTournamentLevelIndex = -1;

    GameState gameState = GameState::InMenu;
    // The player's touches drive the car only while this is true.
    bool canInput = false;
    eng::Ref<Level> currentLevel;
    // Carries the environment background (first child of its transform). Optional.
    eng::Ref<eng::Camera> cameraBrain;

    static inline eng::Event<> OnLevelStart;
    static inline eng::Event<bool> OnLevelEnd;  // true: won
    static bool isInTournament() { return s_isInTournament; }
    // Tracks an attribution milestone by its event token (the attribution module wires it).
    static inline std::function<void(const std::string& token)> trackAttributionEvent;

    // The next campaign, replay or generated level, built behind the menu.
    void LoadNextLevel();
    // The level at an index of the current list; an index outside it builds a generated level.
    void LoadLevel(int levelIndex);
    // A given template (tournament races, index -1).
    void LoadLevel(const LevelTemplate& levelTemplate, int index);
    void RemoveCurrentLevel();
    void StartLevel();
    void LevelWon();
    void LevelFailed();
    void StopOnGoingLevel();
    void BackToHome();
    void RestartLevel();
    void WaitForInput();

    int currentLevelIndex() const { return m_currentLevelIndex; }
    bool loading() const { return m_loading; }
    bool restartWaitingForInput() const { return m_restartWaitingForInput; }
    eng::Object* endGameConfetti() const { return m_endGamePS.get(); }

    // The index LoadNextLevel builds: the campaign in order, then the replay loop from the first level
    // after the onboarding ones, or a generated level when the cohort asks for random levels.
    static int ChooseNextLevelIndex(int levelProgression, int levelCount, int onBoardingLevelToSkipCount,
                                    int postGameLevelDoneCount, int cohortRandomLevels);
    // The level identifier sent to analytics.
    std::string LevelIdentifier() const;

    // Tests run the manager on their own records; unset: the running application's.
    void SetData(GameDatas* datas, GameConfig* config, const GameAssets* assets);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    GameDatas& datas() const;
    const GameConfig& config() const;
    const GameAssets* assets() const;
    int levelCount() const;
    eng::Routine LoadIndexRoutine(int index);
    eng::Routine LoadTemplateRoutine(LevelTemplate levelTemplate, int index);
    void CreateLevel(const LevelTemplate& levelTemplate, bool generate);
    void SaveResult();
    void DestroyConfetti();
    void SpawnConfetti();

    int m_currentLevelIndex = 0;
    bool m_loading = false;
    bool m_restartWaitingForInput = false;
    bool m_startWhenBuilt = false;
    eng::Ref<eng::Object> m_endGamePS;
    eng::RoutineHandle m_loadRoutine;
    GameDatas* m_datas = nullptr;
    GameConfig* m_config = nullptr;
    const GameAssets* m_assets = nullptr;
    static inline bool s_isInTournament = false;
};
