/*
 * Saves linked GL programs as driver binaries in g_dir and loads them back. LoadCachedProgram and
 * StoreCachedProgram both ask Supported first and derive the file name through PathFor, so they
 * must be given the same name and sources to meet at the same file. Loading checks the header,
 * size and checksum before the driver sees the blob, and a failure returns 0 so that the caller
 * compiles. PrepareForCache belongs between creating and linking a program, the store after the
 * link. On the web the three calls are stubs.
 */
#include "ProgramCache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/render/Display.h"

namespace eng {
namespace {
ProgramCacheStats g_stats;
}

ProgramCacheStats GetProgramCacheStats() { return g_stats; }

namespace gl {
namespace {

std::string g_dir;

#ifndef __EMSCRIPTEN__  // WebGL has no program binaries
// File layout, little-endian: magic, binary format, blob size, FNV-1a of the blob, blob.
constexpr char kMagic[8] = {'R', 'R', 'P', 'R', 'O', 'G', '0', '1'};
// 8 + 4 + 4 + 8 = 24 bytes; LoadCachedProgram reads the fields at offsets 8, 12 and 16, so a
// change to the layout has to be made there and in StoreCachedProgram together.
constexpr size_t kHeader = sizeof(kMagic) + 4 + 4 + 8;
constexpr std::uint32_t kMaxBlob = 16u << 20;

// Passing an earlier result as h continues that hash, which lets PathFor hash several strings
// without joining them.
std::uint64_t Fnv(std::string_view s, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

const char* GlString(GLenum e) {
    const auto* s = reinterpret_cast<const char*>(glGetString(e));
    // A null result becomes an empty string, because Fnv takes a string_view, which cannot be
    // built from a null pointer.
    return s ? s : "";
}

// The answer is kept until Generation() changes, so GL is not asked on each call. An empty folder
// returns before any GL call.
bool Supported() {
    if (g_dir.empty()) return false;
    static std::uint32_t checkedFor = 0;
    static bool supported = false;
    if (checkedFor != Generation()) {
        checkedFor = Generation();
        GLint formats = 0;
        const bool api = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 ||
                         epoxy_has_gl_extension("GL_ARB_get_program_binary");
        if (api) glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        supported = api && formats > 0;
    }
    return supported;
}

// The driver's identity is part of the name: another driver or version never sees these files.
std::string PathFor(const char* name, const std::string& vs, const std::string& fs) {
    std::uint64_t h = Fnv(VersionLine());
    // The separators mark where one source ends: text moved from the end of vs to the start of fs
    // changes the hash.
    h = Fnv(vs, Fnv("\n--vs--\n", h));
    h = Fnv(fs, Fnv("\n--fs--\n", h));
    for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) h = Fnv(GlString(e), Fnv("\n", h));
    // Sixteen hex digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return g_dir + "/" + name + "-" + hex + ".bin";
}

// Shifting writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint64_t Get(const std::string& in, size_t at, int bytes) {
    std::uint64_t v = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits. The caller must have checked that the bytes exist.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

void Reject(const char* name, const std::string& path, const char* why) {
    ++g_stats.rejected;
    LogWarning("Shader cache: ", name, " not usable (", why, "), compiling it: ", path);
}
#endif

}  // namespace

// PathFor adds its own slash, so trailing ones are dropped; a lone "/" stays.
void SetProgramCacheDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    g_dir = std::move(dir);
}

void CountCompiled() { ++g_stats.compiled; }

#ifdef __EMSCRIPTEN__
// Returning 0 sends callers to the compiler, so they need no platform checks of their own.
GLuint LoadCachedProgram(const char*, const std::string&, const std::string&) { return 0; }
void PrepareForCache(GLuint) {}
void StoreCachedProgram(const char*, const std::string&, const std::string&, GLuint) {}
#else
GLuint LoadCachedProgram(const char* name, const std::string& vs, const std::string& fs) {
    if (!Supported()) return 0;
    const std::string path = PathFor(name, vs, fs);
    if (!Files::IsRegularFile(path)) return 0;  // first launch, or the sources changed
    const std::optional<std::string> bytes = Files::ReadAll(path);
    if (!bytes || bytes->size() < kHeader || std::memcmp(bytes->data(), kMagic, sizeof kMagic) != 0) {
        Reject(name, path, "not a program file");
        return 0;
    }
    const auto format = static_cast<GLenum>(Get(*bytes, 8, 4));
    const auto size = static_cast<std::uint32_t>(Get(*bytes, 12, 4));
    // The size must match exactly, so a file with extra bytes is turned away as well as a short
    // one.
    if (size == 0 || size > kMaxBlob || bytes->size() != kHeader + size) {
        Reject(name, path, "cut short");
        return 0;
    }
    const std::string_view blob(bytes->data() + kHeader, size);
    if (Get(*bytes, 16, 8) != Fnv(blob)) {
        Reject(name, path, "checksum");
        return 0;
    }
    GLuint p = glCreateProgram();
    glProgramBinary(p, format, blob.data(), static_cast<GLsizei>(size));
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(p);
        // Empties the GL error queue, so a later error check does not blame other code for the
        // refused binary.
        while (glGetError() != GL_NO_ERROR) {}
        Reject(name, path, "the driver refused it");
        return 0;
    }
    ++g_stats.loaded;
    return p;
}

void PrepareForCache(GLuint program) {
    if (Supported()) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void StoreCachedProgram(const char* name, const std::string& vs, const std::string& fs, GLuint program) {
    if (!Supported()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // The same limit as when loading, so nothing is written that would then be rejected.
    if (length <= 0 || static_cast<std::uint32_t>(length) > kMaxBlob) return;
    std::vector<char> blob(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, blob.data());
    if (written <= 0) return;
    // The driver may write fewer bytes than it announced; size and checksum cover what was really
    // written.
    const std::string_view b(blob.data(), static_cast<size_t>(written));
    std::string out(kMagic, sizeof kMagic);
    Put32(out, format);
    Put32(out, static_cast<std::uint32_t>(written));
    Put64(out, Fnv(b));
    out.append(b);
    // A cache needs no sync: a torn file fails its checksum and is compiled again. The rename keeps
    // a half-written file from ever being read.
    const std::string path = PathFor(name, vs, fs);
    const std::string tmp = path + ".tmp" + std::to_string(getpid());  // two launches may write at once
    if (!Files::MakeDirs(g_dir)) return;
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return;
    const bool whole = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so the file is closed even after a short write, and the rename runs only
    // when both succeeded. On failure the temporary file goes and the program in use is
    // unaffected.
    if (std::fclose(f) != 0 || !whole || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        LogWarning("Shader cache: could not write ", path);
    }
}
#endif

}  // namespace gl
}  // namespace eng
