#pragma once
// The shipped table of named sounds (data/audio/sounds.json). Each entry names a sound and the file
// that holds it; the sound manager plays entries by name.
#include <string>
#include <string_view>
#include <vector>

// The sound an entry stands for: its name (what game code asks for) and its file.
struct AudioClipRef {
    std::string name;
    std::string path;  // absolute, resolved against the table's folder
};

struct Sfx {
    AudioClipRef audioClip;
    float volume = 0.8f;
};

struct Music {
    AudioClipRef audioClip;
    float volume = 0.8f;
};

struct AudioLibrairy {
    std::vector<Sfx> SfxList;
    std::vector<Music> MusicList;  // shipped for completeness; nothing plays music

    // The first effect whose name equals `name` exactly (case-sensitive), or null.
    const Sfx* FindSfx(std::string_view name) const;

    // Reads a table file. Problems are logged with the file and entry; bad entries are skipped and a
    // missing or broken file gives an empty library, so play goes on without those sounds.
    static AudioLibrairy Load(const std::string& jsonPath);
    // data/audio/sounds.json in the shipped assets.
    static std::string DefaultPath();
};
