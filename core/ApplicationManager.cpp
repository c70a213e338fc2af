/*
 * Keeps the one application-wide manager that owns the flow of the player's record: loading it at
 * start, counting the launch, changing balances and writing it back. Start loads the record first,
 * then a routine spread over two frames applies settings and finishes with the launch check, which
 * sets utcInitialized; pause, resume and quit behave differently before and after that point.
 * Balance changes go to the record at once but reach the disk through a one-second countdown in
 * Update, while leaving or destroying the manager writes without waiting. Each write ends in
 * NoteSaveResult, which tells listeners about failures.
 */
#include "core/ApplicationManager.h"
#include "core/ASceneManager.h"

#include <ctime>
#include <limits>

#include <engine/Engine.h>
#include <engine/Log.h>
#include <engine/Platform.h>
#include <engine/Time.h>

#include "core/GameDatas.h"
#include "core/RatingPrompt.h"
#include "core/config/GameConfig.h"
#include "services/MDMediation.h"

ApplicationManager* ApplicationManager::singleton = nullptr;
ASceneManager* ApplicationManager::currentSceneManager = nullptr;
Culture ApplicationManager::currentCulture;
bool ApplicationManager::utcInitialized = false;
std::uint32_t ApplicationManager::utcLaunchTime = 0;
bool ApplicationManager::newDay = false;
std::int64_t ApplicationManager::timeSinceLastAppQuit = 0;
std::int64_t ApplicationManager::timeSinceFirstLaunch = 0;
eng::Event<bool> ApplicationManager::onRewardedVideoAvailabilityChange;
// Both currency events carry the old balance, then the new one.
eng::Event<std::uint64_t, std::uint64_t> ApplicationManager::onCoinsChange;
eng::Event<std::uint64_t, std::uint64_t> ApplicationManager::onHardChange;
eng::Event<const std::string&> ApplicationManager::onSaveFailed;

// Statics outlive any one manager, so values and listeners from an earlier run would otherwise
// carry over into the next.
void ApplicationManager::ResetStatics() {
    singleton = nullptr;
    currentSceneManager = nullptr;
    currentCulture = Culture{};
    utcInitialized = false;
    utcLaunchTime = 0;
    newDay = false;
    timeSinceLastAppQuit = 0;
    timeSinceFirstLaunch = 0;
    onRewardedVideoAvailabilityChange.Clear();
    onCoinsChange.Clear();
    onHardChange.Clear();
    onSaveFailed.Clear();
}

// These three accessors dereference singleton without a check, so they may be called only between
// Awake and OnDestroy of the surviving manager.
GameDatas& ApplicationManager::datas() { return *singleton->m_gameDatas; }
GameConfig& ApplicationManager::config() { return *singleton->m_gameConfig; }
GameAssets& ApplicationManager::assets() { return *singleton->m_gameAssets; }

std::uint32_t ApplicationManager::utcTime() { return eng::Platform::UtcNowSeconds(); }

ApplicationManager::DateTime ApplicationManager::ConvertTimeStampToDateTime(std::uint32_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    // gmtime_r counts years from 1900 and both months and days of the year from 0. Timestamp 0
    // therefore becomes 1970, 1, 1, 0, 0, 0 with dayOfYear 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_yday + 1};
}

namespace {
int DayOfYear(std::uint32_t t) { return ApplicationManager::ConvertTimeStampToDateTime(t).dayOfYear; }
}

void ApplicationManager::Awake() {
    // A second manager destroys its object and returns before m_isSingleton is set. The start,
    // pause, quit and destroy handlers test that flag, so a duplicate never loads or saves the
    // record.
    if (singleton && singleton != this) {
        eng::Object::Destroy(&object());
        return;
    }
    singleton = this;
    m_isSingleton = true;
    eng::Object::DontDestroyOnLoad(&object());
    CheckCulture();
}

void ApplicationManager::CheckCulture() {
    currentCulture = Cultures::ForLanguage(eng::Platform::SystemLanguage());
}

void ApplicationManager::Start() {
    if (!m_isSingleton) return;
    // A launch check made by an earlier resume was made on the record being replaced now.
    utcInitialized = false;
    m_gameDatas->LoadDatas();  // also mends the record against the catalog before its write-back
    // A write-back that failed during loading is reported the same way as a later failed save.
    if (!m_gameDatas->lastSaveError().empty()) NoteSaveResult(false);
    m_gameConfig->Inititialize();
    StartRoutine(LoadRoutine());
    StartRoutine(RewardedVideoPoll());
}

