/*
 * Lets an object play sounds through a slot borrowed from the current AudioSystem. Setters limit
 * their value, store it and push all settings to the slot; playing acquires the slot on first use.
 * LateUpdate derives a distance gain from the active listener, which Push multiplies into the
 * volume. A slot index counts only while the stored serial equals the current system's.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/Object.h"
#include "engine/Transform.h"

namespace eng {

AudioSource::~AudioSource() {
    AudioSystem* a = AudioSystem::Current();
    if (a && m_slot >= 0 && m_systemSerial == a->serial()) a->ReleaseSlot(m_slot);
}

// A slot of a replaced system means nothing, so a serial mismatch acquires a new one; Push then
// sends the settings made before the slot existed.
int AudioSource::Slot() {
    AudioSystem* a = AudioSystem::Current();
    if (!a) return -1;
    if (m_slot < 0 || m_systemSerial != a->serial()) {
        m_slot = a->AcquireSlot(this);
        m_systemSerial = a->serial();
        Push();
    }
    return m_slot;
}

// Sends the settings to the system when this source already holds a slot there.
void AudioSource::Push() {
    AudioSystem* a = AudioSystem::Current();
    if (a && m_slot >= 0 && m_systemSerial == a->serial())
        a->SetSlot(m_slot, m_volume * m_spatialGain, m_pitch, m_group, m_loop);
}

// With minDistance 1 and maxDistance 11, distance 2 gives 1/2 * 9/10 = 0.45; at 1 or nearer it is
// 1, from 11 on 0.
float AudioSource::Rolloff(float distance, float minDistance, float maxDistance) {
    if (!std::isfinite(distance)) return 0.f;
    const float lo = std::max(minDistance, 1e-3f);
    if (distance <= lo) return 1.f;
    if (!(maxDistance > lo) || distance >= maxDistance) return 0.f;
    // Inverse distance, eased to nothing over the range so the sound does not cut off at the edge.
    return lo / distance * (maxDistance - distance) / (maxDistance - lo);
}

void AudioSource::LateUpdate() {
    float gain = 1.f;
    const float blend = std::clamp(std::isnan(spatialBlend) ? 0.f : spatialBlend, 0.f, 1.f);
    if (blend > 0.f) {
        // Without an active listener the gain stays 1, so the source is heard at its set volume.
        if (const AudioListener* l = AudioListener::Active()) {
            const float d = glm::length(transform().position() - l->transform().position());
            gain = 1.f - blend + blend * Rolloff(d, minDistance, maxDistance);
        }
    }
    // Only a change worth hearing goes to the mixer.
    if (std::fabs(gain - m_spatialGain) > 1e-3f || (gain == 0.f) != (m_spatialGain == 0.f)) {
        // The zero test above lets a step smaller than 1e-3 through when it reaches or leaves
        // exact silence.
        m_spatialGain = gain;
        Push();
    }
}

void AudioSource::SetVolume(float v) {
    m_volume = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
    Push();
}

void AudioSource::SetPitch(float p) {
    m_pitch = std::isnan(p) ? 1.f : std::clamp(p, AudioSystem::kMinPitch, AudioSystem::kMaxPitch);
    Push();
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    Push();
}

void AudioSource::SetOutputGroup(int group) {
    AudioSystem* a = AudioSystem::Current();
    // With no system the group is kept unchecked; SetSlot checks the range again once a slot
    // exists.
    m_group = a && a->GroupName(group).empty() ? AudioSystem::kMasterGroup : group;
    Push();
}

void AudioSource::Play() {
    const int slot = Slot();
    if (slot >= 0) AudioSystem::Current()->PlayMain(slot, m_clip);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    const int slot = Slot();
    const float scale = std::isnan(volumeScale) ? 0.f : std::max(0.f, volumeScale);
    if (slot >= 0 && clip) AudioSystem::Current()->PlayOneShot(slot, clip, scale);
}

void AudioSource::Stop() {
    AudioSystem* a = AudioSystem::Current();
    if (a && m_slot >= 0 && m_systemSerial == a->serial()) a->StopSlot(m_slot);
}

bool AudioSource::isPlaying() const {
    AudioSystem* a = AudioSystem::Current();
    return a && m_slot >= 0 && m_systemSerial == a->serial() && a->SlotPlaying(m_slot);
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace eng
