/*
 * Moves the player's progress and settings between memory, disk and the audio mixer. A load
 * decodes the file into a separate record, repairs it, installs it and writes it back; a failed
 * decode leaves a fresh record instead. Saving starts from the dirty mark and passes two gates
 * before it replaces the file: an unreadable save must be out of the way, and the original bytes
 * of a save altered by loading must have been copied. A failure at any stage leaves the mark set,
 * so a later save tries again.
 */
#include "core/GameDatas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "core/Utf8.h"
#include "core/catalog/ContentOps.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Prefs.h"

namespace {

constexpr std::uint32_t kSecondsPerDay = 24 * 60 * 60;

// Longest prefix of `text` within `maxBytes` that does not split a character.
void CutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    // Steps over whole characters while they fit. With a limit of 5, "abcd" followed by a two-byte
    // character stops at 4, since 4 + 2 exceeds 5. The minimum step of 1 keeps the loop moving if
    // a sequence length comes back as 0.
    std::size_t end = 0;
    while (end < maxBytes) {
        const std::size_t len = std::max<std::size_t>(1, utf8::SequenceLength(text, end));
        if (end + len > maxBytes) break;
        end += len;
    }
    text.resize(end);
}

// Linear in decibels: 0 gives -80, 0.5 gives -40 and 1 gives 0.
float VolumeToDecibels(float v) { return v * 80.f - 80.f; }

}  // namespace

GameDatas::GameDatas()
    : setMixerParam([](std::string_view, float) {}), remainingShopContentCount([] { return 0; }) {
    // Makes the record valid even if no load follows: each owned list gets entry 0 and carLevels
    // gets at least one entry.
    Repair(m_savedDatas, m_carCount);
}

std::string GameDatas::SavePath() { return eng::Files::PersistentDataPath() + "/product.sav"; }

void GameDatas::SetCarCount(int count) {
    // The upper bound keeps the padding in Repair from growing carLevels past the saved-list
    // limit. A smaller count later does not shorten the list.
    m_carCount = std::clamp(count, 0, static_cast<int>(kMaxSavedListEntries));
    Repair(m_savedDatas, m_carCount);
}

void GameDatas::SetSavedDatas(SavedDatas record) {
    Repair(record, m_carCount);
    m_savedDatas = std::move(record);
    m_dirty = true;
}

namespace {
// Holds a counter below its limit; returns true if it had to.
template <class T>
bool HoldBelowLimit(T& counter) {
    // For a signed 32-bit counter this is 2147483647 - 1000000 = 2146483647. Values at or below
    // it, negative ones included, pass unchanged.
    constexpr T kTop = std::numeric_limits<T>::max() - static_cast<T>(GameDatas::kCounterHeadroom);
    if (counter <= kTop) return false;
    counter = kTop;
    return true;
}
}  // namespace

// Reports only held counters and a cut name. Filling an empty list or padding carLevels goes
// unreported, so those alone do not make LoadDatas keep a copy of the original.
std::vector<std::string> GameDatas::Repair(SavedDatas& record, int carCount) {
    std::vector<std::string> held;
    auto hold = [&held](const char* name, auto& counter) {
        if (HoldBelowLimit(counter)) held.push_back(eng::Cat("counter \"", name, "\" held below its limit"));
    };
    hold("sessionCount", record.sessionCount);
    hold("consecutiveDaysLaunches", record.consecutiveDaysLaunches);
    hold("lifetimeCollect", record.lifetimeCollect);
    hold("playerRank", record.playerRank);
    hold("tournamentDoneCount", record.tournamentDoneCount);
    hold("weeklyVIPGiftProgression", record.weeklyVIPGiftProgression);
    hold("levelProgression", record.levelProgression);
    hold("postGameLevelDoneCount", record.postGameLevelDoneCount);
    hold("totalLevelDoneCount", record.totalLevelDoneCount);
    hold("levelGiftProgression", record.levelGiftProgression);
    for (auto* owned : {&record.unlockedBodies, &record.unlockedWheels, &record.unlockedFlags,
                        &record.unlockedFxs, &record.unlockedCars}) {
        if (owned->empty()) owned->push_back(0);  // the first entry of each kind is always owned
    }
    // Only grows the list; levels beyond the car count are kept. Raising a negative count to 0
    // stops it from turning into a huge unsigned size.
    if (record.carLevels.size() < static_cast<std::size_t>(std::max(carCount, 0)))
        record.carLevels.resize(static_cast<std::size_t>(carCount), 0);
    if (record.playerName.size() > kMaxPlayerNameBytes) {
        CutUtf8(record.playerName, kMaxPlayerNameBytes);
        held.push_back(eng::Cat("\"playerName\" cut to ", record.playerName.size(), " bytes"));
    }
    return held;
}

