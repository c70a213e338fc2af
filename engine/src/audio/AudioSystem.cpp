/*
 * Mixes game audio in software, with SDL_mixer opening the device and decoding files. Sources hold
 * slots with volume, pitch, group and loop; each started sound is a voice pointing at a slot, so a
 * slot change reaches voices already playing. Render, called on the device thread when the config
 * is device driven, sums the voices into 16-bit frames using the gains of the group tree. One
 * mutex guards groups, slots, voices and the clip cache. Without a usable device, slots and mixer
 * values still work, but no voice starts and Render writes silence.
 */
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/Log.h"
#include "engine/audio/Haptics.h"

namespace eng {

namespace {

// The latest system constructed; the destructor clears it only if it still points there, so an
// older system dying late leaves its successor in place.
AudioSystem* g_current = nullptr;
// Never reset, so sources can tell slots of one system from those of another.
std::uint64_t g_serialCounter = 0;

struct Group {
    std::string name;
    int parent;  // -1 for the root
    float dB = 0.f;
};

struct Slot {
    bool used = false;
    const AudioSource* owner = nullptr;
    float volume = 1.f;
    float pitch = 1.f;
    int group = AudioSystem::kMasterGroup;
    bool loop = false;
};

struct Voice {
    AudioClipPtr clip;
    int slot = -1;
    bool oneShot = false;
    float scale = 1.f;
    // Read position in clip frames, fractional because pitch can move it by non-whole steps.
    double pos = 0.0;
    float gainNow = 0.f;
    bool fresh = true;  // first buffer starts at its target gain so attacks stay sharp
    std::uint64_t order = 0;
};

std::string StemOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Transparent below 0.9 of full scale, then bends smoothly towards 1 instead of wrapping or clicking.
float SoftClip(float x) {
    const float a = std::fabs(x);
    if (a <= 0.9f) return x;
    // For a = 1 this gives 0.9 + 0.1 * tanh(1), about 0.976; the result does not pass 1, which
    // keeps Render's output within 16 bits.
    const float bent = 0.9f + 0.1f * std::tanh((a - 0.9f) / 0.1f);
    return x < 0 ? -bent : bent;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::string path, int channels, std::vector<std::int16_t> samples)
    : m_name(std::move(name)), m_path(std::move(path)), m_channels(channels), m_samples(std::move(samples)) {}

struct AudioSystem::Impl {
    AudioConfig cfg;
    bool sdlAudio = false;
    bool mixOpen = false;
    bool open = false;
    bool paused = false;
    int frequency = 0;
    int channels = 0;
    std::uint64_t serial = 0;

    mutable std::mutex mu;  // guards everything below; the device thread mixes under it
    std::vector<Group> groups;
    std::vector<Slot> slots;
    std::vector<Voice> voices;
    std::uint64_t order = 0;
    std::vector<float> mix;
    std::vector<float> groupGains;

    std::unordered_map<std::string, AudioClipPtr> cache;
    std::unordered_set<std::string> failed;

    // Multiplies the gains from the group up to the root: 0.5 on Music under 0.5 on Master gives
    // 0.25. An unknown group is silent. Like the other helpers here it takes no lock, so the
    // caller must hold mu.
    float GainOf(int group) const {
        if (group < 0 || group >= static_cast<int>(groups.size())) return 0.f;
        float g = 1.f;
        for (int i = group; i >= 0; i = groups[i].parent) g *= DecibelToGain(groups[i].dB);
        return g;
    }
    int Find(std::string_view name) const {
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // Keeps the voice count bounded: the oldest one-shot goes first, else the oldest voice.
    void MakeRoom() {
        // At least 1, so the loop leaves a place for the voice that callers push next, even with a
        // limit of zero or less.
        const auto max = static_cast<std::size_t>(std::max(1, cfg.maxVoices));
        while (voices.size() >= max) {
            auto victim = voices.end();
            for (auto it = voices.begin(); it != voices.end(); ++it)
                if (it->oneShot && (victim == voices.end() || it->order < victim->order)) victim = it;
            if (victim == voices.end())
                victim = std::min_element(voices.begin(), voices.end(),
                                          [](const Voice& a, const Voice& b) { return a.order < b.order; });
            voices.erase(victim);
        }
    }
    void RemoveVoices(int slot, bool mainOnly) {
        std::erase_if(voices, [&](const Voice& v) { return v.slot == slot && (!mainOnly || !v.oneShot); });
    }
};

// len counts bytes: 4096 bytes of 16-bit stereo make 1024 frames. This runs on the audio thread,
// so Render takes the mutex itself.
static void SDLCALL DeviceCallback(void* udata, Uint8* stream, int len) {
    auto* self = static_cast<AudioSystem*>(udata);
    const int frameBytes = static_cast<int>(sizeof(std::int16_t)) * self->channels();
    if (frameBytes <= 0) return;
    self->Render(reinterpret_cast<std::int16_t*>(stream), len / frameBytes);
}

AudioSystem::AudioSystem(AudioConfig cfg) : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.cfg = cfg;
    m.frequency = cfg.frequency;  // what Render() writes while silent
    m.channels = std::max(1, cfg.channels);
    m.serial = ++g_serialCounter;
    // Positions matter: they are the group numbers that slots and FindGroup use.
    m.groups = {{"Master", -1}, {"Music", kMasterGroup}, {"Sfx", kMasterGroup}};
    g_current = this;

