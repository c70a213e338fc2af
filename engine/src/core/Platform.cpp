/*
 * Answers questions about the machine the game runs on: language, network state, a stable device
 * id and the UTC time. Language and time are read from the system unless an override is set, while
 * the network state is just a stored flag.
 */
#include "engine/Platform.h"

#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>

#include "engine/Prefs.h"

namespace eng::Platform {
namespace {
std::string g_languageOverride;
// Holds the last value set, starting as true; the network itself is not probed.
bool g_reachable = true;
std::uint32_t g_utcOverride = 0;

struct LangName { std::string_view code, name; };
constexpr LangName kLanguages[] = {
    {"en", "English"}, {"fr", "French"}, {"de", "German"}, {"es", "Spanish"}, {"it", "Italian"},
    {"pt", "Portuguese"}, {"ru", "Russian"}, {"ja", "Japanese"}, {"zh", "Chinese"}, {"ko", "Korean"},
    {"nl", "Dutch"}, {"pl", "Polish"}, {"tr", "Turkish"}, {"sv", "Swedish"}, {"da", "Danish"},
    {"fi", "Finnish"}, {"nb", "Norwegian"}, {"no", "Norwegian"}, {"cs", "Czech"}, {"el", "Greek"},
    {"hu", "Hungarian"}, {"ro", "Romanian"}, {"uk", "Ukrainian"}, {"ar", "Arabic"}, {"he", "Hebrew"},
    {"hi", "Hindi"}, {"th", "Thai"}, {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"ms", "Malay"},
};
}  // namespace

std::string SystemLanguage() {
    // Returned as given, without a check against the table; setting an empty string brings
    // detection back.
    if (!g_languageOverride.empty()) return g_languageOverride;
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* val = std::getenv(v);
        if (!val || !*val) continue;
        std::string_view s(val);
        // Cuts off region and encoding: "de_DE.UTF-8" becomes "de" and yields "German".
        std::string_view code = s.substr(0, s.find_first_of("_.@"));
        for (auto& l : kLanguages)
            if (l.code == code) return std::string(l.name);
        // "C" or "POSIX" ends the search with English. An unknown code instead moves on to the
        // next variable, so LC_ALL=xx with LANG=fr_FR gives "French".
        if (code == "C" || code == "POSIX") break;
    }
    return "English";
}

void SetSystemLanguageOverride(std::string language) { g_languageOverride = std::move(language); }
bool IsNetworkReachable() { return g_reachable; }
void SetNetworkReachable(bool reachable) { g_reachable = reachable; }

std::string DeviceUniqueId() {
    static const char* kKey = "ridge.deviceUniqueId";
    std::string id = Prefs::GetString(kKey);
    if (id.empty()) {
        std::random_device rd;
        static const char* hex = "0123456789abcdef";
        // 32 hex digits of 4 random bits each make a 128-bit id. It is stored in Prefs, so it
        // lasts only as long as they do.
        for (int i = 0; i < 32; ++i) id += hex[rd() & 15];
        Prefs::SetString(kKey, id);
    }
    return id;
}

std::uint32_t UtcNowSeconds() {
    // 0 stands for no override, so that instant itself cannot be simulated.
    if (g_utcOverride) return g_utcOverride;
    return static_cast<std::uint32_t>(std::time(nullptr));
}
void SetUtcOverride(std::uint32_t seconds) { g_utcOverride = seconds; }
void AdvanceUtcOverride(std::int64_t seconds) {
    // Added as signed 64-bit so that time can also go back: 1000 with -400 gives 600.
    g_utcOverride = static_cast<std::uint32_t>(static_cast<std::int64_t>(g_utcOverride) + seconds);
}
}  // namespace eng::Platform
