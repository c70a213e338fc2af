/*
 * Moves the settings between the struct and the preference store, one key per field. Load begins
 * with the struct's defaults and replaces only what the store holds; Store writes every field, so
 * all keys exist after it.
 */
#include "core/PlayerPrefDatas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace {

// The field comes in holding its default and is left alone when the key is absent.
void ReadBool(const char* key, bool& field) {
    if (eng::Prefs::HasKey(key)) field = eng::Prefs::GetInt(key, field ? 1 : 0) != 0;
}

void ReadVolume(const char* key, float& field) {
    if (!eng::Prefs::HasKey(key)) return;
    const float v = eng::Prefs::GetFloat(key, field);
    // Has to come before the clamp, which would let NaN through and turn an infinity into 0 or 1.
    if (!std::isfinite(v)) {
        eng::LogWarning("Settings: volume under \"", key, "\" is not a number; keeping ", field);
        return;
    }
    field = std::clamp(v, 0.f, 1.f);
}

}  // namespace

PlayerPrefDatas PlayerPrefDatas::Load() {
    PlayerPrefDatas d;
    ReadBool(PlayerPrefKey::SoundActive, d.soundActive);
    ReadBool(PlayerPrefKey::VibrationActive, d.vibrationActive);
    ReadVolume(PlayerPrefKey::SfxVolume, d.sfxVolume);
    ReadVolume(PlayerPrefKey::MusicVolume, d.musicVolume);
    ReadBool(PlayerPrefKey::EnableOENotifications, d.enableOENotifications);
    ReadBool(PlayerPrefKey::FirstTimeOEPopup, d.firstTimeOEPopup);
    return d;
}

// Volumes are written without a clamp; a 1.5 is stored as it is and comes back from Load as 1.
void PlayerPrefDatas::Store() const {
    eng::Prefs::SetInt(PlayerPrefKey::SoundActive, soundActive ? 1 : 0);
    eng::Prefs::SetInt(PlayerPrefKey::VibrationActive, vibrationActive ? 1 : 0);
    eng::Prefs::SetFloat(PlayerPrefKey::MusicVolume, musicVolume);
    eng::Prefs::SetFloat(PlayerPrefKey::SfxVolume, sfxVolume);
    eng::Prefs::SetInt(PlayerPrefKey::FirstTimeOEPopup, firstTimeOEPopup ? 1 : 0);
    // Also kept, so the player's choice survives a restart instead of living in memory only.
    eng::Prefs::SetInt(PlayerPrefKey::EnableOENotifications, enableOENotifications ? 1 : 0);
}