// --- Loading and saving ---

void GameDatas::LoadDatas() {
    m_playerPrefDatas = PlayerPrefDatas::Load();
    m_damagedFileInPlace = false;
    m_pendingOriginal.reset();
    m_lastSaveError.clear();

    SavedDatas record;
    const std::string path = SavePath();
    // A temporary file left by a write that was cut short holds nothing the save does not.
    if (eng::Files::IsRegularFile(path + ".tmp") && eng::Files::Remove(path + ".tmp"))
        eng::LogInfo("Save: removed the unfinished ", path, ".tmp of an earlier run");

    bool loaded = false;
    // Declared outside the decoding branches because the raw bytes are needed again below if the
    // record turns out to be changed.
    std::optional<std::string> bytes;
    std::vector<std::string> changes;
    if (eng::Files::Exists(path)) {
        std::string problem;
        std::error_code ec;
        // The type is checked before reading, since opening something like a pipe could block.
        const auto type = std::filesystem::status(path, ec).type();
        if (type == std::filesystem::file_type::directory) {
            problem = "it is a folder, not a file";
        } else if (type != std::filesystem::file_type::regular) {
            problem = "it is not a regular file";
        } else if (bytes = eng::Files::ReadAll(path); !bytes) {
            problem = "the file could not be read";
        } else if (auto stream = NrbfStream::Read(*bytes); !stream) {
            problem = stream.error;
        } else {
            // Decoded into its own object so that a failed overlay cannot leave half-filled values
            // in the record used for a fresh start.
            SavedDatas parsed;
            const auto overlay = OverlaySavedDatasJson(stream.data, parsed);
            if (!overlay.ok) {
                problem = overlay.error;
            } else {
                record = std::move(parsed);
                loaded = true;
                if (overlay.lossy()) changes.push_back(overlay.Describe());
            }
        }
        if (!loaded) {
            eng::LogError("Save: ", path, " is unreadable (", problem, "); starting a new record");
            SetAsideDamagedFile(path);
        }
    }

    for (auto& change : Repair(record, m_carCount)) changes.push_back(std::move(change));
    // Installed before the catalog repair, which works on this holder and not on the local record.
    m_savedDatas = std::move(record);
    const bool wasDirty = m_dirty;
    // An old save may point outside today's catalog: mend it before the write-back.
    if (m_content && m_content->RepairSavedDatas()) changes.push_back("catalog indexes repaired");
    // Undoes any marking by the catalog repair, while a change made before the load stays marked.
    m_dirty = wasDirty;

    // With no usable file there is nothing to write back; the fresh record reaches disk at the
    // first save that finds the mark set.
    if (!loaded) return;
    if (!changes.empty()) {
        std::string what;
        for (const auto& c : changes) what += (what.empty() ? "" : "; ") + c;
        eng::LogWarning("Save: the loaded record differs from ", path, " (", what, ")");
        m_pendingOriginal = std::move(bytes);
        if (!KeepOriginal(path)) {
            // Writing the changed record over the only copy would lose what it dropped.
            m_dirty = true;
            // The mark makes the next SaveDatas call KeepOriginal again before it writes.
            return;
        }
    }
    // A loaded record is written back once so the file always carries the current format.
    if (!WriteRecord()) m_dirty = true;
}

