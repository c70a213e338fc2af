/*
 * Keeps one tuning entry per controller kind in a table shared by the whole program, fills it from
 * JSON and copies entries onto cars. A file is read into a local table that replaces the shared
 * one only after its entries and keys have passed, so a bad file cannot leave a mixture. The first
 * request for a tuning triggers the load. Template components use the same field reader but keep
 * their result to themselves.
 */
#include "race/opponents/OpponentTemplates.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Templates.h>

#include "race/opponents/AutomatedCarController.h"

namespace opponent_templates {
namespace {

constexpr const char* kShippedFile = "config/opponents.json";
// Indexed by OpponentKind, so the order must follow the enum: Classic 0, Newer 1, Tournament 2.
constexpr std::array<const char*, 3> kKeys{"classic", "newer", "tournament"};

struct State {
    std::array<OpponentTuning, 3> tuning{};
    // Means that a load was tried or a text was accepted, not that the shipped file was good.
    bool loaded = false;
};
State& Shared() {
    static State s;
    return s;
}

// A missing key counts as success and leaves `out` alone, which is how the NaN "unset" default
// survives. Written values must be finite, so a file cannot produce that marker itself.
bool Point(const nlohmann::json& j, const char* key, glm::vec2& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        !std::isfinite((*it)[0].get<float>()) || !std::isfinite((*it)[1].get<float>())) {
        error = std::string(key) + ": must be [x, y]";
        return false;
    }
    out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return true;
}

bool Positive(const nlohmann::json& j, const char* key, float& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number() || !std::isfinite(it->get<float>()) || !(it->get<float>() > 0.f)) {
        error = std::string(key) + ": must be a positive number";
        return false;
    }
    out = it->get<float>();
    return true;
}

template <class T>
void Register(const char* type, OpponentKind kind) {
    // `kind` is captured by value because the callback outlives this call.
    eng::Templates::RegisterComponent(type, [kind](eng::Object& o, const nlohmann::json& j, std::string& error) {
        // Starts from the built-in values, not from the shared table: fields left out here do not
        // pick up what the shipped file says.
        OpponentTuning t;
        if (!ReadTuning(j, kind, t, error)) return false;  // nothing is added for a bad field
        Apply(t, *o.AddComponent<T>());
        return true;
    });
}

}  // namespace

// `f` is filled field by field and may be half written when this returns false. Both callers here
// pass a scratch object and drop it on failure.
bool ReadTuning(const nlohmann::json& j, OpponentKind kind, OpponentTuning& f, std::string& error) {
    if (!j.is_object()) {
        error = "must be an object";
        return false;
    }
    // Presence alone is refused, whatever the value, so a scale that would have no effect on the
    // other controllers is reported instead of ignored.
    for (const char* key : {"maxSpeedScale", "firstRaceScale"})
        if (j.contains(key) && kind != OpponentKind::Newer) {
            error = std::string(key) + ": only the newer opponent works out its own top speed";
            return false;
        }
    if (!Positive(j, "firstRaceScale", f.firstRaceScale, error)) return false;
    // Positive has already ruled out zero and below, which leaves the range (0, 1].
    if (f.firstRaceScale > 1.f) {
        error = "firstRaceScale: must be at most 1";
        return false;
    }
    if (!Positive(j, "maxSpeed", f.maxSpeed, error) || !Positive(j, "maxSpeedScale", f.maxSpeedScale, error) ||
        !Positive(j, "minGroundDistanceToActivate", f.minGroundDistanceToActivate, error))
        return false;
    if (auto it = j.find("drivableLayers"); it != j.end()) {
        // The parser stores non-negative literals as unsigned, but JSON built in code from an int
        // is signed; the second test lets that in too. Negative numbers and fractions fail both.
        if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<long long>() >= 0)) {
            error = "drivableLayers: must be a layer mask (unsigned integer)";
            return false;
        }
        // Checked at 64 bits before narrowing: 4294967296 would be cut to 0, which means "use the
        // configuration's layers".
        if (it->get<unsigned long long>() > 0xFFFFFFFFull) {
            error = "drivableLayers: must fit 32 layers";
            return false;
        }
        f.drivableLayers = static_cast<std::uint32_t>(it->get<unsigned long long>());
    }
    return Point(j, "frontDetection", f.frontDetection, error) && Point(j, "backDetection", f.backDetection, error);
}

bool LoadTuningText(std::string_view text, const std::string& fileName, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = fileName + ": " + message;
        return false;
    };
    // The false turns exceptions off; a syntax error comes back as a discarded value instead.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("must be an object");
    // Begins with the built-in values rather than the tuning in force, so a controller left out of
    // the file goes back to its defaults.
    std::array<OpponentTuning, 3> next{};
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        auto it = root.find(kKeys[i]);
        if (it == root.end()) continue;  // built-in values for that controller
        std::string why;
        if (!ReadTuning(*it, static_cast<OpponentKind>(i), next[i], why)) return fail(std::string(kKeys[i]) + "." + why);
    }
    // Catches misspelt controller names, which the loop above would take for a missing entry.
    for (const auto& [key, value] : root.items()) {
        (void)value;
        if (key.starts_with('_')) continue;  // comments
        if (key != kKeys[0] && key != kKeys[1] && key != kKeys[2]) return fail(key + ": unknown opponent (classic, newer, tournament)");
    }
    // The only place where a parsed file reaches the shared table; the error returns all lie
    // before it.
    Shared().tuning = next;
    Shared().loaded = true;
    return true;
}

void LoadShippedTuning() {
    State& s = Shared();
    s.loaded = true;  // one attempt per run: a bad file is reported once, not every race
    const std::string path = eng::Files::Asset(kShippedFile);
    const std::optional<std::string> text = eng::Files::ReadAll(path);
    if (!text) {
        eng::LogError("Opponents: cannot read ", path, "; opponents keep their built-in tuning");
        return;
    }
    std::string error;
    if (!LoadTuningText(*text, path, &error)) eng::LogError("Opponents: ", error, "; opponents keep their built-in tuning");
}

// The reference points into the shared table, so a later load or reset changes the values behind
// it. Copy the entry to keep it.
const OpponentTuning& Tuning(OpponentKind kind) {
    if (!Shared().loaded) LoadShippedTuning();
    return Shared().tuning[static_cast<std::size_t>(kind)];
}

void ResetTuning() { Shared() = State{}; }

void Apply(const OpponentTuning& t, AutomatedCarController& c) {
    c.m_maxSpeed = t.maxSpeed;
    c.m_minGroundDistanceToActivate = t.minGroundDistanceToActivate;
    c.m_drivableLayers = t.drivableLayers;
    c.m_frontDetection = t.frontDetection;
    c.m_backDetection = t.backDetection;
    // The two scales exist only on the newer controller. ReadTuning refuses them for the other
    // kinds, so nothing read from a file is lost here.
    if (auto* newer = dynamic_cast<NewAutomatedCarController*>(&c)) {
        newer->m_maxSpeedScale = t.maxSpeedScale;
        newer->m_firstRaceScale = t.firstRaceScale;
    }
}

void RegisterTemplates() {
    Register<AutomatedCarController>("AutomatedCarController", OpponentKind::Classic);
    Register<NewAutomatedCarController>("NewAutomatedCarController", OpponentKind::Newer);
    Register<TournamentAutomatedCarController>("TournamentAutomatedCarController", OpponentKind::Tournament);
}

}  // namespace opponent_templates
