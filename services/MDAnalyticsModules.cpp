#include "services/MDAnalyticsModules.h"

#include <random>

#include <nlohmann/json.hpp>

#include <engine/Object.h>
#include <engine/Platform.h>

#include "services/MDEventLog.h"
#include "services/MDHttp.h"
#include "services/MDMMP.h"
#include "services/MDSignature.h"

using nlohmann::json;

std::string MDFieldsText(const MDAnalytics::Fields& f) {
    std::string s = "{";
    for (const auto& [k, v] : f) s += (s.size() > 1 ? ", " : "") + k + ": " + v;
    return s + "}";
}

void MDAnalyticsManager::InitializeCallbacks() {
    Subscribe(MDAnalytics::Initialisation, [this] { Log("Initialization started !"); });
}

// ---- Firebase stand-in ----

void MDFireBase::InitializeCallbacks() {
    MDAnalyticsAbstract<MDFireBase>::InitializeCallbacks();
    if (_revenueSubscribed) {
        LogWarning("Ignoring duplicate adjust max subscription");
        return;
    }
    _revenueSubscribed = true;
    MDSubscribeRevenue(*this, [this](const std::string& f, const MDAdImpression& imp) { OnRevenue(f, imp); });
}

void MDFireBase::OnRevenue(const std::string& format, const MDAdImpression& imp) {
    if (!Ready()) return;
    MDEventLog::Append("FireBase", "LogEvent",
                       {{"name", "ad_impression"},
                        {"params", {{"ad_platform", "AppLovin"}, {"ad_source", imp.networkName}, {"ad_unit_name", imp.adUnitIdentifier},
                                    {"ad_format", format}, {"currency", "USD"}, {"value", imp.revenue}}}});
}

void MDFireBase::Initialize() {
    if (isInit) {
        LogWarning("MarduneSDK : Firebase is already initialize");
        return;
    }
    // CheckAndFixDependencies: the stand-in has everything it needs.
    const std::string status = "available";
    MDEventLog::Append("FireBase", "CheckAndFixDependencies", {{"result", status}});
    if (status == "available") {
        MDEventLog::Append("FireBase", "SetAnalyticsCollectionEnabled", {{"enabled", true}});
        isInit = true;
    }
}

bool MDFireBase::Ready() const {
    if (!isInit) LogWarning("MarduneSDK : FirebaseAnalytics is not initialize");
    return isInit;
}

void MDFireBase::ProgressionEvent(LevelStatus s, const std::string& level, const std::string& sub, int score) {
    if (!Ready()) return;
    MDEventLog::Append("FireBase", "LogEvent",
                       {{"name", ToString(s)}, {"params", {{"level_name", eng::Cat(level, ";", sub, ";", score)}}}});
}

void MDFireBase::DesignEventSimple(const std::string& id, float value) {
    if (!Ready()) return;
    MDEventLog::Append("FireBase", "LogEvent", {{"name", "DesignEvent:" + id}, {"params", {{"value", value}}}});
}

void MDFireBase::DesignEventDictio(const std::string& id, const MDAnalytics::Fields&, float value) {
    DesignEventSimple(id, value);  // custom fields are not sent to Firebase
}

void MDFireBase::AdEvent(AdAction a, AdType t, const std::string& sdk, const std::string& placement) {
    if (!Ready()) return;
    MDEventLog::Append("FireBase", "LogEvent",
                       {{"name", std::string(ToString(a)) + "-" + ToString(t)}, {"params", {{"ad_Placement", placement}, {"ad_Network", sdk}}}});
}

// ---- GameAnalytics stand-in ----

void MDGameAnalytics::Initialize() {
    if (isInit) {
        LogWarning("MarduneSDK : GameAnalytics is already initialize");
        return;
    }
    if (!eng::Object::Find("GameAnalytics")) {
        LogError("GameAnalytics host object is missing from the scene: GameAnalytics not started");
        return;
    }
    const MDGameAnalyticsSettings* s = MDGameAnalyticsSettings::settings();
    // The keys go to the SDK, never to the log: the event log only says whether they were set.
    MDEventLog::Append("GameAnalytics", "ConfigurePlatform",
                       {{"platform", "Android"},
                        {"gameKeySet", s && !s->gameAnalyticsAndroidGameKey.empty()},
                        {"secretKeySet", s && !s->gameAnalyticsAndroidSecretKey.empty()},
                        {"build", MDPublisherSettings::settings().appVersion}});
    MDEventLog::Append("GameAnalytics", "SubscribeMaxImpressions", json::object());
    MDEventLog::Append("GameAnalytics", "Initialize", json::object());
    isInit = true;
}

bool MDGameAnalytics::Ready() const {
    if (!isInit) LogWarning("MarduneSDK : GameAnalytics is not initialize");
    return isInit;
}

