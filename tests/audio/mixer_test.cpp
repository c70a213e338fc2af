/*
 * Checks the audio mixer by rendering blocks by hand and reading sample values back. The fixture
 * loops a clip whose samples are all 16384 on a source in the Sfx group, so a rendered sample
 * divided by 16384 is the product of the gains applied to it. Voice state, such as position and
 * scale, is read from ActiveVoices. Time moves only as far as a test renders, which makes
 * positions and clip ends exact. The AudioDevice tests build systems of their own, to cover
 * opening a device, being pulled by one and running without one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include <engine/Engine.h>
#include <engine/Object.h>
#include <engine/audio/Audio.h>
#include <engine/audio/AudioListener.h>
#include <engine/audio/AudioSource.h>

#include "audio/audio_support.h"
#include "core/GameDatas.h"
#include "support/TestSupport.h"

using namespace eng;
using audio_test::AudioFixture;
using audio_test::WriteConstantClip;

// The gain is 10 to the power dB / 20, so -20 gives 0.1 and -40 gives 0.01. The bottom is a cut
// and not a curve: -79 still gives 1.122e-4, while -80 and below give zero. The tolerance is a
// thousandth of the expected gain plus 1e-7, so the rows that expect zero leave almost no room.
TEST(MixerGain, DecibelsMapToLinearGain) {
    struct Row {
        float dB;
        float gain;
    };
    const Row rows[] = {
        {0.f, 1.f},       {-6.0206f, 0.5f}, {-20.f, 0.1f},  {-40.f, 0.01f},
        {-79.f, 1.122e-4f}, {-80.f, 0.f},     {-200.f, 0.f},  {20.f, 10.f},
        {45.f, 10.f},  // clamped at +20 dB
        {std::numeric_limits<float>::quiet_NaN(), 0.f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(AudioSystem::DecibelToGain(r.dB), r.gain, r.gain * 1e-3f + 1e-7f) << "dB = " << r.dB;
}

class MixerTest : public AudioFixture {
protected:
    // Passes the voice limit on, so a derived fixture can run the same setup with a smaller pool.
    explicit MixerTest(int maxVoices = 48) : AudioFixture(maxVoices) {}
    void SetUp() override {
        // Checked first because LoadClip returns null on a system without a device, which would
        // make the later failures misleading.
        ASSERT_TRUE(audio->isOpen()) << "the dummy audio driver should open";
        WriteConstantClip(dir.File("half.wav"), 16384, 44100);  // 0.5 of full scale, one second
        clip = audio->LoadClip(dir.File("half.wav"));
        ASSERT_TRUE(clip);
        source = Object::Create("emitter")->AddComponent<AudioSource>();
        source->SetClip(clip);
        // Looping lets a test render for as long as it likes without the clip running out under
        // it.
        source->SetLoop(true);
        source->SetOutputGroup(audio->FindGroup("Sfx"));
    }
    ridge::test::TempDir dir;
    AudioClipPtr clip;
    // Not owned here. The component belongs to the emitter object and goes with it, so the pointer
    // must not be used once that object has been destroyed.
    AudioSource* source = nullptr;
};

TEST_F(MixerTest, GroupsAreMasterWithMusicAndSfxBelowIt) {
    EXPECT_EQ(audio->FindGroup("Master"), AudioSystem::kMasterGroup);
    const int sfx = audio->FindGroup("Sfx"), music = audio->FindGroup("Music");
    ASSERT_GE(sfx, 0);
    ASSERT_GE(music, 0);
    EXPECT_EQ(audio->FindGroup("sfx"), -1);  // names are exact

    EXPECT_TRUE(audio->SetMixerParameter("Master", -6.0206f));
    EXPECT_TRUE(audio->SetMixerParameter("Sfx", -20.f));
    // A group's gain is its own times its parent's: 0.1 for Sfx times 0.5 for Master. Music stays
    // at 0 dB and so shows Master's 0.5 alone.
    EXPECT_NEAR(audio->GroupGain(sfx), 0.05f, 1e-4f);
    EXPECT_NEAR(audio->GroupGain(music), 0.5f, 1e-4f);
    EXPECT_NEAR(audio->GroupGain(AudioSystem::kMasterGroup), 0.5f, 1e-4f);
}

TEST_F(MixerTest, ParametersAreClampedAndUnknownOnesRejected) {
    ridge::test::LogCapture log;
    EXPECT_TRUE(audio->SetMixerParameter("Sfx", -300.f));
    EXPECT_EQ(audio->GetMixerParameter("Sfx"), -80.f);
    EXPECT_TRUE(audio->SetMixerParameter("Music", 99.f));
    EXPECT_EQ(audio->GetMixerParameter("Music"), 20.f);
    EXPECT_FALSE(audio->SetMixerParameter("Voices", 0.f));
    EXPECT_FALSE(audio->GetMixerParameter("Voices").has_value());
    EXPECT_TRUE(log.Contains("Voices"));
    // Out-of-range values are clamped and accepted, but NaN has no nearest limit, so it is refused
    // and the earlier -80 stays.
    EXPECT_FALSE(audio->SetMixerParameter("Sfx", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(audio->GetMixerParameter("Sfx"), -80.f);  // kept
}

// The settings holder drives the mixer through the hook the application wires at start-up.
TEST_F(MixerTest, SettingsSetTheGroupsAndTheOutputFollows) {
    GameDatas datas;
    datas.setMixerParam = [](std::string_view name, float dB) { SetAudioMixerParameter(name, dB); };
    struct Row {
        bool sound;
        float sfxVolume;
        float musicVolume;
        float masterDb, sfxDb, musicDb;
    };
    // The volumes map to decibels in a straight line from -80 at 0 to 0 at 1, so 0.5 gives -40 and
    // 0.25 gives -60. Switching sound off moves only Master, and the Sfx and Music values stay as
    // they were set.
    const Row rows[] = {
        {true, 1.f, 1.f, 0.f, 0.f, 0.f},
        {true, 0.5f, 0.25f, 0.f, -40.f, -60.f},
        {true, 0.f, 1.f, 0.f, -80.f, 0.f},
        {false, 1.f, 1.f, -80.f, 0.f, 0.f},  // sound off silences everything under Master
    };
    source->Play();
    for (const Row& r : rows) {
        datas.SetSoundActive(r.sound);
        datas.SetSfxVolume(r.sfxVolume);
        datas.SetMusicVolume(r.musicVolume);
        SCOPED_TRACE(testing::Message() << "sound " << r.sound << " sfx " << r.sfxVolume);
        EXPECT_FLOAT_EQ(*audio->GetMixerParameter("Master"), r.masterDb);
        EXPECT_FLOAT_EQ(*audio->GetMixerParameter("Sfx"), r.sfxDb);
        EXPECT_FLOAT_EQ(*audio->GetMixerParameter("Music"), r.musicDb);
        // Music is left out because the source plays into Sfx. In the second row the gain is 0.01,
        // so the level should be about 164.
        const float gain = AudioSystem::DecibelToGain(r.masterDb) * AudioSystem::DecibelToGain(r.sfxDb);
        EXPECT_NEAR(SteadyLevel(), 16384.f * gain, 2.f);
    }
    EXPECT_TRUE(source->isPlaying());  // silenced, not stopped: turning sound on again is heard at once
}

TEST_F(MixerTest, LevelIsSourceVolumeTimesOneShotScaleTimesGroups) {
    audio->SetMixerParameter("Sfx", -6.0206f);
    source->SetVolume(0.5f);
    source->Play();
    EXPECT_NEAR(SteadyLevel(), 16384 * 0.5 * 0.5, 2);
    // The loop has to end first, or its samples would be added to those of the one-shot. After
    // that the expected level is 16384 × 0.125 = 2048, and 4096 once the source's volume is back
    // at 1.
    source->Stop();
    source->PlayOneShot(clip, 0.5f);
    EXPECT_NEAR(SteadyLevel(), 16384 * 0.5 * 0.5 * 0.5, 2);
    // Changing the source's volume reaches a one-shot already playing.
    source->SetVolume(1.f);
    EXPECT_NEAR(SteadyLevel(), 16384 * 0.5 * 0.5, 2);
}

TEST_F(MixerTest, VolumeChangesRampInsteadOfJumping) {
    source->Play();
    // Lets the voice play a block at full level, so the next block holds nothing but the change to
    // zero.
    Render(kBlock);
    source->SetVolume(0.f);
    auto block = Render(kBlock);
    EXPECT_GT(block[0], 16000);  // starts where it was
    // 16384 spread over 512 frames is about 32 a frame, so a limit of 100 means the ramp is all
    // but finished by the end of this one block.
    EXPECT_LT(block[kBlock - 1], 100);
    for (int i = 1; i < kBlock; ++i) EXPECT_LE(block[i], block[i - 1]) << i;
}

TEST_F(MixerTest, PitchSetsPlaybackSpeed) {
    WriteConstantClip(dir.File("tenth.wav"), 8000, 4410);  // 0.1 s
    AudioClipPtr shortClip = audio->LoadClip(dir.File("tenth.wav"));
    ASSERT_TRUE(shortClip);
    struct Row {
        float pitch;
        int rendered;
        bool playing;
    };
    // The clip lasts 4410 / pitch frames: 4410 at pitch 1, 2205 at 2, 8820 at 0.5 and about 3392
    // at 1.3. Each pitch has one row just short of that length and one just past it.
    const Row rows[] = {
        {1.f, 4300, true}, {1.f, 4500, false}, {2.f, 2150, true},   {2.f, 2300, false},
        {0.5f, 8700, true}, {0.5f, 8900, false}, {1.3f, 3350, true}, {1.3f, 3450, false},
    };
    // A looping voice would never end, and the rows that expect silence depend on the end.
    source->SetLoop(false);
    source->SetClip(shortClip);
    for (const Row& r : rows) {
        source->SetPitch(r.pitch);
        source->Play();
        Render(r.rendered);
        EXPECT_EQ(source->isPlaying(), r.playing) << "pitch " << r.pitch << " after " << r.rendered;
        // Ends the voice so that the next row starts at the beginning of the clip. Carrying on
        // from 4500 frames or so would spoil the shorter counts that follow.
        source->Stop();
    }
}

TEST_F(MixerTest, PitchIsClampedAndALoopKeepsRunning) {
    source->SetPitch(100.f);
    EXPECT_EQ(source->pitch(), AudioSystem::kMaxPitch);
    source->SetPitch(-1.f);
    EXPECT_EQ(source->pitch(), AudioSystem::kMinPitch);
    source->SetPitch(1.37f);
    source->Play();
    // 81920 output frames at pitch 1.37 use about 112,230 clip frames. The position therefore
    // wraps twice and ends near 24,030, inside the clip's 44100.
    for (int i = 0; i < 20; ++i) Render(4096);  // about three lengths of the clip
    auto voices = VoicesOn(source);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].loop);
    EXPECT_LT(voices[0].position, clip->frames());
    EXPECT_NEAR(Render(kBlock)[100], 16384, 2);
}

TEST_F(MixerTest, StopAndDisableSilenceTheSource) {
    source->Play();
    source->PlayOneShot(clip);
    EXPECT_EQ(VoicesOn(source).size(), 2u);
    // Stop ends the source's main voice and its one-shots alike.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Render(kBlock)[10], 0);

    source->Play();
    source->object().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    source->object().SetActive(true);
    // Gives the destruction below a playing voice to end. The check afterwards asks the audio
    // system and not the source, which no longer exists by then.
    source->Play();
    Object::Destroy(&source->object());
    engine->Frame(0);  // destruction happens at the end of the frame
    EXPECT_TRUE(audio->ActiveVoices().empty());
}

TEST_F(MixerTest, PauseHoldsEveryVoiceInPlace) {
    source->Play();
    Render(1000);
    audio->SetPaused(true);
    EXPECT_EQ(Render(kBlock)[10], 0);
    ASSERT_EQ(VoicesOn(source).size(), 1u);
    // Exactly 1000, because at pitch 1 and at the device's own rate one rendered frame uses one
    // clip frame. The paused block gave out zeros without moving the position.
    EXPECT_DOUBLE_EQ(VoicesOn(source)[0].position, 1000.0);
    audio->SetPaused(false);
    EXPECT_NEAR(Render(kBlock)[10], 16384, 2);
}

TEST_F(MixerTest, ClipsAreCachedAndBadFilesLogOnce) {
    // The fixture has already loaded this path, so the same clip object must come back.
    EXPECT_EQ(audio->LoadClip(dir.File("half.wav")), clip);
    ridge::test::LogCapture log;
    EXPECT_EQ(audio->LoadClip(dir.File("nope.wav")), nullptr);
    {
        std::FILE* f = std::fopen(dir.File("junk.wav").c_str(), "wb");
        std::fputs("not a sound at all", f);
        std::fclose(f);
    }
    EXPECT_EQ(audio->LoadClip(dir.File("junk.wav")), nullptr);
    // A failed path is remembered as well: the second try returns null again but adds no log line,
    // which the count below confirms.
    EXPECT_EQ(audio->LoadClip(dir.File("nope.wav")), nullptr);
    EXPECT_EQ(log.Count("nope.wav"), 1);
    EXPECT_EQ(log.Count("junk.wav"), 1);
}

class SmallVoicePool : public MixerTest {
protected:
    // Four voices are few enough for a handful of one-shots to overflow the pool.
    SmallVoicePool() : MixerTest(4) {}
};

TEST_F(SmallVoicePool, TheOldestOneShotMakesRoom) {
    source->Play();  // the main loop must survive
    auto* other = Object::Create("other")->AddComponent<AudioSource>();
    // Seven voices are asked for and four exist. The loop keeps one, so shots 4, 5 and 6 remain.
    // The rising scales act as labels: the oldest survivor is the one at 0.4.
    for (int i = 0; i < 6; ++i) other->PlayOneShot(clip, 0.1f * (i + 1));
    auto voices = audio->ActiveVoices();
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_EQ(VoicesOn(source).size(), 1u);
    auto shots = VoicesOn(other);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_NEAR(shots.front().scale, 0.4f, 1e-6f);  // the first three were dropped
}

TEST(AudioDevice, OpensTheDummyDriverAt44kStereo) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Built without an engine, and still becomes the current system.
    AudioSystem audio;
    ASSERT_TRUE(audio.isOpen());
    EXPECT_EQ(audio.frequency(), 44100);
    EXPECT_EQ(audio.channels(), 2);
    EXPECT_EQ(AudioSystem::Current(), &audio);
}

// The device thread pulls sound by itself: a loop started on the main thread moves on without Render().
TEST(AudioDevice, TheDevicePullsTheMixWithoutHelp) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ridge::test::TempDir dir;
    WriteConstantClip(dir.File("a.wav"), 1000, 4410);
    EngineConfig cfg;
    cfg.fixedDt = true;
    Engine engine(cfg);
    // Installed with the default configuration, unlike the fixture's, which turns off deviceDriven
    // so that nothing but the test renders.
    AudioSystem* audio = AudioSystem::Install(engine);
    ASSERT_TRUE(audio->isOpen());
    auto* source = Object::Create("s")->AddComponent<AudioSource>();
    source->SetClip(audio->LoadClip(dir.File("a.wav")));
    source->SetLoop(true);
    source->Play();
    double position = 0.0;
    // Polls, since the device thread starts in its own time. The clip lasts only 0.1 s, so the
    // loop setting is what keeps exactly one voice alive on each pass.
    for (int i = 0; i < 300 && position == 0.0; ++i) {  // gives up after about 3 s
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto voices = audio->ActiveVoices();
        ASSERT_EQ(voices.size(), 1u);
        position = voices[0].position;
    }
    EXPECT_GT(position, 0.0);
}

TEST(AudioDevice, RunsSilentWhenNoDeviceOpensOrNoneIsWanted) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    ridge::test::TempDir dir;
    WriteConstantClip(dir.File("a.wav"), 1000, 100);
    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "the device cannot be opened" : "no device wanted");
        // Wanted: a driver that does not exist. Not wanted: SDL's dummy driver, which always opens.
        setenv("SDL_AUDIODRIVER", wanted ? "no-such-driver" : "dummy", 1);
        ridge::test::LogCapture log;
        AudioConfig cfg;
        cfg.openDevice = wanted;
        AudioSystem audio(cfg);
        EXPECT_FALSE(audio.isOpen());
        EXPECT_EQ(log.Count("running silent"), 1);
        // The file exists and is valid, so null here comes from the missing device. It is also
        // returned without adding to the log.
        EXPECT_EQ(audio.LoadClip(dir.File("a.wav")), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);  // no second complaint
        EXPECT_TRUE(audio.SetMixerParameter("Master", -80.f));
        EXPECT_EQ(audio.GetMixerParameter("Master"), -80.f);
        std::int16_t buf[64];
        // Filled with a value other than zero, so the zeros checked below must have been written
        // by Render. The 64 samples are 32 stereo frames.
        std::fill(std::begin(buf), std::end(buf), std::int16_t{7});
        audio.Render(buf, 32);
        for (auto v : buf) EXPECT_EQ(v, 0);
    }
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

TEST(SpatialAudio, RolloffTable) {
    struct Case { float d, lo, hi, gain; };
    // Between the two distances the gain is lo / d × (hi - d) / (hi - lo). At 20 that is 0.5 ×
    // 0.875 = 0.4375. The second factor brings the gain down to zero at the far edge, so there is
    // no step there.
    const Case cases[] = {
        {0.f, 10.f, 90.f, 1.f},  {10.f, 10.f, 90.f, 1.f},
        {20.f, 10.f, 90.f, 0.5f * 70.f / 80.f},  // inverse distance, eased over the range
        {90.f, 10.f, 90.f, 0.f}, {500.f, 10.f, 90.f, 0.f},
        {20.f, 10.f, 5.f, 0.f},  // a range the wrong way round: silent past the near edge
        {std::numeric_limits<float>::quiet_NaN(), 10.f, 90.f, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioSource::Rolloff(c.d, c.lo, c.hi), c.gain, 1e-5f) << c.d << " in " << c.lo << ".." << c.hi;
}

// The newest enabled listener hears; a spatial source's voice follows its distance to it.
TEST_F(MixerTest, SpatialSourceFadesWithItsDistanceToTheActiveListener) {
    // The attenuation is worked out during a frame, so moving an object or changing the blend
    // shows in spatialGain only after one has run.
    auto frame = [&] { engine->Frame(0); };
    source->spatialBlend = 1.f;
    source->minDistance = 10.f;
    source->maxDistance = 90.f;
    source->transform().SetPosition({30.f, 0.f, 0.f});
    source->Play();
    frame();
    EXPECT_FLOAT_EQ(source->spatialGain(), 1.f) << "no listener: the source's own volume";

    auto* camera = Object::Create("camera")->AddComponent<AudioListener>();
    auto* car = Object::Create("car")->AddComponent<AudioListener>();
    car->transform().SetPosition({10.f, 0.f, 0.f});
    EXPECT_EQ(AudioListener::Active(), car);
    frame();
    // The car stands at 10 and the source at 30, so the distance is 20 and the gain 0.4375.
    // Measured from the camera at 0 it would be 0.25, which tells the two listeners apart.
    EXPECT_NEAR(source->spatialGain(), AudioSource::Rolloff(20.f, 10.f, 90.f), 1e-4f);
    ASSERT_FALSE(audio->ActiveVoices().empty());
    EXPECT_NEAR(audio->ActiveVoices().front().volume, source->spatialGain(), 1e-4f) << "the mixer gets the attenuated volume";
    EXPECT_FLOAT_EQ(source->volume(), 1.f) << "the volume a caller set stays what it set";

    // Half spatial: half of the fall-off.
    source->spatialBlend = 0.5f;
    // The blend mixes full volume with the fall-off: 0.5 + 0.5 × 0.4375 = 0.71875.
    frame();
    EXPECT_NEAR(source->spatialGain(), 0.5f + 0.5f * AudioSource::Rolloff(20.f, 10.f, 90.f), 1e-4f);

    // The car goes: the camera's listener (at 0, 0, 0) takes over.
    Object::Destroy(&car->object());
    // Two frames are run: the car is removed at the end of the first, and the second works out the
    // gain from the camera. At distance 30 that is 0.5 + 0.5 × 0.25 = 0.625.
    frame();
    frame();
    EXPECT_EQ(AudioListener::Active(), camera);
    EXPECT_NEAR(source->spatialGain(), 0.5f + 0.5f * AudioSource::Rolloff(30.f, 10.f, 90.f), 1e-4f);
}
