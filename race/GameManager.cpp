/*
 * Runs the main scene's race as a small state machine. A load request destroys the present level,
 * waits a frame in a routine and creates the next one; starting, winning and failing then move
 * gameState and raise the static events other code can listen to. A win changes the saved record
 * before it is written and announced. A restart takes the same loading path, with Update starting
 * the race once the level has its cars. m_loading keeps loads from overlapping, and canInput
 * together with gameState decides whether touches reach the car.
 */
#include "race/GameManager.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/Routine.h>
#include <engine/Str.h>
#include <engine/input/Input.h>
#include <engine/render/Camera.h>
#include <engine/render/ParticleSystem.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Singleton.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "core/sound/Vibration.h"
#include "race/Level.h"
#include "race/RaceRun.h"
#include "race/car/CarController.h"
#include "services/MDAnalytics.h"
#include "track/terrain/TrackLevel.h"

namespace {
// Attribution milestones: the won race count and the event's token on the attribution account.
struct Milestone {
    int count;
    const char* token;
};
constexpr Milestone kMilestones[] = {{11, "l11wn3"}, {22, "l22wn7"}, {35, "l35wn2"}};
}  // namespace

// With 30 levels and 5 onboarding ones, progression 12 gives 12. Progression 30 starts the replay
// loop over indices 5 to 29: a replay count of 27 gives 27 % 25 = 2 and so index 7, and a count of
// -3 gives 22 and so index 27.
int GameManager::ChooseNextLevelIndex(int levelProgression, int levelCount, int onBoardingLevelToSkipCount,
                                      int postGameLevelDoneCount, int cohortRandomLevels) {
    if (levelProgression >= 0 && levelProgression < levelCount) return levelProgression;
    if (cohortRandomLevels > 0 || levelCount <= 0) return kGeneratedLevelIndex;
    // A skip count outside the list falls back to 0. Since start stays below levelCount, span is
    // at least 1 and the modulo cannot divide by zero.
    const int start = onBoardingLevelToSkipCount >= 0 && onBoardingLevelToSkipCount < levelCount ? onBoardingLevelToSkipCount : 0;
    const int span = levelCount - start;
    // A damaged (negative) replay count still lands inside the loop.
    const int step = ((postGameLevelDoneCount % span) + span) % span;
    return start + step;
}

void GameManager::SetData(GameDatas* datas, GameConfig* config, const GameAssets* assets) {
    m_datas = datas;
    m_config = config;
    m_assets = assets;
}

GameDatas& GameManager::datas() const { return m_datas ? *m_datas : ApplicationManager::datas(); }
const GameConfig& GameManager::config() const { return m_config ? *m_config : TrackConfig(); }
const GameAssets* GameManager::assets() const {
    if (m_assets) return m_assets;
    return ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
}
int GameManager::levelCount() const {
    const GameAssets* a = assets();
    return a ? static_cast<int>(a->levels(config()).size()) : 0;
}

// Reads the done counts as they stand, so a race keeps one identifier from start to end as long as
// its result is reported before the counts are raised.
std::string GameManager::LevelIdentifier() const {
    const SavedDatas& s = datas().savedDatas();
    return s_isInTournament ? std::to_string(s.tournamentDoneCount) : std::to_string(s.totalLevelDoneCount);
}

void GameManager::Awake() {
    // The car and the track ask the race through these hooks.
    eng::Ref<GameManager> self(this);
    // The hook is static and holds a Ref, so a call made after the manager is gone finds null and
    // refuses the input instead of touching a dead object.
    CarController::raceAllowsInput = [self] {
        GameManager* gm = self.get();
        return gm && gm->canInput && gm->gameState == GameState::InGame;
    };
    CarController::isTournamentRace = [] { return GameManager::isInTournament(); };
    ITrackLevel::isInTournament = [] { return GameManager::isInTournament(); };
    race_run::OnGameManagerStart(*this);
}

void GameManager::Start() {
    gameState = GameState::InMenu;
}

