/*
 * Checks how named sounds become voices: which source plays them, at what level, looping or not,
 * and what happens when a name, a file or a source is missing. Most manager tests use a small
 * hand-made table with clips of known constant level and read the result from ActiveVoices or from
 * rendered samples. A second group loads the table the game ships and examines the files
 * themselves for presence, length, peak level and seamless loops. The last test feeds damaged
 * tables to the loader and checks what survives and what is logged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <engine/Files.h>
#include <engine/Object.h>
#include <engine/audio/Audio.h>
#include <engine/audio/AudioSource.h>

#include "audio/audio_support.h"
#include "core/Singleton.h"
#include "core/sound/AudioLibrairy.h"
#include "core/sound/SoundManager.h"
#include "support/TestSupport.h"

using namespace eng;
using audio_test::AudioFixture;
using audio_test::WriteConstantClip;

namespace {

// The first string is the name used for lookup and the second is the file to load. They are
// independent, which is why "Beep" can play long.wav.
Sfx Entry(const std::string& name, const std::string& path, float volume) {
    Sfx s;
    s.audioClip = {name, path};
    s.volume = volume;
    return s;
}

}  // namespace

class SoundManagerTest : public AudioFixture {
protected:
    // The two clips differ in level and in file name, so a test can tell which one plays from the
    // samples or from the voice's clipName. "Broken" is a valid entry whose file does not exist,
    // which is a different failure from a name that is not in the table.
    void SetUp() override {
        ASSERT_TRUE(audio->isOpen());
        WriteConstantClip(dir.File("long.wav"), 10000, 44100);
        WriteConstantClip(dir.File("other.wav"), 5000, 44100);
        AudioLibrairy lib;
        lib.SfxList = {Entry("Beep", dir.File("long.wav"), 0.5f), Entry("Hum", dir.File("other.wav"), 0.8f),
                       Entry("Broken", dir.File("missing.wav"), 0.8f),
                       Entry("Beep", dir.File("other.wav"), 0.1f)};  // a later duplicate is never used
        manager = Object::Create("SoundManager")->AddComponent<SoundManager>();
        // Hands the table over directly, so these tests do not depend on the shipped one.
        manager->SetAudioLibrairy(lib);
        car = Object::Create("car")->AddComponent<AudioSource>();
        sfxGroup = audio->FindGroup("Sfx");
    }

    ridge::test::TempDir dir;
    SoundManager* manager = nullptr;
    // Stands for a source that belongs to some other object and is lent to the manager for a call.
    AudioSource* car = nullptr;
    int sfxGroup = -1;
};

TEST_F(SoundManagerTest, OwnSourcesPlayIntoTheSfxGroup) {
    ASSERT_NE(manager->sfxSource(), nullptr);
    ASSERT_NE(manager->ambianceSource(), nullptr);
    // Separate sources let the ambience be stopped or changed in volume without touching the
    // effects that are playing.
    EXPECT_NE(manager->sfxSource(), manager->ambianceSource());
    EXPECT_EQ(manager->sfxSource()->outputGroup(), sfxGroup);
    EXPECT_EQ(manager->ambianceSource()->outputGroup(), sfxGroup);
}

TEST_F(SoundManagerTest, NamesMatchExactlyAndTheFirstEntryWins) {
    ridge::test::LogCapture log;
    const Sfx* beep = manager->GetSfxByName("Beep");
    ASSERT_NE(beep, nullptr);
    // 0.5 comes from the first "Beep"; the later duplicate has 0.1.
    EXPECT_FLOAT_EQ(beep->volume, 0.5f);
    EXPECT_EQ(manager->GetSfxByName("beep"), nullptr);
    EXPECT_TRUE(log.Contains("There is no SFX named beep in the Audio Librairy"));
}

TEST_F(SoundManagerTest, PlaySfxIsAOneShotAtEntryVolumeTimesFactor) {
    manager->PlaySfx("Beep");
    manager->PlaySfx("Beep", 0.5f);
    auto voices = VoicesOn(manager->sfxSource());
    ASSERT_EQ(voices.size(), 2u);  // overlapping, not restarted
    for (auto& v : voices) {
        EXPECT_TRUE(v.oneShot);
        EXPECT_FALSE(v.loop);
        EXPECT_EQ(v.clipName, "long");
        EXPECT_EQ(v.group, sfxGroup);
    }
    // The volume goes into each shot's scale and not onto the shared source, so overlapping
    // effects keep their own levels: 0.5 × 1 and 0.5 × 0.5.
    EXPECT_FLOAT_EQ(voices[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(voices[1].scale, 0.25f);
    // The two scales add up to 0.75, so the sample is 7500. Sample 8 already has the full value,
    // so a new voice starts at its level without a ramp.
    EXPECT_NEAR(Render(16)[8], 10000 * 0.75, 2);  // both heard together
}

TEST_F(SoundManagerTest, LoopOnSourceRoutesSetsVolumeClipAndLoops) {
    EXPECT_EQ(manager->PlaySfxLoopOnSource(car, "Hum", 0.5f), car);
    EXPECT_EQ(car->outputGroup(), sfxGroup);
    // The entry's 0.8 times the caller's 0.5. For a loop the volume is set on the source itself,
    // which the caller can go on adjusting while it plays.
    EXPECT_FLOAT_EQ(car->volume(), 0.4f);
    ASSERT_TRUE(car->clip());
    EXPECT_EQ(car->clip()->name(), "other");
    EXPECT_TRUE(car->loop());
    EXPECT_TRUE(car->isPlaying());
    // 12 × 4096 = 49152 frames, more than the 44100 in the clip, so only a loop can still be
    // playing.
    for (int i = 0; i < 12; ++i) Render(4096);  // past the clip's one second
    EXPECT_TRUE(car->isPlaying());
    // The car's motor code drives the loop's level and pitch while it plays.
    car->SetVolume(0.0f);
    car->SetPitch(1.3f);
    // A volume of zero mutes the loop but keeps its voice, so the motor can fade back in without
    // being started again.
    ASSERT_EQ(VoicesOn(car).size(), 1u);
    EXPECT_FLOAT_EQ(VoicesOn(car)[0].pitch, 1.3f);
}

TEST_F(SoundManagerTest, OnSourceWithoutOnceOverlaps) {
    manager->PlaySfxLoopOnSource(car, "Hum", 1.f);
    // With the last argument false the sound is added as a one-shot, and the source's own clip and
    // loop carry on beneath it.
    EXPECT_EQ(manager->PlaySfxOnSource(car, "Beep", 0.5f, false), car);
    manager->PlaySfxOnSource(car, "Beep", 1.f, false);
    auto voices = VoicesOn(car);
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_FALSE(voices[0].oneShot);
    // Voices are listed oldest first: the loop, then the shot at 0.5 × 0.5, then the one at 0.5 ×
    // 1.
    EXPECT_FLOAT_EQ(voices[1].scale, 0.25f);
    EXPECT_FLOAT_EQ(voices[2].scale, 0.5f);
    EXPECT_EQ(car->clip()->name(), "other");  // the loop's clip is left alone
}

TEST_F(SoundManagerTest, OnSourceWithOnceDoesNothingWhileTheSourcePlays) {
    // With the last argument true the sound becomes the source's main clip, without looping, and
    // its volume goes on the source: 0.8 × 0.5 = 0.4.
    manager->PlaySfxOnSource(car, "Hum", 0.5f, true);
    ASSERT_TRUE(car->isPlaying());
    EXPECT_EQ(car->clip()->name(), "other");
    EXPECT_FLOAT_EQ(car->volume(), 0.4f);
    EXPECT_FALSE(car->loop());

    // Moves the clip on by a known amount. A restart would put the position back at zero, while an
    // ignored call leaves it at 1000.
    Render(1000);
    manager->PlaySfxOnSource(car, "Beep", 1.f, true);
    auto voices = VoicesOn(car);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clipName, "other");
    EXPECT_NEAR(voices[0].position, 1000.0, 1e-9);  // not restarted
    EXPECT_FLOAT_EQ(car->volume(), 0.4f);

    // 45100 frames have now been rendered in total, past the clip's 44100. The same call that was
    // ignored above is accepted once the source is silent.
    Render(44100);  // the clip ends
    ASSERT_FALSE(car->isPlaying());
    manager->PlaySfxOnSource(car, "Beep", 1.f, true);
    EXPECT_TRUE(car->isPlaying());
    EXPECT_EQ(car->clip()->name(), "long");
    EXPECT_FLOAT_EQ(car->volume(), 0.5f);
}

TEST_F(SoundManagerTest, AmbianceLoopsAndReplacesThePreviousOne) {
    manager->PlayAmbiance("Hum", 0.8f);
    // The first ambience must be gone, not layered beneath: one voice is left, at 0.5 × 0.8 = 0.4.
    manager->PlayAmbiance("Beep", 0.8f);
    auto voices = VoicesOn(manager->ambianceSource());
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clipName, "long");
    EXPECT_TRUE(voices[0].loop);
    EXPECT_FLOAT_EQ(manager->ambianceSource()->volume(), 0.4f);
    manager->StopAmbiance();
    EXPECT_FALSE(manager->ambianceSource()->isPlaying());
}

TEST_F(SoundManagerTest, UnknownNamesLogAndPlayNothing) {
    // A loop with known settings, at 0.8 × 0.25 = 0.2, gives each failed call something it could
    // disturb.
    manager->PlaySfxLoopOnSource(car, "Hum", 0.25f);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"PlaySfx", [&] { manager->PlaySfx("Nope"); }},
        {"PlaySfx volume", [&] { manager->PlaySfx("Nope", 1.f); }},
        {"PlaySfxLoopOnSource", [&] { EXPECT_EQ(manager->PlaySfxLoopOnSource(car, "Nope", 1.f), car); }},
        {"PlaySfxOnSource", [&] { EXPECT_EQ(manager->PlaySfxOnSource(car, "Nope", 1.f, false), car); }},
        {"PlaySfxOnSource once", [&] { EXPECT_EQ(manager->PlaySfxOnSource(car, "Nope", 1.f, true), car); }},
        {"PlayAmbiance", [&] { manager->PlayAmbiance("Nope", 0.8f); }},
    };
    for (auto& [what, call] : calls) {
        // A new capture for each call, so the count of one belongs to that call alone.
        ridge::test::LogCapture log;
        call();
        EXPECT_EQ(log.Count("There is no SFX named Nope in the Audio Librairy"), 1) << what;
        ASSERT_EQ(audio->ActiveVoices().size(), 1u) << what;  // only the loop set up above
        EXPECT_EQ(car->clip()->name(), "other") << what;
        EXPECT_FLOAT_EQ(car->volume(), 0.2f) << what;
    }
}

TEST_F(SoundManagerTest, AnEntryWhoseFileIsMissingLogsItsNameOnceAndPlaysNothing) {
    ridge::test::LogCapture log;
    manager->PlaySfx("Broken");
    manager->PlaySfxLoopOnSource(car, "Broken", 1.f);
    manager->PlayAmbiance("Broken", 1.f);
    EXPECT_TRUE(audio->ActiveVoices().empty());
    // Successful loop playback would have set this flag, so false shows that the file was checked
    // before the source was changed.
    EXPECT_FALSE(car->loop());  // the source was not touched
    // Three different calls hit the same broken entry, yet the manager complains only about the
    // first.
    EXPECT_EQ(log.Count("Sound Broken cannot play"), 1);
    EXPECT_EQ(log.Count("missing.wav"), 2);  // the loader's line and the manager's line
}

TEST_F(SoundManagerTest, NullSourcesAreRefused) {
    ridge::test::LogCapture log;
    EXPECT_EQ(manager->PlaySfxLoopOnSource(nullptr, "Hum", 1.f), nullptr);
    EXPECT_EQ(manager->PlaySfxOnSource(nullptr, "Hum", 1.f, true), nullptr);
    EXPECT_EQ(log.Count("no source"), 2);
    EXPECT_TRUE(audio->ActiveVoices().empty());
}

TEST_F(SoundManagerTest, SoundOffSilencesEverythingTheManagerPlays) {
    manager->PlayAmbiance("Hum", 1.f);
    manager->PlaySfxLoopOnSource(car, "Beep", 1.f);
    Render(512);
    // The ambience gives 5000 × 0.8 = 4000 and the loop 10000 × 0.5 = 5000, so about 9000 is heard
    // before anything is silenced.
    EXPECT_GT(Render(512)[100], 4000);
    audio->SetMixerParameter("Master", AudioSystem::kSilentDb);
    EXPECT_EQ(SteadyLevel(), 0);
    // Master goes back to 0 dB first, so the second silence can come only from the Sfx group. Both
    // sources must be routed there for it to hold.
    audio->SetMixerParameter("Master", 0.f);
    audio->SetMixerParameter("Sfx", AudioSystem::kSilentDb);
    EXPECT_EQ(SteadyLevel(), 0);
}

// ---------------------------------------------------------------- the shipped table

namespace {

// The sounds the game asks for by name, and one ambience per environment.
const char* const kRequired[] = {
    "Click", "Pop up", "Unlock Content", "Checkpoint", "Diamond", "Diamond Special", "Motor Start",
    "Level Won", "Level Failed", "Motor Idle low", "Motor Idle high 2", "Tire on Rocks",
    "Ambiance Green", "Ambiance Beach", "Ambiance Snow", "Ambiance Lava", "Ambiance Mars",
    "Ambiance RockySea", "Ambiance Forest",
};
// The subset of the required names that plays continuously, and so has to join end to start
// without a click. One-time sounds such as "Click" or "Level Won" are left out.
const char* const kLoops[] = {
    "Motor Idle low", "Motor Idle high 2", "Tire on Rocks", "Ambiance Green", "Ambiance Beach",
    "Ambiance Snow", "Ambiance Lava", "Ambiance Mars", "Ambiance RockySea", "Ambiance Forest",
};

// Mono 16-bit PCM samples of a WAV file as written by the generator.
std::vector<std::int16_t> ReadMonoWav(const std::string& path) {
    // Stays empty if the file cannot be opened or has no data chunk. Callers therefore check the
    // size before using front() or back().
    std::vector<std::int16_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // Skips the 12-byte RIFF header and then walks from chunk to chunk. Each one starts with a
    // four-character id and a little-endian 32-bit size. The fmt chunk is passed over unread, so
    // the caller must know that the file is mono and 16-bit.
    for (std::size_t p = 12; p + 8 <= bytes.size();) {
        const std::uint32_t size = bytes[p + 4] | bytes[p + 5] << 8 | bytes[p + 6] << 16 | bytes[p + 7] << 24;
        if (std::equal(bytes.begin() + p, bytes.begin() + p + 4, "data")) {
            // Bounded by the chunk and by the file, so a data size larger than what is there ends
            // at the last whole sample.
            for (std::size_t i = p + 8; i + 1 < p + 8 + size && i + 1 < bytes.size(); i += 2)
                out.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes takes up 8 + 5 + 1 = 14.
        p += 8 + size + (size & 1);
    }
    return out;
}

}  // namespace

class ShippedAudioTable : public AudioFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(audio->isOpen());
        ridge::test::LogCapture log;
        lib = AudioLibrairy::Load(std::string(RIDGE_SOURCE_DATA_DIR) + "/audio/sounds.json");
        // The streamed message is evaluated only when the check fails, and then there is at least
        // one line for front() to return.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
    AudioLibrairy lib;
};

// How the game reaches it: the singleton creates the manager, which reads the shipped table on first use.
TEST_F(ShippedAudioTable, TheSingletonPlaysShippedSounds) {
    const std::string oldAssets = Files::AssetsPath();
    // Has to come before the first Instance call, since the manager looks for its table under this
    // path. The old path is put back at the end for the tests that follow.
    Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    SoundManager* manager = Singleton<SoundManager>::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Singleton<SoundManager>::Instance(), manager);
    manager->PlaySfx("Click");
    manager->PlayAmbiance("Ambiance Forest", 0.8f);
    auto voices = audio->ActiveVoices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].source, manager->sfxSource());
    // The voice reports the clip's own name, taken from the file, and not the table's "Click".
    EXPECT_EQ(voices[0].clipName, "click");
    EXPECT_EQ(voices[1].source, manager->ambianceSource());
    EXPECT_TRUE(voices[1].loop);
    Files::SetAssetsPath(oldAssets);
}

TEST_F(ShippedAudioTable, HoldsEverySoundTheGamePlays) {
    for (const char* name : kRequired) EXPECT_NE(lib.FindSfx(name), nullptr) << name;
}

TEST_F(ShippedAudioTable, EveryEntryLoads) {
    ASSERT_FALSE(lib.SfxList.empty());
    std::uintmax_t bytes = 0;
    for (const Sfx& s : lib.SfxList) {
        AudioClipPtr clip = audio->LoadClip(s.audioClip.path);
        ASSERT_TRUE(clip) << s.audioClip.name << ": " << s.audioClip.path;
        // 44100 / 50 is 882 frames, or 20 ms at the device rate. Anything shorter is more likely a
        // broken file than a sound.
        EXPECT_GT(clip->frames(), 44100 / 50) << s.audioClip.name;
        EXPECT_GT(s.volume, 0.f) << s.audioClip.name;
        EXPECT_LE(s.volume, 1.f) << s.audioClip.name;
        // Counted per entry, so a file that two entries share adds its size twice. The limit below
        // is 3,670,016 bytes.
        bytes += std::filesystem::file_size(s.audioClip.path);
    }
    EXPECT_LT(bytes, 3.5 * 1024 * 1024) << "keep the shipped sounds small";
}

TEST_F(ShippedAudioTable, LoopsJoinWithoutAClickAndNothingClips) {
    for (const Sfx& s : lib.SfxList) {
        auto x = ReadMonoWav(s.audioClip.path);
        ASSERT_GT(x.size(), 100u) << s.audioClip.name;
        int peak = 0;
        for (auto v : x) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Full scale is 32767, so this leaves a small margin below the point where samples would
        // be cut off.
        EXPECT_LT(peak, 32000) << s.audioClip.name << " is at full scale";
    }
    for (const char* name : kLoops) {
        const Sfx* s = lib.FindSfx(name);
        ASSERT_NE(s, nullptr) << name;
        auto x = ReadMonoWav(s->audioClip.path);
        ASSERT_GT(x.size(), 1000u) << name;
        // The jump from the last sample back to the first must look like any other step.
        std::vector<int> steps;
        for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
        // Only the value at the 99 percent position is needed, so a partial sort will do. With
        // 1001 samples there are 1000 steps and the index is 990, which leaves nine steps at or
        // above it. Using this rather than the maximum keeps one stray jump in the sound from
        // excusing an equally large one at the join.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        const int typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::abs(x.front() - x.back()), typical) << name;
    }
}

TEST(AudioLibrairyLoad, DamagedTablesAreReportedAndSkipped) {
    struct Row {
        const char* what;
        const char* json;
        std::size_t entries;
        const char* logged;  // fragment of the expected error, or empty
    };
    // The rows separate three outcomes. A file or list of the wrong shape yields no entries. An
    // entry without a file is dropped and the ones after it are kept. A volume of the wrong type
    // is reported, but its entry stays usable.
    const Row rows[] = {
        {"good", R"({"SfxList":[{"audioClip":"A","file":"a.wav","volume":0.5}],"MusicList":[]})", 1, ""},
        {"volume left out", R"({"SfxList":[{"audioClip":"A","file":"a.wav"}]})", 1, ""},
        {"not JSON", R"({"SfxList":[)", 0, "is not a JSON object"},
        {"list is not an array", R"({"SfxList":{"audioClip":"A"}})", 0, "is not an array"},
        {"entry without file", R"({"SfxList":[{"audioClip":"A"},{"audioClip":"B","file":"b.wav"}]})", 1,
         "SfxList[0] needs"},
        {"volume is text", R"({"SfxList":[{"audioClip":"A","file":"a.wav","volume":"loud"}]})", 1,
         "\"volume\" is not a number"},
    };
    ridge::test::TempDir dir;
    for (const Row& r : rows) {
        // Each row overwrites the same file, so the loader has to read it afresh every time.
        const std::string path = dir.File("sounds.json");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(r.json, f);
        std::fclose(f);
        ridge::test::LogCapture log;
        AudioLibrairy lib = AudioLibrairy::Load(path);
        EXPECT_EQ(lib.SfxList.size(), r.entries) << r.what;
        if (*r.logged) EXPECT_TRUE(log.Contains(r.logged)) << r.what;
        else EXPECT_TRUE(log.lines().empty()) << r.what;
        for (const Sfx& s : lib.SfxList) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: a relative "a.wav" must have become a path inside the table's own directory.
            EXPECT_EQ(s.audioClip.path.rfind(dir.path() + "/", 0), 0u) << "files resolve beside the table";
            // Covers the rows where the volume is left out or is text: the entry must end up with
            // an audible default and not with zero.
            EXPECT_GT(s.volume, 0.f);
        }
    }
    ridge::test::LogCapture log;
    // A missing table gives an empty library and a log line naming the file, so the caller still
    // has an object it can query.
    EXPECT_TRUE(AudioLibrairy::Load(dir.File("absent.json")).SfxList.empty());
    EXPECT_TRUE(log.Contains("absent.json"));
}
