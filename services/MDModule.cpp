/*
 * Builds the text of the modules' log lines and hands it to the engine log. A module's message
 * first gets its name tag from MDFormatLog, then its colour wrap from MDDebug::Log; warnings and
 * errors carry the tag without a colour. Nothing here tests logEnabled: the module templates do so
 * before they call.
 */
#include "services/MDModule.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>

std::string MDDebug::HexRGB(eng::Color c) {
    static const char* k = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 3; ++i) {
        // Clamping keeps v within 0 to 255, so both digit lookups stay inside the table: 0.5 gives
        // 127.5, rounds to 128 and prints "80".
        const int v = static_cast<int>(std::lround(std::clamp(c[i], 0.f, 1.f) * 255.f));
        s += k[v >> 4];
        s += k[v & 15];
    }
    return s;
}

void MDDebug::Log(std::string_view message, eng::Color colour) {
    eng::LogInfo("<color=#", HexRGB(colour), ">", message, "</color>");
}

void MDDebug::Log(std::string_view message, std::string_view colour) {
    eng::LogInfo("<color=", colour, ">", message, "</color>");
}

std::string MDFormatLog(std::string_view name, std::string_view message) {
    const auto b = name.find_first_not_of(" \t\r\n");
    const auto e = name.find_last_not_of(" \t\r\n");
    // A name of nothing but blanks has no first character to cut from, so it yields an empty tag,
    // "[MD ]".
    const std::string_view trimmed = b == std::string_view::npos ? std::string_view{} : name.substr(b, e - b + 1);
    return eng::Cat("[MD ", trimmed, "] ", message);
}

void MDLogWarningLine(const std::string& line) { eng::LogWarning(line); }
void MDLogErrorLine(const std::string& line) { eng::LogError(line); }
