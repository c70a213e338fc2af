#include "core/SavedDatasJson.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/Utf8.h"
#include "engine/Log.h"

namespace {

// The one list of the record's members, in file order. Writer and reader both walk it.
template <class Rec, class F>
void ForEachField(Rec& r, F&& f) {
    f("lastApplicationLaunchTime", r.lastApplicationLaunchTime);
    f("consecutiveDaysLaunches", r.consecutiveDaysLaunches);
    f("lastApplicationQuitTime", r.lastApplicationQuitTime);
    f("firstApplicationLaunchTime", r.firstApplicationLaunchTime);
    f("sessionCount", r.sessionCount);
    f("lifetimeCollect", r.lifetimeCollect);
    f("rateboxShown", r.rateboxShown);
    f("softCurrency", r.softCurrency);
    f("hardCurrency", r.hardCurrency);
    f("playerName", r.playerName);
    f("playerRank", r.playerRank);
    f("playerLeaderboardRank", r.playerLeaderboardRank);
    f("playerLeaderboardScore", r.playerLeaderboardScore);
    f("selectedNationIndex", r.selectedNationIndex);
    f("recentNationDefeated", r.recentNationDefeated);
    f("nationsDefeated", r.nationsDefeated);
    f("tournamentCooldownRemainingTime", r.tournamentCooldownRemainingTime);
    f("tournamentIsUnlocked", r.tournamentIsUnlocked);
    f("garageIsUnlocked", r.garageIsUnlocked);
    f("lastRndOpponentNationIndex", r.lastRndOpponentNationIndex);
    f("tournamentDoneCount", r.tournamentDoneCount);
    f("lastDailyGiftDate", r.lastDailyGiftDate);
    f("lastDailyVIPGiftDate", r.lastDailyVIPGiftDate);
    f("lastWeeklyVIPGiftDate", r.lastWeeklyVIPGiftDate);
    f("weeklyVIPGiftProgression", r.weeklyVIPGiftProgression);
    f("selectedBody", r.selectedBody);
    f("unlockedBodies", r.unlockedBodies);
    f("selectedWheel", r.selectedWheel);
    f("unlockedWheels", r.unlockedWheels);
    f("selectedFlag", r.selectedFlag);
    f("unlockedFlags", r.unlockedFlags);
    f("selectedFx", r.selectedFx);
    f("unlockedFxs", r.unlockedFxs);
    f("selectedCar", r.selectedCar);
    f("unlockedCars", r.unlockedCars);
    f("carLevels", r.carLevels);
    f("levelProgression", r.levelProgression);
    f("postGameLevelDoneCount", r.postGameLevelDoneCount);
    f("totalLevelDoneCount", r.totalLevelDoneCount);
    f("levelGiftProgression", r.levelGiftProgression);
    f("haveCompleteTutorial", r.haveCompleteTutorial);
}

// --- writing ---

template <class T>
void AppendInteger(std::string& out, T v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void AppendValue(std::string& out, bool v) { out += v ? "true" : "false"; }
void AppendValue(std::string& out, const std::string& v) { out += JsonQuote(v); }
void AppendValue(std::string& out, const std::vector<std::int32_t>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        AppendInteger(out, v[i]);
    }
    out += ']';
}
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
void AppendValue(std::string& out, T v) {
    AppendInteger(out, v);
}

// --- reading ---

template <class T>
bool ReadInteger(const nlohmann::json& v, T& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    if (v.is_number_integer()) {
        const auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (s < 0 || static_cast<std::uint64_t>(s) > std::numeric_limits<T>::max()) return false;
        } else {
            if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max()) return false;
        }
        out = static_cast<T>(s);
        return true;
    }
    return false;
}

bool ReadValue(const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}
bool ReadValue(const nlohmann::json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}
bool ReadValue(const nlohmann::json& v, std::vector<std::int32_t>& out) {
    if (!v.is_array()) return false;
    std::vector<std::int32_t> list;
    list.reserve(v.size());
    for (const auto& e : v) {
        std::int32_t x = 0;
        if (!ReadInteger(e, x)) return false;  // one bad entry spoils the list: keep the old one whole
        list.push_back(x);
    }
    out = std::move(list);
    return true;
}
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
bool ReadValue(const nlohmann::json& v, T& out) {
    return ReadInteger(v, out);
}

}  // namespace

std::string JsonQuote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t len = utf8::SequenceLength(text, i);
            if (len == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for each malformed byte
                ++i;
            } else {
                out.append(text.substr(i, len));
                i += len;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string SavedDatasToJson(const SavedDatas& record) {
    std::string out;
    out.reserve(1024 + record.playerName.size());
    out += '{';
    bool first = true;
    ForEachField(record, [&](const char* name, const auto& value) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += name;
        out += "\":";
        AppendValue(out, value);
    });
    out += '}';
    return out;
}

SavedDatasOverlay OverlaySavedDatasJson(std::string_view json, SavedDatas& record) {
    SavedDatasOverlay result;
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        result.error = "the text is not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = "the JSON text is not an object";
        return result;
    }
    ForEachField(record, [&](const char* name, auto& field) {
        const auto it = doc.find(name);
        if (it == doc.end()) return;
        if (!ReadValue(*it, field)) {
            eng::LogWarning("Save: member \"", name, "\" has the wrong type or is out of range; keeping ",
                            "its default");
            result.rejected.emplace_back(name);
        }
    });
    result.ok = true;
    return result;
}
