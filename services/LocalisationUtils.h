#pragma once
// The country lookup used by consent, and the GDPR country list.
#include <functional>
#include <string>
#include <vector>

struct Location {
    std::string countryCode;
    std::string regionCode;
    // The lookup gave no answer (no endpoint, network error, malformed answer). Consent treats such
    // a location as possibly inside the GDPR area.
    bool lookupFailed = false;
};

namespace CountryCode {
inline constexpr const char* Austria = "AT";
inline constexpr const char* France = "FR";
inline constexpr const char* Germany = "DE";
inline constexpr const char* UnitedKingdom = "GB";
inline constexpr const char* USA = "US";
}  // namespace CountryCode
namespace RegionCode {
inline constexpr const char* California = "CA";
}

class LocalisationUtils {
public:
    // GET of the configured location URL; `callback` always receives a Location (empty and marked
    // failed on any failure), on the main thread. The request carries no identifier of the device.
    static void GetLocalisationCode(std::function<void(const Location&)> callback);
    static bool isGDPRApplied(const Location& location);
    static const std::vector<std::string>& GetCountryCodesGDPR();
    // Reads an answer of the lookup service; false when it is not a JSON object with "countryCode".
    static bool ParseAnswer(const std::string& body, Location* out, std::string* error);
};
