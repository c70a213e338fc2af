#pragma once
// Opens a web address for the player (the store page). Every request is logged; on desktop builds the
// address goes to the system browser, started directly (no shell) and only for http(s) addresses.
// Tests and unattended runs replace the opener so nothing is ever launched from them.
#include <functional>
#include <string>
#include <vector>

namespace url_opener {

using Opener = std::function<bool(const std::string& url)>;

// True when the address was handed on. A malformed or non-http(s) address is refused and logged.
bool Open(const std::string& url);
// Replaces how addresses are opened; an empty opener restores the system one.
void SetOpener(Opener opener);
// Records instead of opening (tests); returns the record, cleared.
std::vector<std::string>& Record();
void UseRecorder();
// Only plain http(s) addresses without spaces or control characters are opened.
bool IsOpenable(const std::string& url);
// The system opener: xdg-open on Linux desktops (a forked child, arguments passed as a list).
bool OpenInSystemBrowser(const std::string& url);

}  // namespace url_opener