void MDGameAnalytics::ProgressionEvent(LevelStatus s, const std::string& level, const std::string& sub, int score) {
    if (!Ready()) return;
    json f = {{"status", ToString(s)}, {"progression01", level}, {"progression02", sub}};
    if (score != -1) f["score"] = score;
    MDEventLog::Append("GameAnalytics", "NewProgressionEvent", f);
}

void MDGameAnalytics::DesignEventSimple(const std::string& id, float value) {
    if (!Ready()) return;
    MDEventLog::Append("GameAnalytics", "NewDesignEvent", {{"eventId", id}, {"value", value}});
}

void MDGameAnalytics::DesignEventDictio(const std::string& id, const MDAnalytics::Fields& fields, float value) {
    if (!Ready()) return;
    MDEventLog::Append("GameAnalytics", "NewDesignEvent", {{"eventId", id}, {"value", value}, {"fields", fields}});
}

void MDGameAnalytics::AdEvent(AdAction a, AdType t, const std::string& sdk, const std::string& placement) {
    if (!Ready()) return;
    MDEventLog::Append("GameAnalytics", "NewAdEvent",
                       {{"action", ToString(a)}, {"type", ToString(t)}, {"sdk", sdk}, {"placement", placement}});
}

// ---- Publisher tracking API ----

const std::string& MDAPIManager::SessionId() {
    static const std::string id = [] {
        std::random_device rd;
        std::uniform_int_distribution<int> hex(0, 15);
        std::string s;
        for (int i = 0; i < 32; ++i) s += "0123456789abcdef"[hex(rd)];
        return s;
    }();
    return id;
}

std::string MDAPIManager::TrackingBody(const std::string& evt, const std::string& value, std::uint32_t ts) {
    const MDPublisherSettings& ps = MDPublisherSettings::settings();
    nlohmann::ordered_json j;
    j["idfa"] = advertisingId;
    j["bundle_id"] = ps.applicationId;
    j["session_id"] = SessionId();
    j["os"] = operatingSystem;
    j["build"] = ps.appVersion;
    nlohmann::ordered_json metric;
    metric["evt"] = evt;
    metric["value"] = value;
    metric["ts"] = std::to_string(ts);
    j["metrics"] = nlohmann::ordered_json::array({metric});
    return j.dump();
}

void MDAPIManager::Initialize() {
    if (isInit) {
        LogWarning("APIManager is already initialized");
        return;
    }
    isInit = true;
    Send("ga_user", std::to_string(eng::Platform::UtcNowSeconds()));
}

void MDAPIManager::Send(const std::string& evt, const std::string& value) {
    if (!isInit) {
        LogWarning("APIManager is not initialized");
        return;
    }
    const MDPublisherSettings& ps = MDPublisherSettings::settings();
    MDHttpRequest req;
    req.method = "POST";
    req.url = ps.apiUrl.empty() ? std::string() : ps.apiUrl + "/v1/tracking";
    req.body = TrackingBody(evt, value, eng::Platform::UtcNowSeconds());
    // Signed over exactly the bytes sent, and only when they will be sent: an unset endpoint fails
    // without loading the network module.
    const std::string auth = MDHttp::IsAllowedUrl(req.url) ? "hmac " + MDSignature::KeyId(ps.sharedKey) + " " +
                                                                 MDSignature::Sign(req.body, ps.sharedKey)
                                                           : std::string();
    req.headers = {{"Authorization", auth}, {"User-Agent", deviceModel}};
    req.timeoutSeconds = ps.requestTimeoutSeconds;
    MDEventLog::Append("APIManager", "POST /v1/tracking", {{"evt", evt}, {"value", value}});
    eng::Ref<MDAPIManager> self(this);
    MDHttp::Send(std::move(req), [self, evt](const MDHttpResponse& res) {
        MDAPIManager* m = self.get();
        if (!m) return;
        if (res.ok) m->Log("API POST");
        else m->LogError(eng::Cat("API POST ", evt, " failed: ", res.error));
    });
}

void MDAPIManager::ProgressionEvent(LevelStatus s, const std::string& level, const std::string& sub, int score) {
    Send(ToString(s), eng::Cat(level, sub, score));
}

void MDAPIManager::DesignEventSimple(const std::string& id, float value) { Send(id, eng::Cat(value)); }

void MDAPIManager::DesignEventDictio(const std::string& id, const MDAnalytics::Fields& fields, float value) {
    Send(id, eng::Cat(value, "-", MDFieldsText(fields)));
}

void MDAPIManager::AdEvent(AdAction a, AdType t, const std::string& sdk, const std::string& placement) {
    Send(std::string(ToString(a)) + "-" + ToString(t), sdk + "-" + placement);
}