// True means the save may be overwritten: either no copy is owed or it has just been written. The
// pending bytes are released only after the copy succeeds, so a failed attempt can be repeated.
bool GameDatas::KeepOriginal(const std::string& path) {
    if (!m_pendingOriginal) return true;
    const std::string stamp = std::to_string(eng::Platform::UtcNowSeconds());
    std::string target = path + ".kept-" + stamp;
    // Avoids replacing a copy made in the same second: with stamp 100, ".kept-100" is followed by
    // ".kept-100-1", then ".kept-100-2".
    for (int n = 1; eng::Files::Exists(target) && n < 1000; ++n) target = path + ".kept-" + stamp + "-" + std::to_string(n);
    std::string error;
    if (!eng::Files::WriteAtomic(target, *m_pendingOriginal, &error)) {
        m_lastSaveError = "the original save could not be kept (" + error + ")";
        eng::LogError("Save: ", m_lastSaveError, "; it will not be overwritten");
        return false;
    }
    eng::LogInfo("Save: original kept as ", target);
    m_pendingOriginal.reset();
    PruneKeptCopies(path);
    return true;
}

void GameDatas::PruneKeptCopies(const std::string& path) const {
    namespace fs = std::filesystem;
    const fs::path savePath(path);
    const std::string prefix = savePath.filename().string() + ".kept-";
    std::vector<std::pair<fs::file_time_type, fs::path>> kept;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(savePath.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        // Searching from the end with position 0 tests only the start of the name, so this accepts
        // names that begin with the prefix.
        if (name.rfind(prefix, 0) != 0 || name.ends_with(".tmp") || !e.is_regular_file(ec)) continue;
        kept.emplace_back(e.last_write_time(ec), e.path());
    }
    if (kept.size() <= static_cast<std::size_t>(kMaxKeptCopies)) return;
    // The write time comes first in each pair, so the oldest copies sort to the front; equal times
    // fall back to the path.
    std::sort(kept.begin(), kept.end());
    // With five copies and a limit of three, indexes 0 and 1 are removed and the newest three
    // stay.
    for (std::size_t i = 0; i + kMaxKeptCopies < kept.size(); ++i) {
        fs::remove(kept[i].second, ec);
        eng::LogInfo("Save: removed the oldest kept copy ", kept[i].second.string());
    }
}

void GameDatas::LoadSettings() {
    // Applying stored settings is not a change: the dirty mark stays whatever it was (a change made
    // before this call, such as the session count, must still be saved).
    ApplyMaster();
    ApplyMusic();
    ApplySfx();
}

bool GameDatas::SaveDatas() {
    if (!m_dirty) return true;
    // Retries the move that failed earlier; SetAsideDamagedFile clears the flag if it succeeds or
    // the file is gone.
    if (m_damagedFileInPlace) {
        SetAsideDamagedFile(SavePath());
        if (m_damagedFileInPlace) {
            m_lastSaveError = "the unreadable save file could not be moved aside";
            eng::LogError("Save: not written, ", m_lastSaveError);
            return false;
        }
    }
    if (!KeepOriginal(SavePath())) return false;

    // A failed record write does not stop the settings from being stored, so one failure does not
    // cost the player both.
    bool ok = WriteRecord();
    m_playerPrefDatas.Store();
    if (!eng::Prefs::Save()) {
        eng::LogError("Settings: the preference store could not be written; will retry at the next save");
        // If the record failed too, its error is the one kept.
        if (ok) m_lastSaveError = "the settings could not be written";
        ok = false;
    }
    // Both stores must succeed; if only the settings failed, the next save writes the record again
    // as well.
    if (ok) {
        m_dirty = false;
        m_lastSaveError.clear();
    }
    return ok;
}

// Does not check the gates or touch the dirty mark; callers must settle the original copy first
// and handle the mark themselves.
bool GameDatas::WriteRecord() {
    const std::string path = SavePath();
    // Encoding finishes before the disk is touched, so a record that cannot be encoded leaves the
    // existing file as it was.
    const auto stream = NrbfStream::Write(SavedDatasToJson(m_savedDatas));
    if (!stream) {
        m_lastSaveError = stream.error;
        eng::LogError("Save: record not written (", stream.error, ")");
        return false;
    }
    eng::Files::MakeDirs(eng::Files::PersistentDataPath());
    std::string error;
    if (!eng::Files::WriteAtomic(path, stream.data, &error)) {
        m_lastSaveError = error;
        eng::LogError("Save: writing ", path, " failed (", error, "); will retry at the next save");
        return false;
    }
    return true;
}

