/*
 * Resolves a sound name to a table entry, turns the entry's path into a clip through ClipOf, and
 * hands that clip to a source at the entry's volume times the caller's. Awake creates the two
 * sources owned here. Before it has run, PlaySfx and PlayAmbiance only look the name up, while the
 * methods taking a source still work and get their group from SfxGroup.
 */
#include "core/sound/SoundManager.h"

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/audio/AudioSource.h>

void SoundManager::Awake() {
    m_sfxSource = object().AddComponent<eng::AudioSource>();
    m_ambianceSource = object().AddComponent<eng::AudioSource>();
    m_sfxSource->SetOutputGroup(SfxGroup());
    // Ambience follows the effects volume: there is no music for it to belong with.
    m_ambianceSource->SetOutputGroup(SfxGroup());
    m_ambianceSource->SetLoop(true);
}

// Falls back to the master group both without an audio system and when the lookup gives a negative
// index.
int SoundManager::SfxGroup() const {
    eng::AudioSystem* a = eng::AudioSystem::Current();
    const int g = a ? a->FindGroup("Sfx") : -1;
    return g >= 0 ? g : eng::AudioSystem::kMasterGroup;
}

const AudioLibrairy& SoundManager::audioLibrairy() {
    if (!m_libraryLoaded) {
        m_audioLibrairy = AudioLibrairy::Load(AudioLibrairy::DefaultPath());
        // Set whatever Load returned, so a disappointing table is not loaded again on every
        // lookup.
        m_libraryLoaded = true;
    }
    return m_audioLibrairy;
}

void SoundManager::SetAudioLibrairy(AudioLibrairy library) {
    m_audioLibrairy = std::move(library);
    // Keeps the lazy load from overwriting the table just set.
    m_libraryLoaded = true;
    // The new table may give a known clip name another file, so its failure must be loggable
    // again.
    m_reportedBroken.clear();
}

const Sfx* SoundManager::GetSfxByName(std::string_view name) {
    if (const Sfx* s = audioLibrairy().FindSfx(name)) return s;
    eng::LogError("There is no SFX named ", name, " in the Audio Librairy");
    return nullptr;
}

// A null clip has two meanings, told apart by `failed`: false when no audio system is open, true
// when the file did not load. Callers that test only `failed` still set up their source in a
// silent run, with a null clip.
eng::AudioClipPtr SoundManager::ClipOf(const Sfx& sfx, bool* failed) {
    *failed = false;
    eng::AudioSystem* a = eng::AudioSystem::Current();
    if (!a || !a->isOpen()) return nullptr;
    eng::AudioClipPtr clip = a->LoadClip(sfx.audioClip.path);
    if (!clip) {
        *failed = true;
        // insert reports true only for a name not yet in the set, which limits the log to one line
        // per clip name.
        if (m_reportedBroken.insert(sfx.audioClip.name).second)
            eng::LogError("Sound ", sfx.audioClip.name, " cannot play: its file ", sfx.audioClip.path,
                          " did not load");
    }
    return clip;
}

void SoundManager::PlaySfx(std::string_view name) { PlaySfx(name, 1.f); }

void SoundManager::PlaySfx(std::string_view name, float volume) {
    const Sfx* sfx = GetSfxByName(name);
    if (!sfx || !m_sfxSource) return;
    bool failed = false;
    eng::AudioClipPtr clip = ClipOf(*sfx, &failed);
    if (clip) m_sfxSource->PlayOneShot(clip, sfx->volume * volume);
}

eng::AudioSource* SoundManager::PlaySfxLoopOnSource(eng::AudioSource* source, std::string_view name, float volume) {
    const Sfx* sfx = GetSfxByName(name);
    // An unknown name leaves the source untouched and hands it back, so a caller can assign the
    // result over its own pointer.
    if (!sfx) return source;
    if (!source) {
        eng::LogError("Sound ", name, ": no source to loop it on");
        return nullptr;
    }
    bool failed = false;
    eng::AudioClipPtr clip = ClipOf(*sfx, &failed);
    if (failed) return source;
    source->SetOutputGroup(m_sfxSource ? m_sfxSource->outputGroup() : SfxGroup());
    source->SetVolume(sfx->volume * volume);
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();
    return source;
}

eng::AudioSource* SoundManager::PlaySfxOnSource(eng::AudioSource* source, std::string_view name, float volume,
                                                 bool once) {
    const Sfx* sfx = GetSfxByName(name);
    if (!sfx) return source;
    if (!source) {
        eng::LogError("Sound ", name, ": no source to play it on");
        return nullptr;
    }
    bool failed = false;
    eng::AudioClipPtr clip = ClipOf(*sfx, &failed);
    if (failed) return source;
    source->SetOutputGroup(m_sfxSource ? m_sfxSource->outputGroup() : SfxGroup());
    if (!once) {
        // The volume travels with the shot, e.g. entry 0.5 x 0.8 = 0.4; the source's own volume is
        // not set here.
        source->PlayOneShot(clip, sfx->volume * volume);
    } else if (!source->isPlaying()) {
        source->SetClip(clip);
        source->SetVolume(sfx->volume * volume);
        source->SetLoop(false);
        source->Play();
    }
    return source;
}

void SoundManager::PlayAmbiance(std::string_view name, float volume) {
    const Sfx* sfx = GetSfxByName(name);
    if (!sfx || !m_ambianceSource) return;
    bool failed = false;
    eng::AudioClipPtr clip = ClipOf(*sfx, &failed);
    // Leaving before the source is touched lets the previous ambience go on when the new file
    // fails.
    if (failed) return;
    m_ambianceSource->SetVolume(sfx->volume * volume);
    m_ambianceSource->SetClip(clip);
    m_ambianceSource->SetLoop(true);
    m_ambianceSource->Play();
    eng::LogInfo("Ambiance: ", name);
}

void SoundManager::StopAmbiance() {
    if (m_ambianceSource) m_ambianceSource->Stop();
}

void SoundManager::StopSfx() {
    if (m_sfxSource) m_sfxSource->Stop();
}
