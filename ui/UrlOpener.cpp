/*
 * Checks a web address and passes it to a replaceable opener or, when none is set, to the system
 * browser. Open runs IsOpenable first, so neither path gets a refused address from it. UseRecorder
 * installs an opener that stores addresses in Record and reports success, which lets tests read
 * what would have been opened.
 */
#include "ui/UrlOpener.h"

#include <cstdlib>
#include <thread>

#include <engine/Log.h>

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#define RIDGE_HAS_XDG_OPEN 1
#endif

namespace url_opener {
namespace {
Opener& Current() {
    static Opener o;
    return o;
}
}  // namespace

std::vector<std::string>& Record() {
    static std::vector<std::string> r;
    return r;
}

void UseRecorder() {
    Record().clear();
    SetOpener([](const std::string& url) {
        Record().push_back(url);
        return true;
    });
}

void SetOpener(Opener opener) { Current() = std::move(opener); }

bool IsOpenable(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048) return false;
    // Read as unsigned, bytes from 0x80 up pass; as signed char they would be negative and count
    // as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool OpenInSystemBrowser(const std::string& url) {
#ifdef RIDGE_HAS_XDG_OPEN
    // Never from tests or CI: a browser window there helps nobody.
    if (std::getenv("RIDGE_TEST") || std::getenv("CI")) {
        eng::LogInfo("Open URL: not launched under tests");
        return false;
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // posix_spawnp reports failure by its result, not by errno. Success means the process started,
    // not that a page opened.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        eng::LogWarning("Open URL: xdg-open could not be started");
        return false;
    }
    // Reaped off the game's thread: some desktops keep xdg-open running while the browser starts.
    std::thread([pid] {
        // Without this wait the finished child would stay a zombie until the game exits.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#else
    (void)url;
    eng::LogWarning("Open URL: no browser on this platform");
    return false;
#endif
}

bool Open(const std::string& url) {
    if (!IsOpenable(url)) {
        eng::LogWarning("Open URL refused: \"", url.substr(0, 200), "\"");
        return false;
    }
    eng::LogInfo("Open URL: ", url);
    if (const Opener& o = Current()) return o(url);
    return OpenInSystemBrowser(url);
}

}  // namespace url_opener
