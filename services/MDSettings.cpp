/*
 * Each settings record is built on first access from its struct defaults, then the fields of its
 * JSON resource, and is kept in a function-local static until Reset. The debug and publisher
 * records exist even without a resource and take environment overrides on top; the GameAnalytics
 * and Adjust accessors return null in that case. SetApiUrl ranks above both file and environment,
 * and drops the cached publisher record so that the next access rebuilds it.
 */
#include "services/MDSettings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

using nlohmann::json;

// A missing file returns nothing silently; the error is logged just for a file that was read but
// does not hold a JSON object.
std::optional<json> MDResources::Load(const std::string& resourcePath) {
    const std::string path = eng::Files::Asset("services/" + resourcePath + ".json");
    auto text = eng::Files::ReadAll(path);
    if (!text) return std::nullopt;
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // test catches.
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        eng::LogError("[MD] Settings ", resourcePath, " are not a JSON object: ", path);
        return std::nullopt;
    }
    return j;
}

namespace {
// Copies one field if it is present and converts. The assignment happens after the conversion, so
// a wrong type, JSON null included, leaves the default in out.
template <class T>
void Get(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    try {
        out = it->get<T>();
    } catch (const json::exception&) {
        eng::LogWarning("[MD] Settings field ", key, " has the wrong type; default kept");
    }
}

// A variable set to empty text counts as unset, so the environment cannot blank a shipped value.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::optional<MDDebugSettings>& DebugCache() {
    static std::optional<MDDebugSettings> s;
    return s;
}
std::optional<MDPublisherSettings>& PublisherCache() {
    static std::optional<MDPublisherSettings> s;
    return s;
}
std::optional<std::string>& ApiOverride() {
    static std::optional<std::string> s;
    return s;
}
// The loaded flag is separate from the value so that a missing resource is remembered too and not
// looked up again on every call.
struct GaCache { bool loaded = false; std::optional<MDGameAnalyticsSettings> value; };
GaCache& Ga() { static GaCache c; return c; }
struct AdjustCache { bool loaded = false; std::optional<MDAdjustSettings> value; };
AdjustCache& Adj() { static AdjustCache c; return c; }
}  // namespace

MDDebugSettings& MDDebugSettings::settings() {
    auto& cache = DebugCache();
    if (!cache) {
        // The record is created before the load, so a missing resource still leaves a cached
        // default behind.
        cache.emplace();
        if (auto j = MDResources::Load("Mardune/Debug/MDDebugSettings")) {
            Get(*j, "logEnabled", cache->logEnabled);
            // Entries that are not strings are skipped, and Colour then answers white for them.
            if (auto c = j->find("colors"); c != j->end() && c->is_object())
                for (auto& [name, hex] : c->items())
                    if (hex.is_string()) cache->colors[name] = eng::ColorFromHex(hex.get<std::string>().c_str());
        }
        // Applied after the file, so it wins over the record: "0" turns logging off, other
        // non-empty text turns it on.
        if (const char* log = Env("RIDGE_SERVICES_LOG")) cache->logEnabled = std::string(log) != "0";
    }
    return *cache;
}

eng::Color MDDebugSettings::Colour(const std::string& entry) {
    const auto& c = settings().colors;
    auto it = c.find(entry);
    return it == c.end() ? eng::Colors::White : it->second;
}

void MDDebugSettings::Reset() { DebugCache().reset(); }

