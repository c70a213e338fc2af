#pragma once
// The holder of everything the game remembers between runs: the progress record (product.sav in the
// persistent data folder) and the player's settings (preference store). Every change goes through a
// setter, which marks the holder dirty; SaveDatas writes both records only when dirty.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlayerPrefDatas.h"
#include "core/SavedDatas.h"
#include "core/SavedDatasJson.h"

class GameDatas {
public:
    // A name longer than this is cut (on a character boundary) so a save can always be written.
    static constexpr std::size_t kMaxPlayerNameBytes = kMaxSavedNameBytes;
    // Copies of a save that a load had to change ("product.sav.kept-<utc>"); older ones are removed.
    static constexpr int kMaxKeptCopies = 3;
    // Counters are held this far below their type's limit, so the increments of a run never wrap.
    static constexpr std::int64_t kCounterHeadroom = 1'000'000;

    GameDatas();

    // --- Loading and saving ---

    // Settings from the preference store, then the progress record from product.sav, repaired
    // (also against the catalog once content() is wired). A readable file is written back at once;
    // if the load dropped or changed anything the file held, the original is first copied to
    // "product.sav.kept-<utc>" and the log says what changed. An unreadable one (or a folder or pipe
    // under that name) is moved aside (kept, path logged) and play goes on with a fresh record.
    void LoadDatas();
    // Applies the sound switch and the two volumes to the mixer. Leaves the dirty mark as it was.
    void LoadSettings();
    // Writes both records if dirty and clears the mark. Returns false if a write failed: the mark
    // then stays set so the next call writes again.
    bool SaveDatas();
    // Why the last write failed ("No space left on device", ...); empty after a good one.
    const std::string& lastSaveError() const { return m_lastSaveError; }
    bool dirty() const { return m_dirty; }
    // For changes made to the record without a setter that must still reach the next save.
    void SetDirty() { m_dirty = true; }

    static std::string SavePath();  // persistent data folder + "/product.sav"

    // Number of cars in the catalog; the repair pads carLevels to it. Setting it pads at once
    // (without marking dirty).
    int carCount() const { return m_carCount; }
    void SetCarCount(int count);

    // --- Hooks wired by the application ---

    // Sets an exposed mixer parameter ("Master", "Music", "Sfx") in decibels. Default: no-op.
    std::function<void(std::string_view param, float dB)> setMixerParam;
    // Shop items of the body, wheel, flag and effect kinds not owned yet. Default: none.
    std::function<int()> remainingShopContentCount;

    // --- Whole records ---

    const SavedDatas& savedDatas() const { return m_savedDatas; }
    const PlayerPrefDatas& playerPrefDatas() const { return m_playerPrefDatas; }
    // Replaces the progress record (repaired) and marks dirty.
    void SetSavedDatas(SavedDatas record);

    // --- Progress properties (every setter marks dirty) ---

