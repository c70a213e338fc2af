#pragma once
// Shared by the fuzz targets: a quiet log, a scratch data folder, the shipped data's path, and a
// check that aborts (so libFuzzer records the input) when a property does not hold.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <engine/Files.h>
#include <engine/Log.h>

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Log lines are expected by the thousand; nobody reads them here.
inline void Quiet() {
    eng::Log::SetConsole(false);
    eng::Log::SetMinLevel(eng::LogLevel::Error);
}

// A private data folder for the targets that go through files.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/ridge-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        eng::Files::SetPersistentDataPath(made);
        return std::string(made);
    }();
    return dir;
}

inline std::string ShippedData() { return RIDGE_SOURCE_DATA_DIR; }

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}
#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond)) ::fuzz::Fail(#cond); \
    } while (0)

}  // namespace fuzz
