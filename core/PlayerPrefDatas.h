#pragma once
// The player's settings, each kept under its own key of the preference store.

namespace PlayerPrefKey {
inline constexpr const char* SoundActive = "ytD17qnmd9280pitm577";
inline constexpr const char* VibrationActive = "oq272ser198fjs5867h1";
inline constexpr const char* SfxVolume = "69xyflg1361399olrm906zz";
inline constexpr const char* MusicVolume = "528516dwflj9325cc0yfcsvo";
inline constexpr const char* EnableOENotifications = "agbih7zk92qz3by8ry9q5m";
inline constexpr const char* FirstTimeOEPopup = "nqe33j0j783p1wgg98b8itmj";
}  // namespace PlayerPrefKey

struct PlayerPrefDatas {
    bool soundActive = true;
    bool vibrationActive = true;
    float sfxVolume = 1.f;
    float musicVolume = 1.f;
    bool enableOENotifications = false;
    bool firstTimeOEPopup = true;

    bool operator==(const PlayerPrefDatas&) const = default;

    // Defaults overlaid with every key present in the preference store. Booleans are integers
    // (non-zero is true); a volume that is not a finite number keeps its default, one outside 0..1
    // is clamped.
    static PlayerPrefDatas Load();
    // Puts every field into the preference store (memory only; eng::Prefs::Save writes the file).
    void Store() const;
};