void GameDatas::SetAsideDamagedFile(const std::string& path) {
    if (!eng::Files::Exists(path)) {
        m_damagedFileInPlace = false;
        return;
    }
    if (const auto moved = eng::Files::MoveAside(path, eng::Platform::UtcNowSeconds())) {
        eng::LogInfo("Save: unreadable save moved aside to ", *moved);
        m_damagedFileInPlace = false;
    } else {
        eng::LogError("Save: could not move ", path, " aside; it will not be overwritten");
        m_damagedFileInPlace = true;
    }
}

// --- Progress properties ---

void GameDatas::SetPlayerName(std::string v) {
    CutUtf8(v, kMaxPlayerNameBytes);
    m_savedDatas.playerName = std::move(v);
    m_dirty = true;
}

// --- Settings properties ---

void GameDatas::SetSoundActive(bool on) {
    m_playerPrefDatas.soundActive = on;
    m_dirty = true;
    ApplyMaster();
}

void GameDatas::SetMusicVolume(float v) {
    // Clamping would let NaN through, because its comparisons are all false, and it would then
    // reach the mixer and the stored settings.
    if (!std::isfinite(v)) return;
    m_playerPrefDatas.musicVolume = std::clamp(v, 0.f, 1.f);
    m_dirty = true;
    ApplyMusic();
}

void GameDatas::SetSfxVolume(float v) {
    if (!std::isfinite(v)) return;
    m_playerPrefDatas.sfxVolume = std::clamp(v, 0.f, 1.f);
    m_dirty = true;
    ApplySfx();
}

// Switching sound off leaves both stored volumes alone, so switching it on brings the same levels
// back.
void GameDatas::ApplyMaster() const { ApplyMixer("Master", m_playerPrefDatas.soundActive ? 0.f : -80.f); }
void GameDatas::ApplyMusic() const { ApplyMixer("Music", VolumeToDecibels(m_playerPrefDatas.musicVolume)); }
void GameDatas::ApplySfx() const { ApplyMixer("Sfx", VolumeToDecibels(m_playerPrefDatas.sfxVolume)); }

void GameDatas::ApplyMixer(std::string_view param, float dB) const {
    // Calling an empty std::function throws, so a cleared hook is skipped.
    if (setMixerParam) setMixerParam(param, dB);
}

// --- Derived values ---

std::int32_t GameDatas::selectedCarLevel() const {
    const auto car = m_savedDatas.selectedCar;
    // The negative test must come first, as the cast would turn -1 into a very large index.
    if (car < 0 || static_cast<std::size_t>(car) >= m_savedDatas.carLevels.size()) return 0;
    return m_savedDatas.carLevels[static_cast<std::size_t>(car)];
}

int GameDatas::contentUnlockedCount() const {
    const auto& r = m_savedDatas;
    // Sizes 3, 1, 2 and 1 give 7 - 4 = 3. Cars are not counted.
    return static_cast<int>(r.unlockedBodies.size() + r.unlockedWheels.size() + r.unlockedFlags.size() +
                            r.unlockedFxs.size()) - 4;
}

bool GameDatas::hasDailyGiftAvailable() const {
    // Signed difference: a gift date in the future (clock turned back) does not open a new gift.
    const std::int64_t elapsed = std::int64_t{eng::Platform::UtcNowSeconds()} - m_savedDatas.lastDailyGiftDate;
    // Exactly 86400 seconds is enough: a gift taken at 1000000 opens the next at 1086400, whatever
    // the calendar day.
    if (elapsed < kSecondsPerDay) return false;
    return remainingShopContentCount && remainingShopContentCount() > 0;
}

void GameDatas::UpdateLastDailyGiftDate() {
    m_savedDatas.lastDailyGiftDate = eng::Platform::UtcNowSeconds();
    m_dirty = true;
}

bool GameDatas::HasTournamentAvailable() const {
    if (!m_savedDatas.tournamentIsUnlocked) return false;
    // Signed 64-bit: an end any distance in the past is over (a 32-bit difference wraps).
    const std::int64_t left = static_cast<std::int64_t>(m_savedDatas.tournamentCooldownRemainingTime) -
                              static_cast<std::int64_t>(eng::Platform::UtcNowSeconds());
    // The stored value is an end time, not a duration: an end of 5000 is closed at 4990, with 10
    // left, and open from 5000 on.
    return left <= 0;
}
