/*
 * Looks up the player's country over HTTP and decides whether consent rules apply there.
 * GetLocalisationCode sends the request and hands the body to ParseAnswer, and the resulting
 * Location can then be passed to isGDPRApplied.
 */
#include "services/LocalisationUtils.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <engine/Log.h>

#include "services/MDHttp.h"
#include "services/MDSettings.h"

namespace {
const std::vector<std::string> _countryCodesGdpr = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR",
                                                    "DE", "GR", "HU", "IE", "IT", "LV", "LT", "LU", "MT", "NL",
                                                    "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB"};
}

const std::vector<std::string>& LocalisationUtils::GetCountryCodesGDPR() { return _countryCodesGdpr; }

// True for the listed countries and for California, matched on exact upper-case codes.
// lookupFailed is not looked at: a failed lookup has empty codes and yields false here, so callers
// must test that flag themselves.
bool LocalisationUtils::isGDPRApplied(const Location& l) {
    if (std::find(_countryCodesGdpr.begin(), _countryCodesGdpr.end(), l.countryCode) != _countryCodesGdpr.end()) return true;
    return l.countryCode == CountryCode::USA && l.regionCode == RegionCode::California;
}

bool LocalisationUtils::ParseAnswer(const std::string& body, Location* out, std::string* error) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        *error = "the answer is not a JSON object";
        return false;
    }
    auto cc = j.find("countryCode");
    if (cc == j.end() || !cc->is_string() || cc->get<std::string>().empty()) {
        *error = "the answer has no countryCode";
        return false;
    }
    out->countryCode = cc->get<std::string>();
    // The region is optional; when absent, out->regionCode keeps what it held.
    if (auto r = j.find("region"); r != j.end() && r->is_string()) out->regionCode = r->get<std::string>();
    return true;
}

void LocalisationUtils::GetLocalisationCode(std::function<void(const Location&)> callback) {
    MDHttpRequest req;
    req.url = MDPublisherSettings::settings().locationUrl;
    req.timeoutSeconds = MDPublisherSettings::settings().requestTimeoutSeconds;
    // The callback moves into the handler, so it outlives this call.
    MDHttp::Send(std::move(req), [cb = std::move(callback)](const MDHttpResponse& res) {
        Location loc;
        std::string error = res.error;
        // A failed request skips parsing and keeps the transport's error text; otherwise
        // ParseAnswer supplies the reason.
        if (!res.ok || !ParseAnswer(res.body, &loc, &error)) {
            eng::LogError("An error happened when trying to get country code : ", error);
            loc = Location{};
            loc.lookupFailed = true;
        }
        if (cb) cb(loc);
    });
}
