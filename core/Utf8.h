#pragma once
// Minimal UTF-8 checks shared by the save reader and writer.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utf8 {

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when it is malformed
// (stray continuation byte, truncated sequence, overlong form, surrogate, past U+10FFFF).
inline std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t minCp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1Fu; minCp = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0Fu; minCp = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07u; minCp = 0x10000; }
    else return 0;
    if (text.size() - at < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(at + k) & 0x3Fu);
    }
    if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

inline bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace utf8
