#pragma once
// ISO-8601 round-trip date-times of the services' answers and preferences.
#include <cstdint>
#include <optional>
#include <string>

namespace MDTime {
// "2026-12-25T01:51:26Z".
std::string FormatIso(std::int64_t utcSeconds);
// "YYYY-MM-DDTHH:MM:SS" with optional fraction and "Z" or "+hh:mm"/"-hh:mm"; no zone reads as UTC.
std::optional<std::int64_t> ParseIso(const std::string& text);
}  // namespace MDTime
