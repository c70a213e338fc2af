/*
 * Keeps retention, session and rewarded-video counters in the preferences and turns them, together
 * with the mediation revenue events, into entries of the event log. MDAdjust::OnAwake() brings the
 * counters up to date first and only then subscribes to the revenue events, so the rewarded count
 * is back at zero before an impression can raise it. The start entry is written separately, when
 * the Initialisation event is raised.
 */
#include "services/MDMMP.h"

#include <nlohmann/json.hpp>

#include <engine/Platform.h>
#include <engine/Prefs.h>

#include "services/MDAnalytics.h"
#include "services/MDEventLog.h"
#include "services/MDTime.h"

void MDMMPManager::InitializeCallbacks() {
    Subscribe(MDMMP::Initialisation, [this] { Log("Initialization started"); });
}

void MDAdjust::InitializeCallbacks() {
    Subscribe(MDMMP::Initialisation, [this] { Initialize(); });
}

// _subscribed is static, so it also holds back a second instance: two subscriptions would log each
// impression twice and count each rewarded video twice.
void MDAdjust::OnAwake() {
    UpdateCounters();
    if (_subscribed) {
        Log("Ignoring duplicate adjust max subscription");
        return;
    }
    _subscribed = true;
    MDSubscribeRevenue(*this, [this](const std::string& format, const MDAdImpression& imp) { OnRevenue(format, imp); });
}

namespace {
// Counts full periods of 86400 seconds, not calendar dates: 86399 seconds give 0 and 90000 give 1.
int WholeDaysSince(const std::string& key, std::int64_t now) {
    const auto then = MDTime::ParseIso(eng::Prefs::GetString(key));
    if (!then || *then > now) return 0;  // unreadable or in the future: count from today
    return static_cast<int>((now - *then) / 86400);
}
}  // namespace

void MDAdjust::UpdateCounters() {
    using eng::Prefs::HasKey;
    const std::int64_t now = eng::Platform::UtcNowSeconds();
    const std::string nowText = MDTime::FormatIso(now);
    const MDAdjustSettings* s = MDAdjustSettings::settings();
    if (HasKey("dateFirstCo")) {
        daysSinceFirstConnection = WholeDaysSince("dateFirstCo", now);
        struct Ret { int day; const char* key; std::string token; };
        const Ret rets[] = {{1, "AdjustTokenRet1", s ? s->AdjustTokenRet1 : ""},
                            {3, "AdjustTokenRet3", s ? s->AdjustTokenRet3 : ""},
                            {5, "AdjustTokenRet5", s ? s->AdjustTokenRet5 : ""},
                            {7, "AdjustTokenRet7", s ? s->AdjustTokenRet7 : ""}};
        for (const Ret& r : rets) {
            // The day must match exactly: a launch on day 4 sends neither the day 3 nor the day 5
            // token. The stored key keeps a second launch on the same day from sending the token
            // again.
            if (daysSinceFirstConnection != r.day || HasKey(r.key)) continue;
            eng::Prefs::SetInt(r.key, r.day);
            TrackEvent(r.token);
        }
    } else {
        eng::Prefs::SetInt("playtime", 0);
        eng::Prefs::SetString("dateFirstCo", nowText);
        daysSinceFirstConnection = 0;
    }
    // The old date has to be read before it is overwritten with the present one below.
    if (HasKey("dateLastCo")) daysSinceLastConnection = WholeDaysSince("dateLastCo", now);
    else daysSinceLastConnection = 0;
    eng::Prefs::SetString("dateLastCo", nowText);
    // Days run from the previous launch, so launches 23 hours apart keep counting: 0, 1, 2. A gap
    // of 24 hours or more starts again at 0.
    if (HasKey("nbSession") && daysSinceLastConnection == 0) {
        nbSessionToday = eng::Prefs::GetInt("nbSession") + 1;
        eng::Prefs::SetInt("nbSession", nbSessionToday);
    } else {
        eng::Prefs::SetInt("nbSession", 0);
        nbSessionToday = 0;
    }
    if (HasKey("nbRV")) eng::Prefs::SetInt("nbRV", 0);
    nbRV = 0;
    eng::Prefs::SetInt("sessionLenght", 0);
}

void MDAdjust::Initialize() {
    Log("Initiallization started");
    const MDAdjustSettings* s = MDAdjustSettings::settings();
    if (!s) {
        LogError("MDAdjustSettings missing: attribution not started");
        return;
    }
    // The app token goes to the SDK only; the event log notes that one was set.
    MDEventLog::Append("Adjust", "Start",
                       {{"appTokenSet", !s->AppToken.empty()}, {"environment", s->environment}, {"sendInBackground", s->sendInBackground},
                        {"logLevel", s->logLevel}, {"preinstallTracking", true}});
}

void MDAdjust::OnAttributionChanged(const std::string& network) {
    Log("Attribution changed");
    MDAnalytics::NewDesignEvent("NetworkAttribution:" + network);
}

// A negative revenue, the default, means none; 0.0 still writes a revenue and a currency.
void MDAdjust::TrackEvent(const std::string& token, double revenue) {
    nlohmann::json f = {{"token", token}};
    if (revenue >= 0.0) {
        f["revenue"] = revenue;
        f["currency"] = "USD";
    }
    MDEventLog::Append("Adjust", "TrackEvent", f);
}

void MDAdjust::OnRevenue(const std::string& format, const MDAdImpression& imp) {
    const MDAdjustSettings* s = MDAdjustSettings::settings();
    if (s && format == "INTER") TrackEvent(s->AdjustEventInterID, 0.0);
    if (s && format == "REWARDED") {
        nbRV = eng::Prefs::GetInt("nbRV") + 1;
        eng::Prefs::SetInt("nbRV", nbRV);
        TrackEvent(s->AdjustEventRewardedID, 0.0);
        // nbRV rises by one per rewarded impression, so a milestone is met by equality. If two
        // milestones share a count, only the first one's token is sent.
        const std::pair<int, const std::string*> milestones[] = {
            {s->nbRV1, &s->nbRV1Token}, {s->nbRV2, &s->nbRV2Token}, {s->nbRV3, &s->nbRV3Token}, {s->nbRV4, &s->nbRV4Token}, {s->nbRV5, &s->nbRV5Token}};
        for (const auto& [count, token] : milestones) {
            if (nbRV == count) {
                TrackEvent(*token);
                break;
            }
        }
    }
    // Logged for each format, even without settings. The paid amount appears only here; the events
    // above carry 0 or none.
    MDEventLog::Append("Adjust", "TrackAdRevenue",
                       {{"source", "applovin_max_sdk"}, {"revenue", imp.revenue}, {"currency", "USD"}, {"network", imp.networkName},
                        {"adUnit", imp.adUnitIdentifier}, {"placement", imp.placement}, {"format", format}});
}
