#pragma once
// Plays the named sounds of the audio table: one-shots on its own effects source, loops and one-shots
// on sources that other components own, and the environment's ambience loop. Reached through
// Singleton<SoundManager>. A name that is not in the table logs an error and plays nothing.
#include <string>
#include <string_view>
#include <unordered_set>

#include <engine/Component.h>
#include <engine/audio/Audio.h>

#include "core/sound/AudioLibrairy.h"

namespace eng {
class AudioSource;
}

class SoundManager : public eng::Component {
public:
    void Awake() override;

    // The table in use; the shipped one is loaded on first use unless one was set.
    const AudioLibrairy& audioLibrairy();
    void SetAudioLibrairy(AudioLibrairy library);

    // The first entry named exactly `name`, or null after logging
    // "There is no SFX named <name> in the Audio Librairy".
    const Sfx* GetSfxByName(std::string_view name);

    // Once on the effects source, at the entry's volume (x volume).
    void PlaySfx(std::string_view name);
    void PlaySfx(std::string_view name, float volume);
    // Routes `source` to the effects group, sets volume = entry volume x volume, the clip, loop, plays.
    eng::AudioSource* PlaySfxLoopOnSource(eng::AudioSource* source, std::string_view name, float volume);
    // Routes `source` to the effects group. once = false: plays the clip once over whatever it plays.
    // once = true: only when the source is silent, sets clip and volume and plays it (not looping).
    eng::AudioSource* PlaySfxOnSource(eng::AudioSource* source, std::string_view name, float volume, bool once);
    // Loops the named sound on the ambience source at entry volume x volume, replacing the previous one.
    void PlayAmbiance(std::string_view name, float volume);
    void StopAmbiance();
    // Cuts the one-shots still ringing on the effects source.
    void StopSfx();

    eng::AudioSource* sfxSource() const { return m_sfxSource; }
    eng::AudioSource* ambianceSource() const { return m_ambianceSource; }

private:
    // The entry's clip, loaded on first use. Null when running silent or when its file did not load
    // (that is logged once per sound).
    eng::AudioClipPtr ClipOf(const Sfx& sfx, bool* failed);
    int SfxGroup() const;

    AudioLibrairy m_audioLibrairy;
    bool m_libraryLoaded = false;
    eng::AudioSource* m_sfxSource = nullptr;
    eng::AudioSource* m_ambianceSource = nullptr;
    std::unordered_set<std::string> m_reportedBroken;
};