    if (!cfg.openDevice) {
        LogInfo("Audio: no device opened (no window); running silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        LogError("Audio: no audio driver (", SDL_GetError(), "); running silent");
        return;
    }
    m.sdlAudio = true;
    Mix_Init(MIX_INIT_OGG);  // a missing OGG decoder only matters for OGG files, which then fail to load
    // No format changes allowed: SDL converts, so clips and Render() always use exactly this format.
    if (Mix_OpenAudioDevice(cfg.frequency, AUDIO_S16SYS, cfg.channels, cfg.bufferFrames, nullptr, 0) < 0) {
        LogError("Audio: cannot open the audio device (", Mix_GetError(), "); running silent");
        return;
    }
    // Set before the format check, so the destructor closes the device even when that check
    // rejects it.
    m.mixOpen = true;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    if (format != AUDIO_S16SYS || channels <= 0) {
        LogError("Audio: the device gave an unusable format; running silent");
        return;
    }
    m.frequency = freq;
    m.channels = channels;
    m.open = true;
    // The callback may run as soon as it is hooked, so frequency, channels and open are set first.
    if (cfg.deviceDriven) Mix_HookMusic(&DeviceCallback, this);
    const char* driver = SDL_GetCurrentAudioDriver();
    LogInfo("Audio: ", driver ? driver : "?", " driver, ", freq, " Hz, ", channels, " channels");
}

AudioSystem::~AudioSystem() {
    Impl& m = *m_impl;
    // Unhooking comes first because the callback uses m_impl, which must outlive the last Render
    // call.
    if (m.mixOpen) {
        Mix_HookMusic(nullptr, nullptr);  // waits for a running callback to finish
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (m.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (g_current == this) g_current = nullptr;
}

AudioSystem* AudioSystem::Current() { return g_current; }

AudioSystem* AudioSystem::Install(Engine& engine, AudioConfig cfg) {
    return engine.AddSystem(std::make_unique<AudioSystem>(cfg));
}

bool AudioSystem::isOpen() const { return m_impl->open; }
int AudioSystem::frequency() const { return m_impl->frequency; }
int AudioSystem::channels() const { return m_impl->channels; }
std::uint64_t AudioSystem::serial() const { return m_impl->serial; }

// Amplitude gain: -20 dB above the silent limit is a factor of 0.1. At or below kSilentDb the gain
// is exactly 0, which lets Render skip the samples.
float AudioSystem::DecibelToGain(float dB) {
    if (!(dB > kSilentDb)) return 0.f;  // also catches NaN
    return std::pow(10.f, std::min(dB, kMaxDb) / 20.f);
}

bool AudioSystem::SetMixerParameter(std::string_view name, float dB) {
    std::lock_guard lock(m_impl->mu);
    const int g = m_impl->Find(name);
    if (g < 0) {
        LogWarning("Audio: the mixer has no parameter named \"", name, "\"");
        return false;
    }
    if (std::isnan(dB)) {
        LogWarning("Audio: ignored a NaN value for mixer parameter \"", name, "\"");
        return false;
    }
    m_impl->groups[g].dB = std::clamp(dB, kSilentDb, kMaxDb);
    return true;
}

std::optional<float> AudioSystem::GetMixerParameter(std::string_view name) const {
    std::lock_guard lock(m_impl->mu);
    const int g = m_impl->Find(name);
    if (g < 0) return std::nullopt;
    return m_impl->groups[g].dB;
}

int AudioSystem::FindGroup(std::string_view name) const {
    std::lock_guard lock(m_impl->mu);
    return m_impl->Find(name);
}

std::string AudioSystem::GroupName(int group) const {
    std::lock_guard lock(m_impl->mu);
    if (group < 0 || group >= static_cast<int>(m_impl->groups.size())) return {};
    return m_impl->groups[group].name;
}

float AudioSystem::GroupGain(int group) const {
    std::lock_guard lock(m_impl->mu);
    return m_impl->GainOf(group);
}

// Loads a file once and shares the clip from the cache; a path that failed is not tried again. The
// mutex is not held while the file is read and decoded, so the mixing thread does not wait on the
// disk. Needs an open device, since SDL_mixer converts the samples to the device format.
AudioClipPtr AudioSystem::LoadClip(const std::string& path) {
    Impl& m = *m_impl;
    if (!m.open) return nullptr;
    {
        std::lock_guard lock(m.mu);
        if (auto it = m.cache.find(path); it != m.cache.end()) return it->second;
        if (m.failed.count(path)) return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        LogError("Audio: cannot load sound file \"", path, "\": ", Mix_GetError());
        std::lock_guard lock(m.mu);
        m.failed.insert(path);
        return nullptr;
    }
    const std::size_t count = chunk->alen / sizeof(std::int16_t);
    // Drops an incomplete last frame: 5 samples in stereo become 4, so the clip holds whole frames
    // only.
    std::vector<std::int16_t> samples(count - count % static_cast<std::size_t>(m.channels));
    std::memcpy(samples.data(), chunk->abuf, samples.size() * sizeof(std::int16_t));
    Mix_FreeChunk(chunk);
    std::lock_guard lock(m.mu);
    if (samples.empty()) {
        LogError("Audio: sound file \"", path, "\" holds no samples");
        m.failed.insert(path);
        return nullptr;
    }
    auto clip = std::make_shared<const AudioClip>(StemOf(path), path, m.channels, std::move(samples));
    m.cache.emplace(path, clip);
    return clip;
}

void AudioSystem::UnloadUnused() {
    std::lock_guard lock(m_impl->mu);
    // A count of 1 means only the cache holds the clip; a voice playing it or a caller keeping it
    // raises the count.
    std::erase_if(m_impl->cache, [](const auto& kv) { return kv.second.use_count() == 1; });
}

std::size_t AudioSystem::cachedClipCount() const {
    std::lock_guard lock(m_impl->mu);
    return m_impl->cache.size();
}

void AudioSystem::Render(std::int16_t* out, int frames) {
    Impl& m = *m_impl;
    if (frames <= 0) return;
    std::lock_guard lock(m.mu);
    const int ch = std::max(1, m.channels);
    // Positions do not move while paused, so sounds resume where they stopped.
    if (!m.open || m.paused) {
        std::fill(out, out + static_cast<std::size_t>(frames) * ch, std::int16_t{0});
        return;
    }
    m.mix.assign(static_cast<std::size_t>(frames) * ch, 0.f);
    m.groupGains.resize(m.groups.size());
    for (std::size_t g = 0; g < m.groups.size(); ++g) m.groupGains[g] = m.GainOf(static_cast<int>(g));

    const float invFrames = 1.f / static_cast<float>(frames);
    for (Voice& v : m.voices) {
        const Slot& s = m.slots[v.slot];
        const int n = v.clip->frames();
        const bool loop = s.loop && !v.oneShot;
        // Clip frames per output frame: pitch 2 reads twice as fast. No rate ratio is needed,
        // because LoadClip's samples already have the device's rate.
        const double step = s.pitch;
        const float target = s.volume * v.scale * m.groupGains[s.group];
        // Ramps from the last buffer's gain to the new target, so a volume change does not click.
        const float g0 = v.fresh ? target : v.gainNow;
        v.fresh = false;
        v.gainNow = target;

        if (target == 0.f && g0 == 0.f) {  // silent: keep time without touching samples
            v.pos += step * frames;
            if (loop) v.pos = std::fmod(v.pos, static_cast<double>(n));
            continue;
        }
        const std::int16_t* d = v.clip->samples().data();
        float* dst = m.mix.data();
        for (int i = 0; i < frames; ++i) {
            if (v.pos >= n) {
                if (!loop) break;
                v.pos = std::fmod(v.pos, static_cast<double>(n));
            }
            // Linear interpolation: at pos 2.25 the output is 0.75 of frame 2 plus 0.25 of frame
            // 3.
            const int i0 = static_cast<int>(v.pos);
            const float fr = static_cast<float>(v.pos - i0);
            // After the last frame a loop blends into frame 0, which joins the ends, and other
            // voices blend into silence.
            const int i1 = i0 + 1 < n ? i0 + 1 : (loop ? 0 : -1);
            // i + 1 makes the last frame land on the target: over 4 frames from 0 to 1 the gain
            // runs 0.25, 0.5, 0.75, 1. The final factor brings 16-bit samples to -1..1.
            const float g = (g0 + (target - g0) * static_cast<float>(i + 1) * invFrames) * (1.f / 32768.f);
            for (int c = 0; c < ch; ++c) {
                const float a = d[i0 * ch + c];
                const float b = i1 >= 0 ? d[i1 * ch + c] : 0.f;
                dst[i * ch + c] += g * (a + (b - a) * fr);
            }
            v.pos += step;
        }
        if (loop && v.pos >= n) v.pos = std::fmod(v.pos, static_cast<double>(n));
    }
    // Loop is read from the slot here too, so switching it off lets a voice play to the clip's end
    // before it is removed.
    std::erase_if(m.voices, [&](const Voice& v) {
        return v.pos >= v.clip->frames() && !(m.slots[v.slot].loop && !v.oneShot);
    });
    const std::size_t total = static_cast<std::size_t>(frames) * ch;
    for (std::size_t i = 0; i < total; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(SoftClip(m.mix[i]) * 32767.f));
}

// A snapshot copied under the lock; its volume is slot volume times scale, without the group gain.
std::vector<VoiceInfo> AudioSystem::ActiveVoices() const {
    std::lock_guard lock(m_impl->mu);
    std::vector<VoiceInfo> out;
    for (const Voice& v : m_impl->voices) {
        const Slot& s = m_impl->slots[v.slot];
        out.push_back({v.clip->name(), s.owner, v.oneShot, s.loop && !v.oneShot, v.scale, s.volume * v.scale,
                       s.pitch, s.group, v.pos});
    }
    return out;
}

void AudioSystem::StopAll() {
    std::lock_guard lock(m_impl->mu);
    m_impl->voices.clear();
}

void AudioSystem::SetPaused(bool paused) {
    std::lock_guard lock(m_impl->mu);
    m_impl->paused = paused;
}

bool AudioSystem::paused() const {
    std::lock_guard lock(m_impl->mu);
    return m_impl->paused;
}

void AudioSystem::BeginFrame() { Haptics::Update(); }

// Slots are addressed by index and the list never shrinks, so indices held by sources stay valid
// when it grows. A reused slot is reset, so none of its former owner's settings remain.
int AudioSystem::AcquireSlot(const AudioSource* owner) {
    std::lock_guard lock(m_impl->mu);
    auto& slots = m_impl->slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].used) {
            slots[i] = Slot{};
            slots[i].used = true;
            slots[i].owner = owner;
            return static_cast<int>(i);
        }
    slots.push_back(Slot{});
    slots.back().used = true;
    slots.back().owner = owner;
    return static_cast<int>(slots.size() - 1);
}

void AudioSystem::ReleaseSlot(int slot) {
    std::lock_guard lock(m_impl->mu);
    if (slot < 0 || slot >= static_cast<int>(m_impl->slots.size())) return;
    // Voices go before the slot is freed; otherwise they would play on under the next owner's
    // settings.
    m_impl->RemoveVoices(slot, false);
    m_impl->slots[slot].used = false;
    m_impl->slots[slot].owner = nullptr;
}

void AudioSystem::SetSlot(int slot, float volume, float pitch, int group, bool loop) {
    std::lock_guard lock(m_impl->mu);
    if (slot < 0 || slot >= static_cast<int>(m_impl->slots.size())) return;
    Slot& s = m_impl->slots[slot];
    s.volume = volume;
    s.pitch = pitch;
    // Render indexes groupGains with this value unchecked, so an unknown group becomes the master
    // group.
    s.group = group >= 0 && group < static_cast<int>(m_impl->groups.size()) ? group : kMasterGroup;
    s.loop = loop;
}

// A slot has one main voice, so the old one is removed first, even when clip is null: playing
// nothing stops the current sound but leaves one-shots running.
void AudioSystem::PlayMain(int slot, const AudioClipPtr& clip) {
    std::lock_guard lock(m_impl->mu);
    if (slot < 0 || slot >= static_cast<int>(m_impl->slots.size())) return;
    m_impl->RemoveVoices(slot, true);
    if (!m_impl->open || !clip) return;
    m_impl->MakeRoom();
    m_impl->voices.push_back(Voice{clip, slot, false, 1.f, 0.0, 0.f, true, ++m_impl->order});
}

// Leaves the slot's earlier voices playing, so one-shots overlap; only MakeRoom may end an older
// voice here.
void AudioSystem::PlayOneShot(int slot, const AudioClipPtr& clip, float scale) {
    std::lock_guard lock(m_impl->mu);
    if (slot < 0 || slot >= static_cast<int>(m_impl->slots.size())) return;
    if (!m_impl->open || !clip) return;
    m_impl->MakeRoom();
    m_impl->voices.push_back(Voice{clip, slot, true, scale, 0.0, 0.f, true, ++m_impl->order});
}

void AudioSystem::StopSlot(int slot) {
    std::lock_guard lock(m_impl->mu);
    m_impl->RemoveVoices(slot, false);
}

bool AudioSystem::SlotPlaying(int slot) const {
    std::lock_guard lock(m_impl->mu);
    for (const Voice& v : m_impl->voices)
        if (v.slot == slot) return true;
    return false;
}

bool SetAudioMixerParameter(std::string_view name, float dB) {
    AudioSystem* a = AudioSystem::Current();
    return a && a->SetMixerParameter(name, dB);
}

}  // namespace eng