    std::uint32_t lastApplicationLaunchTime() const { return m_savedDatas.lastApplicationLaunchTime; }
    void SetLastApplicationLaunchTime(std::uint32_t v) { m_savedDatas.lastApplicationLaunchTime = v; m_dirty = true; }
    std::uint32_t consecutiveDaysLaunches() const { return m_savedDatas.consecutiveDaysLaunches; }
    void SetConsecutiveDaysLaunches(std::uint32_t v) { m_savedDatas.consecutiveDaysLaunches = v; m_dirty = true; }
    std::uint32_t lastApplicationQuitTime() const { return m_savedDatas.lastApplicationQuitTime; }
    void SetLastApplicationQuitTime(std::uint32_t v) { m_savedDatas.lastApplicationQuitTime = v; m_dirty = true; }
    std::uint32_t firstApplicationLaunchTime() const { return m_savedDatas.firstApplicationLaunchTime; }
    void SetFirstApplicationLaunchTime(std::uint32_t v) { m_savedDatas.firstApplicationLaunchTime = v; m_dirty = true; }
    std::uint32_t sessionCount() const { return m_savedDatas.sessionCount; }
    void SetSessionCount(std::uint32_t v) { m_savedDatas.sessionCount = v; m_dirty = true; }
    std::uint32_t lifetimeCollect() const { return m_savedDatas.lifetimeCollect; }
    void SetLifetimeCollect(std::uint32_t v) { m_savedDatas.lifetimeCollect = v; m_dirty = true; }
    std::int32_t rateboxShown() const { return m_savedDatas.rateboxShown; }
    void SetRateboxShown(std::int32_t v) { m_savedDatas.rateboxShown = v; m_dirty = true; }
    std::uint64_t softCurrency() const { return m_savedDatas.softCurrency; }
    void SetSoftCurrency(std::uint64_t v) { m_savedDatas.softCurrency = v; m_dirty = true; }
    std::uint64_t hardCurrency() const { return m_savedDatas.hardCurrency; }
    void SetHardCurrency(std::uint64_t v) { m_savedDatas.hardCurrency = v; m_dirty = true; }
    const std::string& playerName() const { return m_savedDatas.playerName; }
    void SetPlayerName(std::string v);  // cut to kMaxPlayerNameBytes
    std::uint64_t playerRank() const { return m_savedDatas.playerRank; }
    void SetPlayerRank(std::uint64_t v) { m_savedDatas.playerRank = v; m_dirty = true; }
    std::int32_t playerLeaderboardRank() const { return m_savedDatas.playerLeaderboardRank; }
    void SetPlayerLeaderboardRank(std::int32_t v) { m_savedDatas.playerLeaderboardRank = v; m_dirty = true; }
    std::int32_t playerLeaderboardScore() const { return m_savedDatas.playerLeaderboardScore; }
    void SetPlayerLeaderboardScore(std::int32_t v) { m_savedDatas.playerLeaderboardScore = v; m_dirty = true; }
    std::int32_t selectedNationIndex() const { return m_savedDatas.selectedNationIndex; }
    void SetSelectedNationIndex(std::int32_t v) { m_savedDatas.selectedNationIndex = v; m_dirty = true; }
    std::int32_t recentNationDefeated() const { return m_savedDatas.recentNationDefeated; }
    void SetRecentNationDefeated(std::int32_t v) { m_savedDatas.recentNationDefeated = v; m_dirty = true; }
    const std::vector<std::int32_t>& nationsDefeated() const { return m_savedDatas.nationsDefeated; }
    std::vector<std::int32_t>& MutableNationsDefeated() { m_dirty = true; return m_savedDatas.nationsDefeated; }
    void SetNationsDefeated(std::vector<std::int32_t> v) { m_savedDatas.nationsDefeated = std::move(v); m_dirty = true; }
    std::uint32_t tournamentCooldownRemainingTime() const { return m_savedDatas.tournamentCooldownRemainingTime; }
    void SetTournamentCooldownRemainingTime(std::uint32_t v) { m_savedDatas.tournamentCooldownRemainingTime = v; m_dirty = true; }
    bool tournamentIsUnlocked() const { return m_savedDatas.tournamentIsUnlocked; }
    void SetTournamentIsUnlocked(bool v) { m_savedDatas.tournamentIsUnlocked = v; m_dirty = true; }
    bool garageIsUnlocked() const { return m_savedDatas.garageIsUnlocked; }
    void SetGarageIsUnlocked(bool v) { m_savedDatas.garageIsUnlocked = v; m_dirty = true; }
    std::int32_t lastRndOpponentNationIndex() const { return m_savedDatas.lastRndOpponentNationIndex; }
    void SetLastRndOpponentNationIndex(std::int32_t v) { m_savedDatas.lastRndOpponentNationIndex = v; m_dirty = true; }
    std::uint64_t tournamentDoneCount() const { return m_savedDatas.tournamentDoneCount; }
    void SetTournamentDoneCount(std::uint64_t v) { m_savedDatas.tournamentDoneCount = v; m_dirty = true; }
    std::uint32_t lastDailyGiftDate() const { return m_savedDatas.lastDailyGiftDate; }
    void SetLastDailyGiftDate(std::uint32_t v) { m_savedDatas.lastDailyGiftDate = v; m_dirty = true; }
    std::uint32_t lastDailyVIPGiftDate() const { return m_savedDatas.lastDailyVIPGiftDate; }
    void SetLastDailyVIPGiftDate(std::uint32_t v) { m_savedDatas.lastDailyVIPGiftDate = v; m_dirty = true; }
    std::uint32_t lastWeeklyVIPGiftDate() const { return m_savedDatas.lastWeeklyVIPGiftDate; }
    void SetLastWeeklyVIPGiftDate(std::uint32_t v) { m_savedDatas.lastWeeklyVIPGiftDate = v; m_dirty = true; }
    std::int32_t weeklyVIPGiftProgression() const { return m_savedDatas.weeklyVIPGiftProgression; }
    void SetWeeklyVIPGiftProgression(std::int32_t v) { m_savedDatas.weeklyVIPGiftProgression = v; m_dirty = true; }
    std::int32_t selectedBody() const { return m_savedDatas.selectedBody; }
    void SetSelectedBody(std::int32_t v) { m_savedDatas.selectedBody = v; m_dirty = true; }
    const std::vector<std::int32_t>& unlockedBodies() const { return m_savedDatas.unlockedBodies; }
    std::vector<std::int32_t>& MutableUnlockedBodies() { m_dirty = true; return m_savedDatas.unlockedBodies; }
    void SetUnlockedBodies(std::vector<std::int32_t> v) { m_savedDatas.unlockedBodies = std::move(v); m_dirty = true; }
    std::int32_t selectedWheel() const { return m_savedDatas.selectedWheel; }
    void SetSelectedWheel(std::int32_t v) { m_savedDatas.selectedWheel = v; m_dirty = true; }
    const std::vector<std::int32_t>& unlockedWheels() const { return m_savedDatas.unlockedWheels; }
    std::vector<std::int32_t>& MutableUnlockedWheels() { m_dirty = true; return m_savedDatas.unlockedWheels; }
    void SetUnlockedWheels(std::vector<std::int32_t> v) { m_savedDatas.unlockedWheels = std::move(v); m_dirty = true; }
    std::int32_t selectedFlag() const { return m_savedDatas.selectedFlag; }
    void SetSelectedFlag(std::int32_t v) { m_savedDatas.selectedFlag = v; m_dirty = true; }
    const std::vector<std::int32_t>& unlockedFlags() const { return m_savedDatas.unlockedFlags; }
    std::vector<std::int32_t>& MutableUnlockedFlags() { m_dirty = true; return m_savedDatas.unlockedFlags; }
    void SetUnlockedFlags(std::vector<std::int32_t> v) { m_savedDatas.unlockedFlags = std::move(v); m_dirty = true; }
    std::int32_t selectedFx() const { return m_savedDatas.selectedFx; }
    void SetSelectedFx(std::int32_t v) { m_savedDatas.selectedFx = v; m_dirty = true; }
    const std::vector<std::int32_t>& unlockedFxs() const { return m_savedDatas.unlockedFxs; }
    std::vector<std::int32_t>& MutableUnlockedFxs() { m_dirty = true; return m_savedDatas.unlockedFxs; }
    void SetUnlockedFxs(std::vector<std::int32_t> v) { m_savedDatas.unlockedFxs = std::move(v); m_dirty = true; }
    std::int32_t selectedCar() const { return m_savedDatas.selectedCar; }
    void SetSelectedCar(std::int32_t v) { m_savedDatas.selectedCar = v; m_dirty = true; }
    const std::vector<std::int32_t>& unlockedCars() const { return m_savedDatas.unlockedCars; }
    std::vector<std::int32_t>& MutableUnlockedCars() { m_dirty = true; return m_savedDatas.unlockedCars; }
    void SetUnlockedCars(std::vector<std::int32_t> v) { m_savedDatas.unlockedCars = std::move(v); m_dirty = true; }
    const std::vector<std::int32_t>& carLevels() const { return m_savedDatas.carLevels; }
    std::vector<std::int32_t>& MutableCarLevels() { m_dirty = true; return m_savedDatas.carLevels; }
    void SetCarLevels(std::vector<std::int32_t> v) { m_savedDatas.carLevels = std::move(v); m_dirty = true; }
    std::int32_t levelProgression() const { return m_savedDatas.levelProgression; }
    void SetLevelProgression(std::int32_t v) { m_savedDatas.levelProgression = v; m_dirty = true; }
    std::int32_t postGameLevelDoneCount() const { return m_savedDatas.postGameLevelDoneCount; }
    void SetPostGameLevelDoneCount(std::int32_t v) { m_savedDatas.postGameLevelDoneCount = v; m_dirty = true; }
    std::int32_t totalLevelDoneCount() const { return m_savedDatas.totalLevelDoneCount; }
    void SetTotalLevelDoneCount(std::int32_t v) { m_savedDatas.totalLevelDoneCount = v; m_dirty = true; }
    std::int32_t levelGiftProgression() const { return m_savedDatas.levelGiftProgression; }
    void SetLevelGiftProgression(std::int32_t v) { m_savedDatas.levelGiftProgression = v; m_dirty = true; }
    bool haveCompleteTutorial() const { return m_savedDatas.haveCompleteTutorial; }
    void SetHaveCompleteTutorial(bool v) { m_savedDatas.haveCompleteTutorial = v; m_dirty = true; }

