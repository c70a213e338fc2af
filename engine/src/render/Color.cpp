/*
 * Parses six or eight hex digits, with or without a leading #, into a colour of floats from 0 to
 * 1, and returns the fallback for null, another length or a bad digit.
 */
#include "engine/render/Color.h"

#include <cstring>

namespace eng {

Color ColorFromHex(const char* hex, Color fallback) {
    if (!hex) return fallback;
    if (*hex == '#') ++hex;
    const size_t n = std::strlen(hex);
    if (n != 6 && n != 8) return fallback;
    // Alpha starts at 255, so six digits give an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[i * 2 + static_cast<size_t>(k)];
            unsigned d;
            if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
            else return fallback;
            // High digit first: 8f gives 8 * 16 + 15 = 143.
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    return {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
}

}  // namespace eng
