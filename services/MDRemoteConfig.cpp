/*
 * Keeps one process-wide table of configuration values behind a facade whose provider can be
 * swapped through two hooks. Defaults are registered first; a fetch then goes to the hooked
 * provider, or to the built-in one when the hook is empty. When the provider answers, the
 * overrides are laid over the table and only then is the caller told. Overrides wait in a map of
 * their own until such an answer, so setting one does not change what readers see at once. Nothing
 * here takes a lock.
 */
#include "services/MDRemoteConfig.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <engine/Log.h>

namespace {

struct FacadeState {
    eng::Event<> initialisation;
    std::function<void(const MDRemoteValues&)> setDefaultValues;
    std::function<void(MDRemoteConfig::FetchCallback)> fetchVariables;
    // Unset until something needs the table, which lets readers tell "nothing registered yet" from
    // an empty table.
    std::optional<MDRemoteValues> values;
    std::map<std::string, std::string, std::less<>> overrides;
};

FacadeState& State() {
    static FacadeState s;
    return s;
}

// The built-in provider: no network, every fetch answers at once with what is registered.
void LocalSetDefaultValues(const MDRemoteValues& defaults) {
    auto& s = State();
    // Has to run before the ValuesDictionary call below, which creates the table and would silence
    // this first-time message.
    if (!s.values) eng::LogInfo("[MD Remote Config] Initialization of the remote config via the set default value");
    MDRemoteValues& values = MDRemoteConfig::ValuesDictionary();
    for (const auto& [key, value] : defaults) {
        // The first value stays: a key registered as 5 and again as 7 remains 5. Values set by an
        // override survive a repeated registration the same way.
        if (values.contains(key)) {
            eng::LogInfo("[MD Remote Config] Default variable already set : ", key, "=", value.ToString());
            continue;
        }
        values.emplace(key, value);
    }
}

void LocalFetchVariables(MDRemoteConfig::FetchCallback callback) {
    // Called for its side effect: the table exists after a fetch even if no default was ever
    // registered.
    MDRemoteConfig::ValuesDictionary();
    eng::LogInfo("[Remote Config] No remote service: registered defaults in use");
    if (callback) callback();
}

void ApplyOverrides() {
    auto& s = State();
    // Leaving early also avoids creating the table when there is nothing to override.
    if (s.overrides.empty()) return;
    MDRemoteValues& values = MDRemoteConfig::ValuesDictionary();
    for (const auto& [key, text] : s.overrides) {
        auto it = values.find(key);
        if (it == values.end()) {
            eng::LogWarning("[Remote Config] Override of unregistered key ignored: ", key);
            continue;
        }
        // The entry becomes Text whatever kind it had, so an integer 3 overridden with "5" now
        // holds the text "5". The former value is not kept.
        it->second = MDRemoteValue::Text(text);
        eng::LogInfo("[Remote Config] Override: ", key, "=", text);
    }
}

}  // namespace

std::string MDRemoteValue::ToString() const {
    switch (kind()) {
        case Kind::Null: return {};
        case Kind::Integer: return std::to_string(std::get<std::int64_t>(m_v));
        case Kind::Boolean: return std::get<bool>(m_v) ? "True" : "False";
        case Kind::Text: return std::get<std::string>(m_v);
        case Kind::Number: {
            const double d = std::get<double>(m_v);
            // NaN and the infinities are named here because to_chars would spell them "nan" and
            // "inf".
            if (std::isnan(d)) return "NaN";
            if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
            char buf[64];
            // Gives 0.1 as "0.1" and 1.0 as "1"; the longest such form is far below 64 characters.
            auto res = std::to_chars(buf, buf + sizeof buf, d);  // shortest round-trip form
            return std::string(buf, res.ptr);
        }
    }
    return {};
}

eng::Event<>& MDRemoteConfig::Initialisation() { return State().initialisation; }

void MDRemoteConfig::Init() { State().initialisation.Raise(); }

// Returned by reference so that a provider can assign itself; an empty hook selects the built-in
// provider.
std::function<void(const MDRemoteValues&)>& MDRemoteConfig::SetDefaultValuesHook() {
    return State().setDefaultValues;
}

std::function<void(MDRemoteConfig::FetchCallback)>& MDRemoteConfig::FetchVariablesHook() {
    return State().fetchVariables;
}

void MDRemoteConfig::SetDefaultValues(const MDRemoteValues& defaults) {
    auto& s = State();
    if (s.setDefaultValues) s.setDefaultValues(defaults);
    else LocalSetDefaultValues(defaults);
}

void MDRemoteConfig::FetchValue(FetchCallback callback) {
    // The overrides go in between the provider's answer and the caller, whoever the provider is.
    auto done = [cb = std::move(callback)] {
        // Runs when the provider answers, not when the fetch is asked for, so overrides added in
        // between still count. The provider must have its values in the table before it calls
        // back, or they would replace the overrides.
        ApplyOverrides();
        if (cb) cb();
    };
    auto& s = State();
    if (s.fetchVariables) s.fetchVariables(std::move(done));
    else LocalFetchVariables(std::move(done));
}

// Null means either no table yet or an unknown key. The pointer leads into the table itself and is
// dead after Reset.
const MDRemoteValue* MDRemoteConfig::GetValueByKey(std::string_view key) {
    auto& s = State();
    if (!s.values) return nullptr;
    auto it = s.values->find(key);
    return it == s.values->end() ? nullptr : &it->second;
}

const MDRemoteValues* MDRemoteConfig::GetValuesDictionary() {
    auto& s = State();
    return s.values ? &*s.values : nullptr;
}

MDRemoteValues& MDRemoteConfig::ValuesDictionary() {
    auto& s = State();
    if (!s.values) s.values.emplace();
    return *s.values;
}

// Splits at the first '=' only: "A=B=C" sets A to "B=C", and "A=" sets an empty text. "=B" is
// refused for its missing key, and error is written only on refusal.
bool MDRemoteConfig::AddOverride(std::string_view keyEqualsValue, std::string* error) {
    const auto eq = keyEqualsValue.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        if (error) *error = eng::Cat("expected KEY=VALUE, got \"", keyEqualsValue, "\"");
        return false;
    }
    SetOverride(std::string(keyEqualsValue.substr(0, eq)), std::string(keyEqualsValue.substr(eq + 1)));
    return true;
}

// A second override of the same key replaces the first, and it reaches the table with the next
// answered fetch.
void MDRemoteConfig::SetOverride(std::string key, std::string text) {
    State().overrides[std::move(key)] = std::move(text);
}

// Values already overridden in the table stay as they are; only later fetches are affected.
void MDRemoteConfig::ClearOverrides() { State().overrides.clear(); }

const std::map<std::string, std::string, std::less<>>& MDRemoteConfig::Overrides() {
    return State().overrides;
}

void MDRemoteConfig::Reset() {
    auto& s = State();
    s.initialisation.Clear();
    s.setDefaultValues = nullptr;
    s.fetchVariables = nullptr;
    // Drops the table itself rather than emptying it, so lookups return null again until it is
    // recreated.
    s.values.reset();
    s.overrides.clear();
}
