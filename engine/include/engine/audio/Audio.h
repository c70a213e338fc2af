#pragma once
// The audio platform: one output device, a mixer of decibel groups, cached clips and the voices that
// play them. Mixing is done here (not by SDL_mixer's channels) so that pitch can change smoothly while a
// loop plays and group volumes apply at once to everything already playing.
//
// Mixer groups form a tree: "Master" is the root, "Music" and "Sfx" are its children. A group's linear
// gain is 10^(dB/20); -80 dB and below is exact silence. A voice is heard at
//   source volume x one-shot scale x gain of its group x gains of every ancestor group.
//
// If the device cannot be opened the system logs it once and runs silent: clips do not load, play calls
// do nothing and nothing reports playing. The mixer parameters still keep their values.
// Main thread only, except Render(), which the device thread calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"

namespace eng {

class AudioSource;

struct AudioConfig {
    int frequency = 44100;
    int channels = 2;
    int bufferFrames = 1024;  // device buffer; 23 ms at 44.1 kHz
    int maxVoices = 48;       // sounds heard at once; the oldest one-shot is dropped past that
    // When false the device is opened but never pulls sound: playback advances only through Render().
    // Tests and offline captures use it for exact, repeatable output.
    bool deviceDriven = true;
    // When false no device is opened at all (a run without a window, which nobody listens to):
    // playback keeps time as it does when no device can be opened, and quitting does not wait for
    // the audio driver's threads.
    bool openDevice = true;
};

// A decoded sound, converted to the device's rate and channel count (16-bit interleaved).
class AudioClip {
public:
    AudioClip(std::string name, std::string path, int channels, std::vector<std::int16_t> samples);
    const std::string& name() const { return m_name; }  // file name without folder and extension
    const std::string& path() const { return m_path; }
    int channels() const { return m_channels; }
    int frames() const { return m_channels ? static_cast<int>(m_samples.size()) / m_channels : 0; }
    const std::vector<std::int16_t>& samples() const { return m_samples; }

private:
    std::string m_name;
    std::string m_path;
    int m_channels;
    std::vector<std::int16_t> m_samples;
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// What one playing voice is doing, for tests and debug overlays.
struct VoiceInfo {
    std::string clipName;
    const AudioSource* source = nullptr;  // the source it plays on
    bool oneShot = false;      // PlayOneShot voice (else the source's main clip)
    bool loop = false;
    float scale = 1.f;         // one-shot volume scale
    float volume = 0.f;        // source volume x scale, before the groups
    float pitch = 1.f;
    int group = 0;
    double position = 0.0;     // frames into the clip
};

class AudioSystem final : public System {
public:
    static constexpr float kSilentDb = -80.f;
    static constexpr float kMaxDb = 20.f;
    static constexpr int kMasterGroup = 0;
    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 4.f;

    explicit AudioSystem(AudioConfig cfg = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The one live audio system, or null. AudioSources find it through this.
    static AudioSystem* Current();
    // Start-up in one call: opens the device and adds the system to the engine.
    static AudioSystem* Install(Engine& engine, AudioConfig cfg = {});

    bool isOpen() const;  // false = running silent
    // The output format (the device's; the requested one while silent).
    int frequency() const;
    int channels() const;

    // --- Mixer ---
    // Sets an exposed parameter ("Master", "Music", "Sfx") in decibels, clamped to [-80, 20].
    // An unknown name logs a warning and returns false.
    bool SetMixerParameter(std::string_view name, float dB);
    std::optional<float> GetMixerParameter(std::string_view name) const;
    // Index of a group by name, or -1.
    int FindGroup(std::string_view name) const;
    std::string GroupName(int group) const;
    // Linear gain a voice in this group gets from the group and its ancestors.
    float GroupGain(int group) const;
    // 10^(dB/20), with exactly 0 at -80 dB and below.
    static float DecibelToGain(float dB);

    // --- Clips ---
    // Loads a WAV or OGG file (cached by path). A file that is missing or unreadable logs one error and
    // gives null, now and on later calls. Silent mode gives null without logging.
    AudioClipPtr LoadClip(const std::string& path);
    // Drops cached clips that nothing else holds.
    void UnloadUnused();
    std::size_t cachedClipCount() const;

    // --- Output ---
    // Mixes the next `frames` frames into `out` (frames x channels() samples) and advances every voice.
    // The device calls it; with deviceDriven = false tests call it. Silent mode writes zeros.
    void Render(std::int16_t* out, int frames);
    std::vector<VoiceInfo> ActiveVoices() const;
    void StopAll();
    // While paused (the application went to the background) the output is silent and every voice
    // holds its place; resuming carries on where it stopped.
    void SetPaused(bool paused);
    bool paused() const;

    // The device's haptics are pumped from the loop too (multi-pulse patterns).
    void BeginFrame() override;

    struct Impl;

private:
    friend class AudioSource;
    int AcquireSlot(const AudioSource* owner);
    void ReleaseSlot(int slot);
    void SetSlot(int slot, float volume, float pitch, int group, bool loop);
    void PlayMain(int slot, const AudioClipPtr& clip);
    void PlayOneShot(int slot, const AudioClipPtr& clip, float scale);
    void StopSlot(int slot);
    bool SlotPlaying(int slot) const;
    std::uint64_t serial() const;

    std::unique_ptr<Impl> m_impl;
};

// Null-safe forwarding for code that may run before or without an audio system (settings, tests).
bool SetAudioMixerParameter(std::string_view name, float dB);

}  // namespace eng
