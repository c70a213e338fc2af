#include "core/config/GameConfig.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include <engine/Log.h>
#include <engine/Platform.h>

#include "core/Random.h"
#include "services/MDRemoteConfig.h"

namespace {

// Whole text as a signed 32-bit integer: optional blanks around, optional sign, digits only.
bool ParseInt32(std::string_view s, int& out) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

std::string RemoteText(const char* key) {
    const MDRemoteValue* v = MDRemoteConfig::GetValueByKey(key);
    return v ? v->ToString() : std::string();
}

int RemoteInt(const char* key, int fallback) {
    int v = 0;
    return ParseInt32(RemoteText(key), v) ? v : fallback;
}

}  // namespace

eng::Event<>& EngineRemoteSettingsUpdated() {
    // Never destroyed: a configuration object that dies at exit may still unsubscribe.
    static auto* ev = new eng::Event<>();
    return *ev;
}

const std::vector<GameConfig::RemoteKey>& GameConfig::RemoteKeys() {
    static const std::vector<RemoteKey> keys = {
        {"FakeMulti", 1},      {"RandomLevels", 0},          {"NewAI", 1},
        {"PlayerFlip", 1},     {"ButtonSkin", 1},            {"NewWinPanel", 1},
        {"IngameAdsFormat", 0}, {"HoursBeforeLongLevels", 96}, {"IngameAdsRotation", 1, true},
        {"Leaderboard", 1, true}, {"GDPR", 1},
    };
    return keys;
}

bool GameConfig::CheckRemoteOverride(std::string_view key, std::string_view value, std::string* error) {
    for (const auto& k : RemoteKeys()) {
        if (key != k.key || k.text) continue;
        int parsed = 0;
        if (ParseInt32(value, parsed)) return true;
        if (error) *error = eng::Cat(key, " takes a whole number, not \"", value, "\"");
        return false;
    }
    return true;
}

GameConfig::~GameConfig() { OnDisable(); }

void GameConfig::OnDisable() {
    if (m_engineRemoteListener) {
        EngineRemoteSettingsUpdated().Remove(m_engineRemoteListener);
        m_engineRemoteListener = 0;
    }
}

void GameConfig::Inititialize() {
    isInitialized = false;
    MDRemoteValues defaults;
    for (const auto& k : RemoteKeys()) defaults.emplace(k.key, MDRemoteValue::Integer(k.registeredDefault));
    MDRemoteConfig::SetDefaultValues(defaults);
    MDRemoteConfig::FetchValue([this] { OnRemoteSettingsUpdate(); });
    if (application.enableRemoteSettings && !m_engineRemoteListener)
        m_engineRemoteListener = EngineRemoteSettingsUpdated().Add([this] { OnRemoteSettingsUpdate(); });
}

void GameConfig::OnRemoteSettingsUpdate() {
    if (isInitialized) return;  // whichever notification comes first wins; later ones change nothing
    isInitialized = true;

    game.cohortFakeMulti = RemoteInt("FakeMulti", 1);
    game.cohortRandomLevels = RemoteInt("RandomLevels", 0);
    // The newer opponents by default: the classic ones give way to the player in every last quarter,
    // so without a cohort saying otherwise nobody would ever lose a race to them.
    game.cohortNewAI = RemoteInt("NewAI", 1);
    game.cohortPlayerFlip = RemoteInt("PlayerFlip", 1);
    game.cohortButtonSkin = RemoteInt("ButtonSkin", 1);
    game.cohortNewWinPanel = RemoteInt("NewWinPanel", 1);
    game.cohortIngameAdsFormat = RemoteInt("IngameAdsFormat", 0);
    game.hoursBeforeLongLevels = RemoteInt("HoursBeforeLongLevels", 96);
    application.GDPR = RemoteInt("GDPR", 1);

    Random& rng = random ? *random : Random::Shared();
    game.cohortUseIngameAds = rng.Range(1, 3);

    game.ingameAdsRotation = RemoteText("IngameAdsRotation");
    game.areIngameAdsRotated = game.ingameAdsRotation == "1";
    game.areBonusCardsShuffled = true;
    game.leaderboard = RemoteText("Leaderboard");
    game.useLeaderboard = game.leaderboard == "1";
    game.useCrossPromoCombo = true;

    // Level-size cohort. A first launch not stamped yet (0) is this launch: counting from 1970
    // would put a brand-new player on the long levels.
    const std::uint32_t now = eng::Platform::UtcNowSeconds();
    std::uint32_t first = firstApplicationLaunchTime ? firstApplicationLaunchTime() : 0;
    if (first == 0) first = now;
    const double hours = (static_cast<double>(now) - static_cast<double>(first)) / 3600.0;
    game.cohortLevelSize = hours >= game.hoursBeforeLongLevels ? 1 : 0;

    eng::LogInfo("GameConfig - OnRemoteSettingsUpdate()");

    onInitialized.Raise();
    onInitialized.Clear();
}
