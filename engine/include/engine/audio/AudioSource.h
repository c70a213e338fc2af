#pragma once
// A sound emitter on an object: one main clip (Play/Stop, optionally looping) plus any number of
// overlapping one-shots. Volume, pitch and the output group apply live to everything it plays.
// Disabling or destroying the component stops its sounds. Without an open audio system every call
// only stores settings and nothing plays.
//
// A source with a spatial blend above 0 grows quieter with its distance to the active AudioListener
// (full volume up to minDistance, then falling off as minDistance / distance and reaching silence at
// maxDistance); without a listener it plays at its own volume.
#include <cstdint>

#include "engine/Component.h"
#include "engine/audio/AudioListener.h"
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

    // 0: heard the same everywhere; 1: fully attenuated by distance; in between a mix of the two.
    float spatialBlend = 0.f;
    float minDistance = 5.f;
    float maxDistance = 80.f;
    // The distance factor at `distance` for the range (1 inside minDistance, 0 from maxDistance).
    static float Rolloff(float distance, float minDistance, float maxDistance);
    // The factor applied to the volume right now (1 for a 2D source).
    float spatialGain() const { return m_spatialGain; }

    void OnDisable() override;
    void LateUpdate() override;

private:
    int Slot();  // the slot in the live system, acquired on first use
    void Push();

    AudioClipPtr m_clip;
    float m_volume = 1.f;
    float m_pitch = 1.f;
    bool m_loop = false;
    float m_spatialGain = 1.f;
    int m_group = AudioSystem::kMasterGroup;
    int m_slot = -1;
    std::uint64_t m_systemSerial = 0;
};

}  // namespace eng
