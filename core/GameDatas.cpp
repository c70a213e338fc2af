#include "core/GameDatas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "core/Utf8.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Prefs.h"

namespace {

constexpr std::uint32_t kSecondsPerDay = 24 * 60 * 60;

// Longest prefix of `text` within `maxBytes` that does not split a character.
void CutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return;
    std::size_t end = 0;
    while (end < maxBytes) {
        const std::size_t len = std::max<std::size_t>(1, utf8::SequenceLength(text, end));
        if (end + len > maxBytes) break;
        end += len;
    }
    text.resize(end);
}

float VolumeToDecibels(float v) { return v * 80.f - 80.f; }

}  // namespace

GameDatas::GameDatas()
    : setMixerParam([](std::string_view, float) {}), remainingShopContentCount([] { return 0; }) {
    Repair(m_savedDatas, m_carCount);
}

std::string GameDatas::SavePath() { return eng::Files::PersistentDataPath() + "/product.sav"; }

void GameDatas::SetCarCount(int count) {
    m_carCount = std::max(count, 0);
    Repair(m_savedDatas, m_carCount);
}

void GameDatas::SetSavedDatas(SavedDatas record) {
    Repair(record, m_carCount);
    m_savedDatas = std::move(record);
    m_dirty = true;
}

void GameDatas::Repair(SavedDatas& record, int carCount) {
    for (auto* owned : {&record.unlockedBodies, &record.unlockedWheels, &record.unlockedFlags,
                        &record.unlockedFxs, &record.unlockedCars}) {
        if (owned->empty()) owned->push_back(0);  // the first entry of each kind is always owned
    }
    if (record.carLevels.size() < static_cast<std::size_t>(std::max(carCount, 0)))
        record.carLevels.resize(static_cast<std::size_t>(carCount), 0);
    CutUtf8(record.playerName, kMaxPlayerNameBytes);
}

// --- Loading and saving ---

void GameDatas::LoadDatas() {
    m_playerPrefDatas = PlayerPrefDatas::Load();
    m_damagedFileInPlace = false;

    SavedDatas record;
    const std::string path = SavePath();
    bool loaded = false;
    if (eng::Files::Exists(path)) {
        std::string problem;
        bool keepOriginal = false;
        const auto bytes = eng::Files::ReadAll(path);
        if (!bytes) {
            problem = "the file could not be read";
        } else if (auto stream = NrbfStream::Read(*bytes); !stream) {
            problem = stream.error;
        } else {
            SavedDatas parsed;
            const auto overlay = OverlaySavedDatasJson(stream.data, parsed);
            if (!overlay.ok) {
                problem = overlay.error;
            } else {
                record = std::move(parsed);
                loaded = true;
                keepOriginal = !overlay.rejected.empty();
            }
        }
        if (!loaded) {
            eng::LogError("Save: ", path, " is unreadable (", problem, "); starting a new record");
            SetAsideDamagedFile(path);
        } else if (keepOriginal) {
            // Some members were dropped: keep the file as it was before the write-back replaces it.
            if (const auto moved = eng::Files::MoveAside(path, eng::Platform::UtcNowSeconds()))
                eng::LogInfo("Save: original with rejected members kept as ", *moved);
        }
    }

    Repair(record, m_carCount);
    m_savedDatas = std::move(record);

    // A loaded record is written back once so the file always carries the current format.
    if (loaded && !WriteRecord()) m_dirty = true;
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
    if (m_damagedFileInPlace) {
        SetAsideDamagedFile(SavePath());
        if (m_damagedFileInPlace) {
            eng::LogError("Save: not written, the unreadable save file could not be moved aside");
            return false;
        }
    }

    bool ok = WriteRecord();
    m_playerPrefDatas.Store();
    if (!eng::Prefs::Save()) {
        eng::LogError("Settings: the preference store could not be written; will retry at the next save");
        ok = false;
    }
    if (ok) m_dirty = false;
    return ok;
}

bool GameDatas::WriteRecord() {
    const std::string path = SavePath();
    const auto stream = NrbfStream::Write(SavedDatasToJson(m_savedDatas));
    if (!stream) {
        eng::LogError("Save: record not written (", stream.error, ")");
        return false;
    }
    eng::Files::MakeDirs(eng::Files::PersistentDataPath());
    if (!eng::Files::WriteAtomic(path, stream.data)) {
        eng::LogError("Save: writing ", path, " failed; will retry at the next save");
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

void GameDatas::ApplyMaster() const { ApplyMixer("Master", m_playerPrefDatas.soundActive ? 0.f : -80.f); }
void GameDatas::ApplyMusic() const { ApplyMixer("Music", VolumeToDecibels(m_playerPrefDatas.musicVolume)); }
void GameDatas::ApplySfx() const { ApplyMixer("Sfx", VolumeToDecibels(m_playerPrefDatas.sfxVolume)); }

void GameDatas::ApplyMixer(std::string_view param, float dB) const {
    if (setMixerParam) setMixerParam(param, dB);
}

// --- Derived values ---

std::int32_t GameDatas::selectedCarLevel() const {
    const auto car = m_savedDatas.selectedCar;
    if (car < 0 || static_cast<std::size_t>(car) >= m_savedDatas.carLevels.size()) return 0;
    return m_savedDatas.carLevels[static_cast<std::size_t>(car)];
}

int GameDatas::contentUnlockedCount() const {
    const auto& r = m_savedDatas;
    return static_cast<int>(r.unlockedBodies.size() + r.unlockedWheels.size() + r.unlockedFlags.size() +
                            r.unlockedFxs.size()) - 4;
}

bool GameDatas::hasDailyGiftAvailable() const {
    // Signed difference: a gift date in the future (clock turned back) does not open a new gift.
    const std::int64_t elapsed = std::int64_t{eng::Platform::UtcNowSeconds()} - m_savedDatas.lastDailyGiftDate;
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
    return left <= 0;
}
