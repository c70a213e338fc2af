#pragma once
// A sound emitter on an object: one main clip (Play/Stop, optionally looping) plus any number of
// overlapping one-shots. Volume, pitch and the output group apply live to everything it plays.
// Disabling or destroying the component stops its sounds. Without an open audio system every call
// only stores settings and nothing plays.
#include <cstdint>

#include "engine/Component.h"
#include "engine/audio/Audio.h"

namespace eng {

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClipPtr& clip() const { return m_clip; }
    void SetClip(AudioClipPtr clip) { m_clip = std::move(clip); }
    float volume() const { return m_volume; }
    void SetVolume(float v);  // clamped to [0, 1]
    float pitch() const { return m_pitch; }
    void SetPitch(float p);   // playback speed, clamped to [0.05, 4]; 1 = as recorded
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);  // applies to the main clip while it plays
    int outputGroup() const { return m_group; }
    void SetOutputGroup(int group);  // an AudioSystem group index; unknown ones fall back to Master

    // Starts the clip from its beginning on the main voice (replacing what it played).
    void Play();
    // Plays a clip once over whatever is playing, at volume x scale.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.f);
    // Stops the main clip and every one-shot.
    void Stop();
    // True while the main clip or any one-shot of this source is heard.
    bool isPlaying() const;

    void OnDisable() override;

private:
    int Slot();  // the slot in the live system, acquired on first use
    void Push();

    AudioClipPtr m_clip;
    float m_volume = 1.f;
    float m_pitch = 1.f;
    bool m_loop = false;
    int m_group = AudioSystem::kMasterGroup;
    int m_slot = -1;
    std::uint64_t m_systemSerial = 0;
};

}  // namespace eng