void GameManager::OnDestroy() {
    RemoveCurrentLevel();
    CarController::raceAllowsInput = nullptr;
    CarController::isTournamentRace = nullptr;
    ITrackLevel::isInTournament = nullptr;
    s_isInTournament = false;
}

void GameManager::Update() {
    if (m_startWhenBuilt) {
        // A restarted race starts once its level is built again; the car then waits for a touch.
        Level* level = currentLevel.get();
        // m_startWhenBuilt stays set until a later frame passes this test, and the early return
        // keeps touches made during the load from being taken as the start touch.
        if (m_loading || !level || !level->carsSpawned()) return;
        m_startWhenBuilt = false;
        StartLevel();
        // StartLevel() has just allowed input, so it is withdrawn after that call and not before.
        canInput = false;
        m_restartWaitingForInput = true;
        return;
    }
    if (!m_restartWaitingForInput) return;
    // The touch must begin now, so a finger still held down from before does not start the car.
    if (eng::Input::touchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began) {
        m_restartWaitingForInput = false;
        canInput = true;
    }
}

void GameManager::LoadNextLevel() {
    const SavedDatas& s = datas().savedDatas();
    const int index = ChooseNextLevelIndex(s.levelProgression, levelCount(), config().game.onBoardingLevelToSkipCount,
                                           s.postGameLevelDoneCount, config().game.cohortRandomLevels);
    // A restart still pending would otherwise start this level behind the menu.
    m_startWhenBuilt = false;
    LoadLevel(index);
    gameState = GameState::InMenu;
}

void GameManager::DestroyConfetti() {
    if (auto* ps = m_endGamePS.get()) eng::Object::Destroy(ps);
    m_endGamePS = nullptr;
}

void GameManager::RemoveCurrentLevel() {
    if (Level* l = currentLevel.get()) eng::Object::Destroy(&l->object());
    currentLevel = nullptr;
}

void GameManager::LoadLevel(int levelIndex) {
    if (m_loading) return;
    m_loading = true;
    DestroyConfetti();
    m_loadRoutine = StartRoutine(LoadIndexRoutine(levelIndex));
}

void GameManager::LoadLevel(const LevelTemplate& levelTemplate, int index) {
    // The same guard as the index load: two overlapping loads would each create a level, and the one
    // replaced in currentLevel would stay alive and subscribed to the track's events.
    if (m_loading) {
        eng::LogWarning("GameManager: a level is already loading; ", levelTemplate.file, " ignored");
        return;
    }
    m_loading = true;
    DestroyConfetti();
    m_loadRoutine = StartRoutine(LoadTemplateRoutine(levelTemplate, index));
}

eng::Routine GameManager::LoadIndexRoutine(int index) {
    RemoveCurrentLevel();
    // Leaves a frame between the old level's destruction and the new one's creation, as both use
    // the shared light, the track events and ITrackLevel::current.
    co_await eng::NextFrame();
    m_loading = false;
    const GameAssets* a = assets();
    const int n = levelCount();
    LevelTemplate t;
    bool generate = false;
    // With no assets levelCount() is 0, so any index lands here, and the other branch can use the
    // assets pointer unchecked.
    if (index < 0 || index >= n) {
        t.file = a ? a->randomLevel : std::string("levels/random.json");
        m_currentLevelIndex = kGeneratedLevelIndex;
        generate = true;
    } else {
        t.file = a->levels(config())[static_cast<std::size_t>(index)];
        m_currentLevelIndex = index;
    }
    s_isInTournament = t.type == Level::LevelType::Tournament;
    CreateLevel(t, generate);
}

// The template is taken by value because the routine resumes a frame later, when the caller's
// object, a temporary in RestartLevel(), is gone.
eng::Routine GameManager::LoadTemplateRoutine(LevelTemplate levelTemplate, int index) {
    RemoveCurrentLevel();
    co_await eng::NextFrame();
    m_loading = false;
    m_currentLevelIndex = index;
    s_isInTournament = levelTemplate.type == Level::LevelType::Tournament;
    CreateLevel(levelTemplate, false);
}

