#pragma once
// Symbols drawn from the shipped DejaVu Sans fonts (both weights carry these glyphs), used as icon
// labels: a Text with one of these strings draws the symbol in the label's colour and size.
namespace eng::Icons {
inline constexpr const char* Close = "\u2715";
inline constexpr const char* Check = "\u2714";
inline constexpr const char* Star = "\u2605";
inline constexpr const char* Gear = "\u2699";
inline constexpr const char* Play = "\u25B6";
inline constexpr const char* Back = "\u25C0";
inline constexpr const char* Home = "\u2302";
inline constexpr const char* Music = "\u266B";
inline constexpr const char* Flag = "\u2691";
inline constexpr const char* Retry = "\u21BB";
inline constexpr const char* Crown = "\u265B";
inline constexpr const char* Info = "\u2139";
inline constexpr const char* Warning = "\u26A0";
inline constexpr const char* Heart = "\u2665";
inline constexpr const char* Gem = "\u25C6";
}  // namespace eng::Icons
