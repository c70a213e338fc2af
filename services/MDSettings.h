#pragma once
// Settings records of the publisher services, shipped as JSON under data/services/ and loaded by
// resource path ("Mardune/Debug/MDDebugSettings" -> services/Mardune/Debug/MDDebugSettings.json) on
// first access, then cached. Hosts, keys and tokens live only here (or in the environment).
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include <engine/render/Color.h>

namespace MDResources {
// The parsed record at a resource path, or nothing when it is missing or not a JSON object (logged).
std::optional<nlohmann::json> Load(const std::string& resourcePath);
}  // namespace MDResources

struct MDDebugSettings {
    bool logEnabled = true;
    std::map<std::string, eng::Color> colors;  // family name -> colour; missing entries are white

    // The shipped record, or a default one when the resource is missing. The environment variable
    // RIDGE_SERVICES_LOG ("1" / "0") switches logging for a development run.
    static MDDebugSettings& settings();
    static eng::Color Colour(const std::string& entry);
    static void Reset();  // forget the cached record (tests)
};

// The publisher API and the location lookup. An empty URL means "not configured": requests to it
// fail at once. The environment (RIDGE_PUBLISHER_API, RIDGE_PUBLISHER_KEY, RIDGE_LOCATION_URL) and
// SetApiUrl (the --api flag) override the shipped record.
struct MDPublisherSettings {
    std::string apiUrl;          // base, e.g. "https://api.example.com" (no trailing slash)
    std::string sharedKey;       // 16 characters; signs every request; never logged
    std::string applicationId = "com.ridgerun.game";
    std::string appVersion = "1.0";
    std::string locationUrl;     // GET answered by {"countryCode": "FR", "region": "IDF"}
    double requestTimeoutSeconds = 3.0;
    std::string privacyPolicyUrl;

    static MDPublisherSettings& settings();
    static void SetApiUrl(std::string url);  // the command line's --api
    static void Reset();
};

struct MDGameAnalyticsSettings {
    std::string gameAnalyticsIosGameKey, gameAnalyticsIosSecretKey;
    std::string gameAnalyticsAndroidGameKey, gameAnalyticsAndroidSecretKey;
    // Empty when the resource is missing.
    static const MDGameAnalyticsSettings* settings();
    static void Reset();
};

struct MDAdjustSettings {
    std::string version = "1.0";
    std::string AppToken;
    int logLevel = 3;
    int environment = 0;
    bool sendInBackground = false;
    std::string AdjustEventInterID, AdjustEventRewardedID;
    std::string AdjustTokenRet1, AdjustTokenRet3, AdjustTokenRet5, AdjustTokenRet7;
    int nbRV1 = 5, nbRV2 = 10, nbRV3 = 15, nbRV4 = 20, nbRV5 = 25;
    std::string nbRV1Token, nbRV2Token, nbRV3Token, nbRV4Token, nbRV5Token;
    static const MDAdjustSettings* settings();
    static void Reset();
};