MDPublisherSettings& MDPublisherSettings::settings() {
    auto& cache = PublisherCache();
    if (!cache) {
        cache.emplace();
        if (auto j = MDResources::Load("Mardune/MDPublisherSettings")) {
            Get(*j, "apiUrl", cache->apiUrl);
            Get(*j, "sharedKey", cache->sharedKey);
            Get(*j, "applicationId", cache->applicationId);
            Get(*j, "appVersion", cache->appVersion);
            Get(*j, "locationUrl", cache->locationUrl);
            Get(*j, "requestTimeoutSeconds", cache->requestTimeoutSeconds);
            Get(*j, "privacyPolicyUrl", cache->privacyPolicyUrl);
        }
        // Order sets the priority here: file, then environment, then SetApiUrl. Trailing slashes
        // are trimmed last, whatever the source, because callers append paths that start with a
        // slash.
        if (const char* v = Env("RIDGE_PUBLISHER_API")) cache->apiUrl = v;
        if (const char* v = Env("RIDGE_PUBLISHER_KEY")) cache->sharedKey = v;
        if (const char* v = Env("RIDGE_LOCATION_URL")) cache->locationUrl = v;
        if (ApiOverride()) cache->apiUrl = *ApiOverride();
        while (!cache->apiUrl.empty() && cache->apiUrl.back() == '/') cache->apiUrl.pop_back();
        // A stalled server may hold the main menu back by this much at most.
        if (!(cache->requestTimeoutSeconds > 0.0) || cache->requestTimeoutSeconds > 3.0) cache->requestTimeoutSeconds = 3.0;
    }
    return *cache;
}

// The override sits outside the cached record, so it works before or after the first access. An
// empty url is still an override and unsets the host. References obtained from settings() earlier
// must not be used afterwards.
void MDPublisherSettings::SetApiUrl(std::string url) {
    ApiOverride() = std::move(url);
    PublisherCache().reset();
}

void MDPublisherSettings::Reset() {
    ApiOverride().reset();
    PublisherCache().reset();
}

// The pointer leads into the static cache and must not be kept across Reset.
const MDGameAnalyticsSettings* MDGameAnalyticsSettings::settings() {
    auto& c = Ga();
    if (!c.loaded) {
        c.loaded = true;
        if (auto j = MDResources::Load("Mardune/MDGameAnalyticsSettings")) {
            MDGameAnalyticsSettings s;
            Get(*j, "gameAnalyticsIosGameKey", s.gameAnalyticsIosGameKey);
            Get(*j, "gameAnalyticsIosSecretKey", s.gameAnalyticsIosSecretKey);
            Get(*j, "gameAnalyticsAndroidGameKey", s.gameAnalyticsAndroidGameKey);
            Get(*j, "gameAnalyticsAndroidSecretKey", s.gameAnalyticsAndroidSecretKey);
            c.value = s;
        }
    }
    return c.value ? &*c.value : nullptr;
}

// A fresh cache clears the loaded flag as well, so the next access reads the resource again.
void MDGameAnalyticsSettings::Reset() { Ga() = {}; }

const MDAdjustSettings* MDAdjustSettings::settings() {
    auto& c = Adj();
    if (!c.loaded) {
        c.loaded = true;
        if (auto j = MDResources::Load("Mardune/MDAdjustSettings")) {
            MDAdjustSettings s;
            Get(*j, "version", s.version);
            Get(*j, "AppToken", s.AppToken);
            Get(*j, "logLevel", s.logLevel);
            Get(*j, "environment", s.environment);
            Get(*j, "sendInBackground", s.sendInBackground);
            Get(*j, "AdjustEventInterID", s.AdjustEventInterID);
            Get(*j, "AdjustEventRewardedID", s.AdjustEventRewardedID);
            Get(*j, "AdjustTokenRet1", s.AdjustTokenRet1);
            Get(*j, "AdjustTokenRet3", s.AdjustTokenRet3);
            Get(*j, "AdjustTokenRet5", s.AdjustTokenRet5);
            Get(*j, "AdjustTokenRet7", s.AdjustTokenRet7);
            Get(*j, "nbRV1", s.nbRV1);
            Get(*j, "nbRV2", s.nbRV2);
            Get(*j, "nbRV3", s.nbRV3);
            Get(*j, "nbRV4", s.nbRV4);
            Get(*j, "nbRV5", s.nbRV5);
            Get(*j, "nbRV1Token", s.nbRV1Token);
            Get(*j, "nbRV2Token", s.nbRV2Token);
            Get(*j, "nbRV3Token", s.nbRV3Token);
            Get(*j, "nbRV4Token", s.nbRV4Token);
            Get(*j, "nbRV5Token", s.nbRV5Token);
            c.value = s;
        }
    }
    return c.value ? &*c.value : nullptr;
}

void MDAdjustSettings::Reset() { Adj() = {}; }