// Runs after the record and config are loaded, since it reads both. The launch check comes last.
eng::Routine ApplicationManager::LoadRoutine() {
    if (onVibrationSetting) onVibrationSetting(m_gameDatas->isVibrationActive());
    co_await eng::NextFrame();

    auto& rating = RatingPrompt::Instance();
    rating.minCustomEventsCount = 0;
    // 0.0333 hours is two minutes.
    rating.delayAfterLaunchInHours = 0.033333335f;
    rating.postponeCooldownInHours = 8.f;
    rating.Initialize();

    // The loaded counters sit below their limits, so one more start cannot wrap.
    m_gameDatas->SetSessionCount(m_gameDatas->sessionCount() + 1);
    m_gameDatas->LoadSettings();

    // A zero or negative configured rate falls back to 60.
    const int fps = m_gameConfig->application.targetFrameRate > 0 ? m_gameConfig->application.targetFrameRate : 60;
    eng::Time::SetTargetFrameRate(fps);
    eng::Time::SetVSyncCount(1);
    // Physics steps one and a half times per target frame: at 60 fps the step is 1/90 s, about
    // 11.1 ms, or three steps every two frames.
    eng::Time::SetFixedDeltaTime(1.f / (static_cast<float>(fps) * 1.5f));

    CheckAppLaunchTimes();
}

void ApplicationManager::CheckAppLaunchTimes() {
    // A resume can arrive before the start-up routine gets here: the launch is counted once.
    if (utcInitialized) return;
    const std::uint32_t now = utcTime();
    GameDatas& d = *m_gameDatas;
    // Only the very first launch stores this time. The subtraction below then gives 0.
    if (d.firstApplicationLaunchTime() == 0) d.SetFirstApplicationLaunchTime(now);
    timeSinceFirstLaunch = static_cast<std::int64_t>(now) - d.firstApplicationLaunchTime();
    utcLaunchTime = now;
    if (DayOfYear(d.lastApplicationQuitTime()) != DayOfYear(now)) newDay = true;
    const int days = DayOfYear(now) - DayOfYear(d.lastApplicationLaunchTime());
    if (days == 1) d.SetConsecutiveDaysLaunches(d.consecutiveDaysLaunches() + 1);
    else if (days > 1) d.SetConsecutiveDaysLaunches(1);
    // A quit time of 0 means none was recorded yet, so the elapsed time keeps its reset value
    // instead of becoming the whole span since 1970.
    if (d.lastApplicationQuitTime() != 0) timeSinceLastAppQuit = static_cast<std::int64_t>(now) - d.lastApplicationQuitTime();
    utcInitialized = true;
}

// Resume counterpart of the launch check, used once that check has run. It raises newDay but never
// lowers it, so a flag raised earlier survives a same-day resume. Pausing at 1000 and resuming at
// 1060 gives 60 seconds away.
void ApplicationManager::CheckAppFocusTimes() {
    const std::uint32_t now = utcTime();
    GameDatas& d = *m_gameDatas;
    d.SetLastApplicationLaunchTime(now);
    if (DayOfYear(d.lastApplicationQuitTime()) != DayOfYear(now)) newDay = true;
    timeSinceLastAppQuit = static_cast<std::int64_t>(now) - d.lastApplicationQuitTime();
}

void ApplicationManager::SaveOnLeave() {
    // Before the launch check, the stored quit time still belongs to the previous session and the
    // check has yet to read it, so it must not be overwritten.
    if (utcInitialized) {
        m_gameDatas->SetLastApplicationQuitTime(utcTime());
    }
    WriteDatas();
}

void ApplicationManager::WriteDatas() {
    // An unchanged record costs no disk write and leaves the failure state as it was.
    if (!m_gameDatas->dirty()) return;
    NoteSaveResult(m_gameDatas->SaveDatas());
}

// Reports once per run of failures. For the results fail, fail, success, fail, listeners are
// called on the first and the fourth; the success logs the recovery and re-arms the report.
void ApplicationManager::NoteSaveResult(bool ok) {
    if (ok) {
        if (m_saveFailing) eng::LogInfo("Save: progress is saved again");
        m_saveFailing = false;
        return;
    }
    if (m_saveFailing) return;
    m_saveFailing = true;
    const std::string reason = m_gameDatas->lastSaveError().empty() ? "unknown reason" : m_gameDatas->lastSaveError();
    eng::LogError("Save: progress cannot be saved (", reason, "); the last saved progress is kept");
    onSaveFailed.Raise(reason);
}

void ApplicationManager::OnApplicationPause(bool paused) {
    if (!m_isSingleton) return;
    eng::LogInfo("OnApplicationPause: ", paused);
    if (paused) {
        // The quit time is stored on pause too, because the next resume measures the absence from
        // it.
        SaveOnLeave();
    } else if (utcInitialized) {
        CheckAppFocusTimes();
    } else {
        CheckAppLaunchTimes();
    }
}

