/*
 * Turns a JSON table of sounds into lists that are searched by name. Load reads and parses the
 * text, then runs the same template over the effect list and the music list, resolving clip files
 * against the table's own folder. Problems go straight to the log, and loading carries on with
 * whatever is usable. FindSfx then scans the effects in file order, which is what decides between
 * duplicate names.
 */
#include "core/sound/AudioLibrairy.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include <engine/Files.h>
#include <engine/Log.h>

#include "core/config/DataReader.h"

namespace {

// "data/audio/sounds.json" gives "data/audio" and a bare "sounds.json" gives ".". For
// "/sounds.json" the result is empty, which still works because the caller adds the slash.
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads one list ("SfxList" or "MusicList") into entries of type T.
template <class T>
std::vector<T> ReadList(const nlohmann::json& root, const char* key, const std::string& file,
                        const std::string& folder) {
    std::vector<T> out;
    auto it = root.find(key);
    // An absent list is accepted without a log line, unlike one of the wrong type.
    if (it == root.end()) return out;
    if (!it->is_array()) {
        eng::LogError("Audio table ", file, ": \"", key, "\" is not an array");
        return out;
    }
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& e = (*it)[i];
        const std::string where = eng::Cat("Audio table ", file, ": ", key, "[", i, "]");
        // The order matters: indexing a const JSON object with a missing key is undefined, so
        // contains must be tested before each lookup.
        if (!e.is_object() || !e.contains("audioClip") || !e["audioClip"].is_string() ||
            !e.contains("file") || !e["file"].is_string()) {
            eng::LogError(where, " needs the strings \"audioClip\" and \"file\"; skipped");
            continue;
        }
        T entry;
        entry.audioClip.name = e["audioClip"].get<std::string>();
        const std::string rel = e["file"].get<std::string>();
        entry.audioClip.path = !rel.empty() && rel[0] == '/' ? rel : folder + "/" + rel;
        if (auto v = e.find("volume"); v != e.end()) {
            // A number too large for a float, such as 1e39, is refused as well. The entry is still
            // kept, with its initial volume.
            if (IsFloatNumber(*v)) {
                entry.volume = v->get<float>();
            } else {
                eng::LogError(where, " (\"", entry.audioClip.name, "\"): \"volume\" is not a number; using 0.8");
            }
        }
        // Must run before the move below empties the name. The duplicate is still appended, but
        // FindSfx stops at the earlier one.
        if (!seen.insert(entry.audioClip.name).second)
            eng::LogWarning(where, ": \"", entry.audioClip.name, "\" is listed again; the first one is used");
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace

const Sfx* AudioLibrairy::FindSfx(std::string_view name) const {
    // The result points into SfxList, so it is valid only while that vector is neither changed nor
    // destroyed.
    for (const Sfx& s : SfxList)
        if (s.audioClip.name == name) return &s;
    return nullptr;
}

AudioLibrairy AudioLibrairy::Load(const std::string& jsonPath) {
    AudioLibrairy lib;
    auto text = eng::Files::ReadAll(jsonPath);
    if (!text) {
        eng::LogError("Audio table ", jsonPath, " cannot be read; no sounds will play");
        return lib;
    }
    // With exceptions turned off, bad text comes back as a discarded value, which the next test
    // catches.
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        eng::LogError("Audio table ", jsonPath, " is not a JSON object; no sounds will play");
        return lib;
    }
    const std::string folder = FolderOf(jsonPath);
    lib.SfxList = ReadList<Sfx>(root, "SfxList", jsonPath, folder);
    lib.MusicList = ReadList<Music>(root, "MusicList", jsonPath, folder);
    return lib;
}

std::string AudioLibrairy::DefaultPath() { return eng::Files::Asset("audio/sounds.json"); }
