/*
 * Keeps typed settings (int, float or string) in a map in memory and mirrors them to a JSON file
 * in the persistent data folder. Reads and writes go through Loaded(), which reads the file on
 * first use; setters and deletes change only the map and raise a flag. The disk is touched again
 * only when Save() finds that flag set. All functions share one static store without locking, so
 * calls must not overlap between threads.
 */
#include "engine/Prefs.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng::Prefs {
namespace {
using Value = std::variant<int, float, std::string>;
struct Store {
    bool loaded = false;
    bool changed = false;
    std::map<std::string, Value> values;
};
Store& S() {
    static Store s;
    return s;
}
std::string FilePath() { return Files::PersistentDataPath() + "/prefs.json"; }

Store& Loaded() {
    Store& s = S();
    if (s.loaded) return s;
    // Set before reading, so a missing or damaged file is tried once and not again on every call.
    s.loaded = true;
    s.values.clear();
    const std::string path = FilePath();
    auto text = Files::ReadAll(path);
    if (!text) return s;
    // With exceptions off, a syntax error yields a discarded value. That is not an object, so
    // broken text and valid JSON such as [1] take the same branch below.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        auto moved = Files::MoveAside(path, static_cast<std::uint32_t>(std::time(nullptr)));
        LogError("Preferences file ", path, " is damaged; moved to ", moved.value_or("(could not move)"),
                 ", using defaults");
        return s;
    }
    constexpr double kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // An integer beyond int falls through to the float branch: 3000000000 is kept as a float
    // rather than dropped.
    for (auto& [key, v] : j.items()) {
        // Values outside the C++ type are refused rather than cast (a cast would be undefined).
        if (v.is_number_integer() && v.get<double>() >= kIntMin && v.get<double>() <= kIntMax)
            s.values[key] = static_cast<int>(v.get<std::int64_t>());
        else if (v.is_number() && std::abs(v.get<double>()) <= kFloatMax)
            s.values[key] = static_cast<float>(v.get<double>());
        else if (v.is_string()) s.values[key] = v.get<std::string>();
        else LogWarning("Preferences: ignoring key ", key, " of unexpected type or out of range");
    }
    return s;
}
// A value stored under another type counts as missing: GetInt on a key holding a string returns
// the fallback.
template <class T> T Get(const std::string& key, const T& fallback) {
    auto& vals = Loaded().values;
    auto it = vals.find(key);
    if (it == vals.end()) return fallback;
    if (auto* p = std::get_if<T>(&it->second)) return *p;
    return fallback;
}
void Set(const std::string& key, Value v) {
    auto& s = Loaded();
    auto it = s.values.find(key);
    // Variant equality compares the held type too, so replacing int 1 with float 1 still counts as
    // a change.
    if (it != s.values.end() && it->second == v) return;
    s.values[key] = std::move(v);
    s.changed = true;
}
}  // namespace

bool HasKey(const std::string& key) { return Loaded().values.count(key) != 0; }
int GetInt(const std::string& key, int fallback) { return Get<int>(key, fallback); }
float GetFloat(const std::string& key, float fallback) {
    // A whole number is a float too: a volume written as 0 must read back as 0, not as the fallback.
    auto& vals = Loaded().values;
    auto it = vals.find(key);
    if (it != vals.end())
        if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return Get<float>(key, fallback);
}
std::string GetString(const std::string& key, const std::string& fallback) { return Get<std::string>(key, fallback); }
void SetInt(const std::string& key, int value) { Set(key, value); }
void SetFloat(const std::string& key, float value) { Set(key, value); }
void SetString(const std::string& key, const std::string& value) { Set(key, value); }

void DeleteKey(const std::string& key) {
    if (Loaded().values.erase(key)) S().changed = true;
}
void DeleteAll() {
    Loaded().values.clear();
    S().changed = true;
}

bool Save() {
    Store& s = Loaded();
    if (!s.changed) return true;
    nlohmann::json j = nlohmann::json::object();
    for (auto& entry : s.values) std::visit([&](auto& x) { j[entry.first] = x; }, entry.second);
    if (!Files::WriteAtomic(FilePath(), j.dump(1))) return false;
    // Cleared only after a successful write, so a failed Save() can simply be called again.
    s.changed = false;
    return true;
}

// Discards unsaved changes: the next Loaded() call empties the map and reads the file afresh.
void Reload() {
    S().loaded = false;
    S().changed = false;
}
}  // namespace eng::Prefs