    // --- Settings properties (every setter marks dirty; sound and volumes reach the mixer at once) ---

    bool isSoundActive() const { return m_playerPrefDatas.soundActive; }
    void SetSoundActive(bool on);
    bool isVibrationActive() const { return m_playerPrefDatas.vibrationActive; }
    void SetVibrationActive(bool on) { m_playerPrefDatas.vibrationActive = on; m_dirty = true; }
    float musicVolume() const { return m_playerPrefDatas.musicVolume; }
    void SetMusicVolume(float v);  // clamped to 0..1; a non-finite value is ignored
    float sfxVolume() const { return m_playerPrefDatas.sfxVolume; }
    void SetSfxVolume(float v);    // clamped to 0..1; a non-finite value is ignored
    bool enableOENotifications() const { return m_playerPrefDatas.enableOENotifications; }
    void SetEnableOENotifications(bool on) { m_playerPrefDatas.enableOENotifications = on; m_dirty = true; }
    bool firstTimeOEPopup() const { return m_playerPrefDatas.firstTimeOEPopup; }
    void SetFirstTimeOEPopup(bool v) { m_playerPrefDatas.firstTimeOEPopup = v; m_dirty = true; }

    // --- Derived values ---

    // Upgrade level of the equipped car; 0 if its index has no entry.
    std::int32_t selectedCarLevel() const;
    // Owned bodies, wheels, flags and effects beyond the four starting items.
    int contentUnlockedCount() const;
    // A whole day since the last daily gift, and some shop item left to give.
    bool hasDailyGiftAvailable() const;
    // The daily gift was taken or refused now. Marks dirty.
    void UpdateLastDailyGiftDate();
    // The tournament is open and its cool-down has ended (end time minus now, in signed 64-bit
    // seconds, is at most 0).
    bool HasTournamentAvailable() const;

