#pragma once
// The component created first and kept for the whole run: holds the configuration, the catalog and
// the saved data, runs the start-up sequence, tracks launch and session times in UTC seconds, owns the
// currency operations and batches saves behind a one-second countdown.
#include <cstdint>
#include <functional>
#include <string>

#include <engine/Component.h>
#include <engine/Event.h>

#include "core/Culture.h"

class GameConfig;
class GameAssets;
class GameDatas;
class ASceneManager;

class ApplicationManager : public eng::Component {
public:
    // The three shared objects; they outlive every scene. Set before the start scene builds.
    struct SharedData {
        GameConfig* config = nullptr;
        GameAssets* assets = nullptr;
        GameDatas* datas = nullptr;
    };
    ApplicationManager(SharedData shared) : m_gameConfig(shared.config), m_gameAssets(shared.assets), m_gameDatas(shared.datas) {}

    static ApplicationManager* singleton;
    static bool isInitialized() { return singleton != nullptr; }
    static GameDatas& datas();
    static GameConfig& config();
    static GameAssets& assets();

    static ASceneManager* currentSceneManager;
    static void SetCurrentSceneManager(ASceneManager* m) { currentSceneManager = m; }
    static Culture currentCulture;

    static std::uint32_t utcTime();
    // UTC date-time parts of a stored time (the epoch plus t seconds).
    struct DateTime { int year, month, day, hour, minute, second, dayOfYear; };
    static DateTime ConvertTimeStampToDateTime(std::uint32_t t);

    static bool utcInitialized;
    static std::uint32_t utcLaunchTime;
    static bool newDay;
    static std::int64_t timeSinceLastAppQuit;  // seconds
    static std::int64_t timeSinceFirstLaunch;  // seconds

    static void AddSoftCurrency(std::uint64_t v);
    static void RemoveSoftCurrency(std::uint64_t v);
    static void AddHardCurrency(std::uint64_t v);
    static void RemoveHardCurrency(std::uint64_t v);
    // Asks for a save one unscaled second from now; a further request restarts the countdown.
    static void SaveGameDatas();
    static bool canWatchRewardedVideo();
    static void Quit();

    static eng::Event<bool> onRewardedVideoAvailabilityChange;
    static eng::Event<std::uint64_t, std::uint64_t> onCoinsChange;
    static eng::Event<std::uint64_t, std::uint64_t> onHardChange;
    // Progress cannot be saved (full disk, read-only folder, ...): raised once when writes start
    // failing, with the reason; raised again only after a write has worked in between.
    static eng::Event<const std::string&> onSaveFailed;

    bool lastRewardedVideoAvailable = false;
    // Applies the saved vibration switch to the haptics wrapper on the first start-up frame.
    static inline std::function<void(bool)> onVibrationSetting;
    float timeBeforeSave() const { return m_timeBeforeSave; }

    // Clears the process-wide state (tests start each case from a fresh launch).
    static void ResetStatics();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    eng::Routine LoadRoutine();
    eng::Routine RewardedVideoPoll();
    void CheckCulture();
    void CheckAppLaunchTimes();
    void CheckAppFocusTimes();
    void SaveOnLeave();
    // SaveDatas, then tells onSaveFailed when a failing streak begins.
    void WriteDatas();
    void NoteSaveResult(bool ok);

    GameConfig* m_gameConfig;
    GameAssets* m_gameAssets;
    GameDatas* m_gameDatas;
    float m_timeBeforeSave = 0.f;
    bool m_isSingleton = false;
    bool m_saveFailing = false;
};