void GameManager::CreateLevel(const LevelTemplate& t, bool generate) {
    eng::Object* o = eng::Object::Create("Level");
    Level* level = o->AddComponent<Level>();
    level->SetGameManager(this);
    if (m_datas) level->SetContent(m_datas->content());
    // Setup() loads the data that GenerateRandom() needs, so it comes first. GenerateRandom()
    // builds the track early, and the level's own Start() then finds it already built.
    level->Setup(t.file, t.type);
    if (generate) level->GenerateRandom(false);
    currentLevel = level;
    eng::LogInfo("Level built: ", t.file, " (index ", m_currentLevelIndex, ")");
}

void GameManager::StartLevel() {
    eng::LogInfo("Race started: ", LevelIdentifier());
    canInput = true;
    gameState = GameState::InGame;
    OnLevelStart.Raise();
    Level* level = currentLevel.get();
    if (level) {
        if (CarController* car = level->vehicle.get()) {
            car->isMoving = true;
            car->InitMotorAudioSource();
        }
        level->OnLevelStart();
    }
    if (ApplicationManager::isInitialized()) Singleton<SoundManager>::Instance()->PlaySfx("Motor Start");
    MDAnalytics::NewProgressionEvent(LevelStatus::Start, LevelIdentifier(), "", -1);
}

void GameManager::LevelWon() {
    m_restartWaitingForInput = false;
    // Both ways of ending a race leave InGame, so the first one counts and a later one records no
    // second result.
    if (gameState != GameState::InGame) return;
    gameState = GameState::EndGame;
    GameDatas& d = datas();
    const int done = d.totalLevelDoneCount();
    // Sent before the counts below change, so the identifier matches the one sent at the start.
    MDAnalytics::NewProgressionEvent(LevelStatus::Complete, LevelIdentifier(), "", -1);
    const int next = done + 1;
    if (next == 1 || next == 10 || next == 20 || next == 30)
        MDAnalytics::NewProgressionEvent(LevelStatus::Complete, std::to_string(next), "", -1);

    if (s_isInTournament) {
        d.SetTournamentCooldownRemainingTime(ApplicationManager::utcTime() + config().game.tournamentCooldown);
        d.SetPlayerRank(d.playerRank() + 3);
        const std::int32_t nation = d.lastRndOpponentNationIndex();
        const auto& beaten = d.nationsDefeated();
        // A nation beaten before is not listed twice, and -1 marks that this win added none.
        if (std::find(beaten.begin(), beaten.end(), nation) != beaten.end()) {
            d.SetRecentNationDefeated(-1);
        } else {
            d.MutableNationsDefeated().push_back(nation);
            d.SetRecentNationDefeated(nation);
        }
        d.SetTournamentDoneCount(d.tournamentDoneCount() + 1);
    } else {
        d.SetPlayerRank(d.playerRank() + 1);
        d.SetLevelGiftProgression(d.levelGiftProgression() + 1);
        // Winning the level at the campaign's front moves the campaign on and restarts the replay
        // count. Another index, such as 7 while progression is 30, counts as a replay and shifts
        // the next choice by one.
        if (d.levelProgression() == m_currentLevelIndex) {
            d.SetLevelProgression(d.levelProgression() + 1);
            d.SetPostGameLevelDoneCount(0);
        } else {
            d.SetPostGameLevelDoneCount(d.postGameLevelDoneCount() + 1);
        }
        d.SetTotalLevelDoneCount(done + 1);
        const int total = d.totalLevelDoneCount();
        for (const Milestone& m : kMilestones) {
            if (total != m.count) continue;
            eng::LogInfo("level ", m.count, " is won, event sent wen current level is : ", total);
            if (trackAttributionEvent) trackAttributionEvent(m.token);
        }
        eng::LogInfo("level is won, adjust event must be sent", total);
    }

    // Saved before the event is raised, so changes that listeners make to the record are not part
    // of this save.
    SaveResult();
    OnLevelEnd.Raise(true);
    canInput = false;
    Vibration::Haptic(HapticTypes::Success);
    if (config().game.cohortNewWinPanel == 0) SpawnConfetti();
}

