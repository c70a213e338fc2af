/*
 * Finds the game's data and save folders and reads, replaces, renames and deletes files in them.
 * Both folders are worked out on first use and cached in globals, unless a setter supplied them
 * earlier. Writing goes through a temporary file that is flushed and then renamed over the target,
 * so a failed write leaves the old contents in place. Replacing, moving and removing a file each
 * end with Persist, which matters only in a browser.
 */
#include "engine/Files.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace eng::Files {
namespace {
// Empty means not resolved yet; the getters below fill these on first use.
std::string g_persistent;
std::string g_assets;

// The size test keeps the root folder intact: "/data//" becomes "/data", but "/" stays "/".
std::string StripSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// In a browser the data folder is the page's IndexedDB-backed folder, kept in memory: every change
// is copied back to the browser's storage at once (the page coalesces overlapping copies).
#ifdef __EMSCRIPTEN__
constexpr const char* kBrowserDataFolder = "/save";  // mounted by the page before main
void Persist() {
    EM_ASM({ if (Module.ridgePersist) Module.ridgePersist(); });
}
#else
void Persist() {}
#endif

bool WriteFully(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may accept only part of the data, so the loop goes on from where it stopped. A
        // call interrupted by a signal is retried; on other errors errno is left for the caller to
        // report.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

const std::string& PersistentDataPath() {
    if (g_persistent.empty()) {
#ifdef __EMSCRIPTEN__
        g_persistent = kBrowserDataFolder;
        MakeDirs(g_persistent);
        return g_persistent;
#endif
        if (char* pref = SDL_GetPrefPath("Ridgerun", "ridgerun")) {
            // SDL allocates the string, and StripSlash takes its own copy, so it can be freed
            // right after.
            g_persistent = StripSlash(pref);
            SDL_free(pref);
        } else {
            const char* home = std::getenv("HOME");
            g_persistent = std::string(home ? home : ".") + "/.ridgerun";
            MakeDirs(g_persistent);
        }
    }
    return g_persistent;
}

void SetPersistentDataPath(std::string path) {
    // An empty path makes the next PersistentDataPath call pick the default folder again.
    g_persistent = StripSlash(std::move(path));
    MakeDirs(g_persistent);
}

const std::string& AssetsPath() {
    if (g_assets.empty()) {
        std::vector<fs::path> candidates;
        // The first candidate that is an existing directory wins, so the environment variable
        // beats the folders around the executable, and the working directory comes last. With the
        // program in /game/build/bin and the data in /game/data, the candidate two levels up
        // matches.
        if (const char* env = std::getenv("RIDGE_DATA_DIR")) candidates.emplace_back(env);
        if (char* base = SDL_GetBasePath()) {
            fs::path b(base);
            SDL_free(base);
            candidates.push_back(b / "data");
            candidates.push_back(b / ".." / "data");
            candidates.push_back(b / ".." / ".." / "data");
        }
        candidates.push_back(fs::current_path() / "data");
        for (auto& c : candidates) {
            std::error_code ec;
            if (fs::is_directory(c, ec)) {
                g_assets = StripSlash(fs::weakly_canonical(c, ec).string());
                break;
            }
        }
        // Nothing matched: fall back to a relative path, so that later reads fail as missing files
        // instead of here.
        if (g_assets.empty()) g_assets = "data";
    }
    return g_assets;
}

void SetAssetsPath(std::string path) { g_assets = StripSlash(std::move(path)); }

std::string Asset(std::string_view relative) { return AssetsPath() + "/" + std::string(relative); }

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> ReadAll(const std::string& path) {
    // Checked before opening, because opening a pipe for reading would block until a writer
    // appears.
    if (!IsRegularFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only the input stream is tested. An empty file sets the fail bit on the string stream
    // instead, so it returns an empty string and not nullopt.
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

bool WriteAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    // Kept beside the target because rename cannot cross file systems.
    const std::string tmp = path + ".tmp";
    auto fail = [&](const std::string& what, int err) {
        LogError(what, ": ", std::strerror(err));
        if (error) *error = std::strerror(err);
        return false;
    };
    // O_NONBLOCK: a pipe left under the temporary name must not hang the game.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return fail("Cannot write " + tmp, errno);
    // The data must be on disk before the rename, or a crash could leave the final name pointing
    // at incomplete contents.
    bool ok = WriteFully(fd, bytes) && ::fsync(fd) == 0;
    // Saved now because close may overwrite errno.
    int err = errno;
    // close stands on the left of && so that the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail("Cannot write " + tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail("Cannot replace " + path, err);
    }
    // The rename itself must reach the disk, or a power cut may bring the old name back empty.
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is not an error: the file has already been replaced.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    Persist();
    return true;
}

std::optional<std::string> MoveAside(const std::string& path, std::uint32_t utcSeconds) {
    std::string target = path + ".broken-" + std::to_string(utcSeconds);
    // For "a.sav" at second 1000 the names tried are "a.sav.broken-1000", then
    // "a.sav.broken-1000-1" and so on up to "-999", so earlier copies from the same second are
    // kept.
    for (int n = 1; Exists(target) && n < 1000; ++n)
        target = path + ".broken-" + std::to_string(utcSeconds) + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        LogError("Cannot move ", path, " aside: ", ec.message());
        return std::nullopt;
    }
    Persist();
    return target;
}

bool Remove(const std::string& path) {
    std::error_code ec;
    // False also when there was nothing to delete, in which case the browser's storage needs no
    // update.
    const bool removed = fs::remove(path, ec);
    if (removed) Persist();
    return removed;
}

bool MakeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by the error code, since create_directories returns false for a folder that already
    // exists.
    return !ec;
}
}  // namespace eng::Files
