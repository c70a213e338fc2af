#pragma once
// Shared by the audio tests: WAV writing, a manually pumped audio system inside an engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <engine/Engine.h>
#include <engine/audio/Audio.h>

namespace audio_test {

inline void WriteWav(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& samples) {
    auto put32 = [](std::FILE* f, std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [](std::FILE* f, std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, static_cast<std::uint16_t>(channels));
    put32(f, static_cast<std::uint32_t>(rate));
    put32(f, static_cast<std::uint32_t>(rate * channels * 2));
    put16(f, static_cast<std::uint16_t>(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

// A clip at the device's own format (44.1 kHz stereo) so no resampling blurs the numbers.
inline void WriteConstantClip(const std::string& path, std::int16_t value, int frames) {
    WriteWav(path, 44100, 2, std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, value));
}

// An engine with an audio system that only advances when the test renders.
class AudioFixture : public ::testing::Test {
protected:
    static constexpr int kBlock = 512;

    explicit AudioFixture(int maxVoices = 48) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::AudioConfig ac;
        ac.deviceDriven = false;
        ac.maxVoices = maxVoices;
        audio = eng::AudioSystem::Install(*engine, ac);
    }

    // Renders `frames` frames and returns the left channel.
    std::vector<std::int16_t> Render(int frames) {
        std::vector<std::int16_t> buf(static_cast<std::size_t>(frames) * 2);
        audio->Render(buf.data(), frames);
        std::vector<std::int16_t> left(frames);
        for (int i = 0; i < frames; ++i) left[i] = buf[static_cast<std::size_t>(i) * 2];
        return left;
    }
    // Level once any gain ramp has settled: the second block after a change.
    int SteadyLevel() {
        Render(kBlock);
        return Render(kBlock)[kBlock / 2];
    }
    std::vector<eng::VoiceInfo> VoicesOn(const eng::AudioSource* source) const {
        std::vector<eng::VoiceInfo> out;
        for (auto& v : audio->ActiveVoices())
            if (v.source == source) out.push_back(v);
        return out;
    }

    std::unique_ptr<eng::Engine> engine;
    eng::AudioSystem* audio = nullptr;
};

}  // namespace audio_test
