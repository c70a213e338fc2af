#pragma once
// Facts about the device the game runs on.
#include <cstdint>
#include <string>

namespace eng::Platform {

// English name of the system language ("English", "French", ...), from the locale settings.
std::string SystemLanguage();
void SetSystemLanguageOverride(std::string language);  // tests; empty clears
// Whether the device believes it can reach the network. Settable (tests, --offline).
bool IsNetworkReachable();
void SetNetworkReachable(bool reachable);
// Stable random id for this install, kept in the preferences.
std::string DeviceUniqueId();
// Whole seconds since 1970-01-01 UTC, fraction dropped. A fixed clock can be set (tests, replays).
std::uint32_t UtcNowSeconds();
void SetUtcOverride(std::uint32_t seconds);  // 0 clears
// Advances an overridden clock (tests: "two days later").
void AdvanceUtcOverride(std::int64_t seconds);

}  // namespace eng::Platform