void GameManager::SpawnConfetti() {
    eng::Camera* cam = cameraBrain.get();
    if (!cam) return;
    DestroyConfetti();
    // A burst of paper in front of the camera, falling slowly across the view.
    eng::Object* o = eng::Object::Create("EndGameConfetti", &cam->transform());
    o->transform().SetLocalPosition({0.f, 5.f, 12.f});
    o->transform().SetLocalEulerAngles({-90.f, 0.f, 0.f});
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->looping = false;
    ps->duration = 4.f;
    ps->rateOverTime = 0.f;
    ps->bursts = {{0.f, 90, 2, 0.35f}};
    ps->startLifetime = {2.5f, 3.5f};
    ps->startSpeed = {4.f, 9.f};
    ps->startSize = {0.12f, 0.25f};
    ps->angularVelocity = {-360.f, 360.f};
    ps->startColor = {eng::ColorFromHex("#FF4D6D"), eng::ColorFromHex("#FFD23F")};
    ps->gravityModifier = 0.15f;
    ps->drag = 0.8f;
    ps->shape = eng::EmitShape::Cone;
    ps->shapeAngle = 55.f;
    // In world space the paper keeps falling where it is when the camera moves on.
    ps->simulationSpace = eng::SimulationSpace::World;
    ps->Play();
    m_endGamePS = o;
}

// The car is told before the state test, so it hears of the failure even when no race is running;
// a result is recorded just for a running one.
void GameManager::LevelFailed() {
    if (Level* level = currentLevel.get())
        if (CarController* car = level->vehicle.get()) car->LevelFailed();
    if (gameState != GameState::InGame) return;
    canInput = false;
    m_restartWaitingForInput = false;
    gameState = GameState::EndGame;
    MDAnalytics::NewProgressionEvent(LevelStatus::Fail, LevelIdentifier(), "", -1);
    Vibration::Haptic(HapticTypes::Failure);
    SaveResult();
    OnLevelEnd.Raise(false);
}

// Both restart flags are cleared, or Update would start the race or give input back after it was
// stopped.
void GameManager::StopOnGoingLevel() {
    m_restartWaitingForInput = false;
    m_startWhenBuilt = false;
    canInput = false;
    if (gameState == GameState::InGame) {
        gameState = GameState::InMenu;
        Vibration::Haptic(HapticTypes::LightImpact);
    }
}

void GameManager::BackToHome() {
    const GameDatas& d = datas();
    LoadLevel(d.levelProgression() < levelCount() ? d.levelProgression() : d.totalLevelDoneCount());
}

void GameManager::RestartLevel() {
    canInput = false;
    m_restartWaitingForInput = true;
    if (s_isInTournament) {
        const GameAssets* a = assets();
        const int nation = datas().lastRndOpponentNationIndex();
        if (a && nation >= 0 && nation < static_cast<int>(a->listNationInfos.size())) {
            LoadLevel(LevelTemplate{a->listNationInfos[static_cast<std::size_t>(nation)].level, Level::LevelType::Tournament},
                      kTournamentLevelIndex);
        } else {
            eng::LogError("GameManager: no tournament nation ", nation, " to restart; the next level is built");
            LoadLevel(m_currentLevelIndex);
        }
    } else {
        LoadLevel(m_currentLevelIndex);
    }
    // The race counts as running while the level is rebuilt, but canInput stays false until Update
    // has seen the cars spawned and then a touch.
    gameState = GameState::InGame;
    m_startWhenBuilt = true;
}

void GameManager::WaitForInput() { m_restartWaitingForInput = true; }

void GameManager::SaveResult() {
    // A race's result is written as it ends: a game killed on the result screen does not replay it.
    GameDatas& d = datas();
    if (!d.dirty()) return;
    if (!d.SaveDatas()) ApplicationManager::SaveGameDatas();
}