    // --- Content operations (catalog) ---
    // Ownership, equipment, random picks, upgrades and the purchase badges are in ContentOps
    // (core/catalog/ContentOps.h), which binds this holder to the catalog; ContentOps::WireHolder
    // points this at it. Null before the catalog is wired.
    class ContentOps* content() const { return m_content; }

private:
    friend class ContentOps;
    class ContentOps* m_content = nullptr;

private:
    // Owned-item lists never empty, carLevels at least one entry per car, playerName bounded.
    // Does not mark dirty.
    // Returns what it changed that a file could have held (a counter held below its limit, a name
    // cut), for the log.
    static std::vector<std::string> Repair(SavedDatas& record, int carCount);
    // Copies the file's original bytes beside it before a changed record is written back.
    bool KeepOriginal(const std::string& path);
    void PruneKeptCopies(const std::string& path) const;
    // Writes the progress record; logs and returns false on failure.
    bool WriteRecord();
    // Moves an unreadable save out of the way so nothing overwrites it.
    void SetAsideDamagedFile(const std::string& path);

    void ApplyMaster() const;
    void ApplyMusic() const;
    void ApplySfx() const;
    void ApplyMixer(std::string_view param, float dB) const;

    SavedDatas m_savedDatas;
    PlayerPrefDatas m_playerPrefDatas;
    bool m_dirty = false;
    int m_carCount = 1;
    // Set when an unreadable product.sav could not be moved aside: writing over it would destroy the
    // player's only copy, so saves wait until it can be moved.
    bool m_damagedFileInPlace = false;
    // Original bytes of a loaded file that the load changed, until a copy of them is on disk.
    std::optional<std::string> m_pendingOriginal;
    std::string m_lastSaveError;
};
