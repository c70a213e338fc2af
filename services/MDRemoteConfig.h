#pragma once
// Facade of the remote-configuration family: the only way game code reaches remote values.
//
// The game registers its keys with defaults (SetDefaultValues), asks for a fetch (FetchValue) and,
// in the fetch callback, reads each key with GetValueByKey. A provider module fills the two
// single-slot hooks and owns the values; while no provider has filled them, a built-in local
// provider answers every fetch at once (inside FetchValue) with the registered defaults.
//
// Overrides (the --remote KEY=VALUE flag) are applied by the facade after every fetch, whoever the
// provider is, exactly as if the server had sent that text for a registered key.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <engine/Event.h>

// One remote value. Registered defaults are integers; a server answer holds numbers (double),
// booleans or text. Readers use the text form.
class MDRemoteValue {
public:
    enum class Kind { Null, Integer, Number, Boolean, Text };

    MDRemoteValue() = default;
    static MDRemoteValue Integer(std::int64_t v) { return MDRemoteValue(Storage(v)); }
    static MDRemoteValue Number(double v) { return MDRemoteValue(Storage(v)); }
    static MDRemoteValue Boolean(bool v) { return MDRemoteValue(Storage(v)); }
    static MDRemoteValue Text(std::string v) { return MDRemoteValue(Storage(std::move(v))); }

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    // Integer "12"; a number in its shortest round-trip form, whole numbers without a decimal part
    // ("1", "0.5"); a boolean "True"/"False"; text unchanged; null "".
    std::string ToString() const;

    bool operator==(const MDRemoteValue&) const = default;

private:
    using Storage = std::variant<std::monostate, std::int64_t, double, bool, std::string>;
    explicit MDRemoteValue(Storage v) : m_v(std::move(v)) {}
    Storage m_v;
};

using MDRemoteValues = std::map<std::string, MDRemoteValue, std::less<>>;

class MDRemoteConfig {
public:
    using FetchCallback = std::function<void()>;

    // Raised by Init(): the remote-config manager's first frame starts the providers.
    static eng::Event<>& Initialisation();
    static void Init();

    // Single-slot hooks filled by the provider when it is created (assigning replaces the previous).
    static std::function<void(const MDRemoteValues&)>& SetDefaultValuesHook();
    static std::function<void(FetchCallback)>& FetchVariablesHook();

    // Registers keys with defaults; a key already registered keeps its value.
    static void SetDefaultValues(const MDRemoteValues& defaults);
    // Fetches; `callback` runs exactly once, after success or failure.
    static void FetchValue(FetchCallback callback);

    // The current value of a registered key; null for an unknown key or before any registration.
    static const MDRemoteValue* GetValueByKey(std::string_view key);
    // The whole map; null before any registration.
    static const MDRemoteValues* GetValuesDictionary();
    // Providers: the map of current values, created on first use.
    static MDRemoteValues& ValuesDictionary();

    // "KEY=VALUE": the text VALUE replaces KEY's value after every fetch. False (and *error) when
    // the argument has no '=' or an empty key.
    static bool AddOverride(std::string_view keyEqualsValue, std::string* error = nullptr);
    static void SetOverride(std::string key, std::string text);
    static void ClearOverrides();
    static const std::map<std::string, std::string, std::less<>>& Overrides();

    // Back to a fresh process state: no values, no overrides, built-in provider (tests).
    static void Reset();
};