void ApplicationManager::OnApplicationQuit() {
    if (!m_isSingleton) return;
    eng::LogInfo("OnApplicationQuit");
    SaveOnLeave();
}

void ApplicationManager::OnDestroy() {
    if (!m_isSingleton) return;
    // Flushes changes whose countdown has not run out. Unlike SaveOnLeave, it leaves the quit time
    // alone.
    WriteDatas();
    if (singleton == this) singleton = nullptr;
}

void ApplicationManager::Update() {
    // Zero means no save is pending. Unscaled time keeps the countdown running when game time is
    // slowed or stopped.
    if (m_timeBeforeSave > 0.f) {
        m_timeBeforeSave -= eng::Time::UnscaledDeltaTime();
        if (m_timeBeforeSave <= 0.f) {
            // The countdown is cleared whether or not the write succeeds; another SaveGameDatas
            // call starts it again.
            m_timeBeforeSave = 0.f;
            WriteDatas();
        }
    }
}

void ApplicationManager::SaveGameDatas() {
    if (singleton) singleton->m_timeBeforeSave = 1.f;
}

// Adding saturates instead of wrapping; removing more than the balance empties it (callers are meant to
// check first, so that is logged as a fault).
namespace {
constexpr std::uint64_t kMaxBalance = std::numeric_limits<std::uint64_t>::max();
// Compares with the room left, because old + v could itself wrap. With a balance 5 below the
// maximum, adding 10 gives the maximum.
std::uint64_t Added(std::uint64_t old, std::uint64_t v) { return v > kMaxBalance - old ? kMaxBalance : old + v; }
std::uint64_t Removed(std::uint64_t old, std::uint64_t v, const char* operation) {
    if (v <= old) return old - v;
    eng::LogError(operation, ": ", v, " asked with a balance of ", old, "; the balance goes to 0");
    return 0;
}
// The setter is passed as a member pointer so both currencies share one path. The record is
// updated before the event is raised, so a listener reading datas() finds the new balance. The
// event is raised even when old and now are equal.
void ChangeBalance(std::uint64_t old, std::uint64_t now, void (GameDatas::*set)(std::uint64_t),
                   eng::Event<std::uint64_t, std::uint64_t>& changed) {
    (ApplicationManager::datas().*set)(now);
    ApplicationManager::SaveGameDatas();
    changed.Raise(old, now);
}
}  // namespace

void ApplicationManager::AddSoftCurrency(std::uint64_t v) {
    const std::uint64_t old = datas().softCurrency();
    ChangeBalance(old, Added(old, v), &GameDatas::SetSoftCurrency, onCoinsChange);
}
void ApplicationManager::RemoveSoftCurrency(std::uint64_t v) {
    const std::uint64_t old = datas().softCurrency();
    ChangeBalance(old, Removed(old, v, "RemoveSoftCurrency"), &GameDatas::SetSoftCurrency, onCoinsChange);
}
void ApplicationManager::AddHardCurrency(std::uint64_t v) {
    const std::uint64_t old = datas().hardCurrency();
    ChangeBalance(old, Added(old, v), &GameDatas::SetHardCurrency, onHardChange);
}
void ApplicationManager::RemoveHardCurrency(std::uint64_t v) {
    const std::uint64_t old = datas().hardCurrency();
    ChangeBalance(old, Removed(old, v, "RemoveHardCurrency"), &GameDatas::SetHardCurrency, onHardChange);
}

bool ApplicationManager::canWatchRewardedVideo() {
    if (!singleton) return false;
    // Evaluation stops at the first false condition, so with ads disabled neither the network nor
    // the mediation service is queried.
    return singleton->m_gameConfig->application.enableAds && eng::Platform::IsNetworkReachable() &&
           MDMediation::IsSdkInitialized() && MDMediation::IsRewardedVideoLoaded();
}

// Checks once a second and raises the event only when the answer differs from the last one, so
// listeners may hear of a change about a second late.
eng::Routine ApplicationManager::RewardedVideoPoll() {
    for (;;) {
        const bool can = canWatchRewardedVideo();
        if (can != lastRewardedVideoAvailable) {
            lastRewardedVideoAvailable = can;
            onRewardedVideoAvailabilityChange.Raise(can);
        }
        co_await eng::WaitSeconds(1.0);
    }
}

void ApplicationManager::Quit() {
    // Without a current engine the request is dropped.
    if (auto* e = eng::Engine::Current()) e->RequestQuit();
}

// Defined here because the ASceneManager header does not include ApplicationManager.
void ASceneManager::OnQuit() { ApplicationManager::Quit(); }
