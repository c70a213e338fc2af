#pragma once
// Colours are linear RGBA floats in 0..1.
#include <glm/vec4.hpp>

namespace eng {

using Color = glm::vec4;

namespace Colors {
inline constexpr Color White{1.f, 1.f, 1.f, 1.f};
inline constexpr Color Black{0.f, 0.f, 0.f, 1.f};
inline constexpr Color Clear{0.f, 0.f, 0.f, 0.f};
inline constexpr Color Red{1.f, 0.f, 0.f, 1.f};
inline constexpr Color Green{0.f, 1.f, 0.f, 1.f};
inline constexpr Color Blue{0.f, 0.f, 1.f, 1.f};
}  // namespace Colors

// Hex "#RRGGBB" or "#RRGGBBAA" (the '#' is optional). Malformed text gives `fallback`.
Color ColorFromHex(const char* hex, Color fallback = Colors::White);

}  // namespace eng
