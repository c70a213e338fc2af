/*
 * Turns the progress record into compact JSON and lays JSON text over an existing record. Both
 * directions walk ForEachField, which pairs each key with its member, and overloads of AppendValue
 * and ReadValue pick the treatment by the member's type. Reading is tolerant by field: a missing
 * or unfit member leaves the record's value in place and is noted in SavedDatasOverlay, whose
 * Describe makes one line of the notes. Only text that is not a JSON object fails as a whole.
 */
#include "core/SavedDatasJson.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/Utf8.h"
#include "engine/Log.h"
#include "engine/Str.h"

namespace {

// The one list of the record's members, in file order. Writer and reader both walk it.
template <class Rec, class F>
void ForEachField(Rec& r, F&& f) {
    // The writer passes a const record and gets read-only values; the reader gets references it
    // assigns through. If a key is changed here, older files no longer match: their key counts as
    // unknown, the new one as missing, and the field keeps its default.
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
    // The longest 64-bit integers take 20 characters, so the conversion always fits and its error
    // code needs no check.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// bool is an integral type as well; the template below leaves it out, so a flag is written as true
// and not as 1.
void AppendValue(std::string& out, bool v) { out += v ? "true" : "false"; }
void AppendValue(std::string& out, const std::string& v) { out += JsonQuote(v); }
// An empty list gives [], the values 3 and 7 give [3,7].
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
    // Must be tested first: the library also calls unsigned numbers integers, and one above the
    // int64 range would be misread further down. The value is compared with T's maximum before the
    // cast, so 3000000000 fits a uint32 field but is refused for an int32 one.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    // In parsed text only negative numbers get this far. An unsigned field refuses them, so -1
    // does not become 4294967295.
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
    // Fractions and numbers such as 3.0 end here too, since the parser keeps them as floating
    // point.
    return false;
}

// Accepts only true and false; a 0 or 1 in the file is refused.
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
    // Filled on the side, so the caller's list changes only after every kept entry has been read.
    std::vector<std::int32_t> list;
    // Capped, so a huge array in the file does not reserve more than can be kept.
    list.reserve(std::min(v.size(), kMaxSavedListEntries));
    for (const auto& e : v) {
        // Entries past the limit are not looked at, so a bad one there does not reject the list.
        if (list.size() == kMaxSavedListEntries) break;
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

// Escapes the quote, the backslash and control characters, and copies other ASCII and valid UTF-8
// sequences as they are.
std::string JsonQuote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A length of 0 marks a malformed sequence. Only one byte is skipped, so the scan
            // always moves on and picks up good text right after it: C3 28 becomes U+FFFD followed
            // by an opening bracket.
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
        // Needs no quoting, because the names are plain literals from ForEachField; string values
        // go through JsonQuote.
        out += name;
        out += "\":";
        AppendValue(out, value);
    });
    out += '}';
    return out;
}

// On either early return the record is untouched and error says why. After that, fields are
// assigned in place one by one, and ok is true even if some were rejected, so a caller who cares
// has to look at the lists.
SavedDatasOverlay OverlaySavedDatasJson(std::string_view json, SavedDatas& record) {
    SavedDatasOverlay result;
    // With exceptions off, a syntax error yields a discarded value, which is tested next.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        result.error = "the text is not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = "the JSON text is not an object";
        return result;
    }
    std::size_t known = 0;
    ForEachField(record, [&](const char* name, auto& field) {
        const auto it = doc.find(name);
        if (it == doc.end()) {
            result.missing.emplace_back(name);
            return;
        }
        // Counts rejected members as well, since their names are known.
        ++known;
        if (!ReadValue(*it, field)) {
            eng::LogWarning("Save: member \"", name, "\" has the wrong type or is out of range; keeping ",
                            "its default");
            result.rejected.emplace_back(name);
        } else if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::vector<std::int32_t>>) {
            // The field already holds the first entries; the size of the array in the file shows
            // whether some were dropped.
            if (it->size() > kMaxSavedListEntries) {
                eng::LogWarning("Save: list \"", name, "\" holds ", it->size(), " entries; only the first ",
                                kMaxSavedListEntries, " are kept");
                result.cut.emplace_back(name);
            }
        }
    });
    // Keys in a parsed object are unique, so equal counts mean there are no strangers and the
    // slower search is skipped. With 5 members in the file and 3 of them known, 2 are left to
    // find.
    if (known != doc.size()) {
        // A default record serves only to walk the names; its values are ignored.
        SavedDatas names;
        for (const auto& item : doc.items()) {
            const std::string& key = item.key();
            bool found = false;
            ForEachField(names, [&](const char* name, const auto&) { found = found || key == name; });
            // Such a key comes from the file and can be any length, so 64 bytes are kept. If the
            // cut splits a character, JsonQuote replaces its remains in Describe.
            if (!found) result.unknown.push_back(key.size() > 64 ? key.substr(0, 64) + "..." : key);
        }
    }
    result.ok = true;
    return result;
}

// Joins the groups that have entries with semicolons, as in: unknown members "a", "b"; missing
// members "c". With nothing to report the result is empty; error is not included.
std::string SavedDatasOverlay::Describe() const {
    std::string out;
    auto list = [&out](const char* what, const std::vector<std::string>& names) {
        if (names.empty()) return;
        if (!out.empty()) out += "; ";
        out += what;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Keeps the line short: of 50 names, 48 are listed, followed by ", and 2 more".
            if (i == 48) {
                out += eng::Cat(", and ", names.size() - 48, " more");
                break;
            }
            out += i ? ", " : " ";
            out += JsonQuote(names[i]);
        }
    };
    list("unknown members", unknown);
    list("missing members", missing);
    list("rejected members", rejected);
    list("lists cut", cut);
    return out;
}
