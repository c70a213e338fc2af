/*
 * Turns JSON text into typed values and gathers every problem with its file and field path.
 * ParseJsonText accepts a document whose top is an object; a DataNode then wraps one object of it,
 * and its Read functions look a key up, check its type and convert it. Nodes made by Child and
 * Array share the parent's report and point into the same document, so both must outlive them.
 * Failures go to the report instead of being thrown: a required field gives an error, an optional
 * one at most a warning in most cases. Each node remembers the keys asked for, which is why
 * WarnUnknownKeys belongs after the last read.
 */
#include "core/config/DataReader.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

using nlohmann::json;

namespace {

// The article is part of each name because callers place it straight after "found".
const char* KindName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a decimal number";
        default: return "an unsupported value";
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#FF8000" gives 1, 128/255 and 0, with alpha left at 1; two more digits set alpha. On failure
// the output is untouched.
bool ParseHexColor(const std::string& s, glm::vec4& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float c[4] = {1.f, 1.f, 1.f, 1.f};
    // The accepted lengths are 7 and 9, so the digits after '#' come in whole pairs and s[i + 1]
    // stays inside the string.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        c[k] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    out = glm::vec4(c[0], c[1], c[2], c[3]);
    return true;
}

bool IsFiniteNumber(const json& v) { return IsFloatNumber(v); }

}  // namespace

// Compares as a double, before narrowing: 1e39 is a valid double but exceeds the largest float,
// about 3.4e38, and is refused. Integers pass too, so a float field may be written as 3.
bool IsFloatNumber(const json& v) {
    return v.is_number() && std::abs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

std::string DataIssue::Text() const { return eng::Cat(file, ": ", field, ": ", message); }

// Logs at once and also stores the issue, so problems show up even if nobody asks for the report
// later. The move into the list has to stay last, since Text() needs the strings.
void DataReport::Add(DataSeverity severity, std::string file, std::string field, std::string message) {
    DataIssue issue{severity, std::move(file), std::move(field), std::move(message)};
    if (severity == DataSeverity::Error) {
        ++m_errors;
        eng::LogError(issue.Text());
    } else {
        eng::LogWarning(issue.Text());
    }
    m_issues.push_back(std::move(issue));
}

// One error per line with no trailing newline; warnings are skipped, so a report holding nothing
// else gives an empty string.
std::string DataReport::ErrorText() const {
    std::string out;
    for (const auto& i : m_issues) {
        if (i.severity != DataSeverity::Error) continue;
        if (!out.empty()) out += '\n';
        out += i.Text();
    }
    return out;
}

// Both parts are substring matches and must hit the same issue: "cars" finds "catalog/cars.json".
// An empty argument matches any value.
bool DataReport::Mentions(std::string_view file, std::string_view field) const {
    for (const auto& i : m_issues)
        if (i.file.find(file) != std::string::npos && i.field.find(field) != std::string::npos) return true;
    return false;
}

// The size limit is tested before parsing, so an oversized text costs no parse time or memory.
// When the top value is not an object, the result is false although `out` already holds the parsed
// value.
bool ParseJsonText(std::string_view text, const std::string& displayName, DataReport& report, json& out) {
    if (text.size() > kMaxDataFileBytes) {
        report.Fail(displayName, "(file)", eng::Cat(text.size(), " bytes, more than the ", kMaxDataFileBytes, " a data file may hold"));
        return false;
    }
    try {
        // Exceptions are left on because their message says where the text is wrong, and the
        // handler below puts it in the report. Comments in the JSON count as syntax errors.
        out = json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/false);
    } catch (const json::exception& e) {  // parse errors, and numbers too large for a double
        report.Fail(displayName, "(file)", eng::Cat("not valid JSON (", e.what(), ")"));
        return false;
    }
    if (!out.is_object()) {
        report.Fail(displayName, "(file)", eng::Cat("expected a JSON object at the top, found ", KindName(out)));
        return false;
    }
    return true;
}

bool ReadJsonFile(const std::string& path, const std::string& displayName, DataReport& report, json& out) {
    auto text = eng::Files::ReadAll(path);
    if (!text) {
        report.Fail(displayName, "(file)", eng::Cat("missing or unreadable (", path, ")"));
        return false;
    }
    return ParseJsonText(*text, displayName, report, out);
}

// Keeps pointers to the report and the JSON value without owning either. A null value is allowed
// and makes a node that is not valid but still knows its path for messages.
DataNode::DataNode(DataReport& report, std::string file, const json* value, std::string path)
    : m_report(&report), m_file(std::move(file)), m_json(value), m_path(std::move(path)) {}

bool DataNode::valid() const { return m_json && m_json->is_object(); }

// Does not mark the key as seen, so a key that is tested here and not read still shows up in
// WarnUnknownKeys.
bool DataNode::Has(std::string_view key) const {
    return valid() && m_json->find(key) != m_json->end();
}

// Builds the path shown in messages: "cars[2]" with key "paint" gives "cars[2].paint", while a key
// starting with '[' is joined without a dot. At the root the path is empty and the key stands
// alone.
std::string DataNode::FieldName(std::string_view key) const {
    if (m_path.empty()) return std::string(key);
    if (!key.empty() && key[0] == '[') return eng::Cat(m_path, key);
    return eng::Cat(m_path, ".", key);
}

// The lookup shared by the readers. The key is recorded even when absent, and the returned pointer
// refers into the document.
const json* DataNode::Find(std::string_view key) {
    if (!valid()) return nullptr;
    m_seen.emplace(key);
    auto it = m_json->find(key);
    return it == m_json->end() ? nullptr : &*it;
}

// An absent optional field is normal and stays silent; the caller's value remains as the default.
void DataNode::Missing(std::string_view key, Need need) const {
    if (need == Need::Required) m_report->Fail(m_file, FieldName(key), "required field is missing");
}

// Looks the key up again directly, because Find would alter the set of seen keys and this method
// is const. The promise that the default is kept holds because the readers assign their output
// after all checks have passed.
void DataNode::WrongType(std::string_view key, const char* expected, Need need) const {
    const json* v = nullptr;
    if (valid()) {
        auto it = m_json->find(key);
        if (it != m_json->end()) v = &*it;
    }
    std::string msg = eng::Cat("expected ", expected, ", found ", v ? KindName(*v) : "nothing");
    if (need == Need::Required) {
        m_report->Fail(m_file, FieldName(key), std::move(msg));
    } else {
        m_report->Warn(m_file, FieldName(key), msg + "; the default is kept");
    }
}

void DataNode::Warn(std::string_view key, std::string message) const {
    m_report->Warn(m_file, FieldName(key), std::move(message));
}

void DataNode::Fail(std::string_view key, std::string message) const {
    m_report->Fail(m_file, FieldName(key), std::move(message));
}

// Pattern of the overloads below: the comma expression reports the problem and then yields false,
// and `out` changes only on success.
bool DataNode::Read(std::string_view key, bool& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_boolean()) return WrongType(key, "true or false", need), false;
    out = v->get<bool>();
    return true;
}

namespace {
// Stores a JSON integer if it fits T. For int, 3000000000 is refused as it exceeds 2147483647,
// while std::uint32_t takes it; -1 is refused for unsigned types. A number written as 1.0 is a
// float in JSON terms and fails as well.
template <class T>
bool ReadInteger(const json& v, T& out) {
    // Must come before the signed test: is_number_integer is also true for unsigned values, and
    // those above the int64 range would be misread as signed.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    if (v.is_number_integer()) {
        const auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (s < 0) return false;
            // The cast is sound because negative values have already returned.
            if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return false;
        }
        out = static_cast<T>(s);
        return true;
    }
    return false;
}
}  // namespace

bool DataNode::Read(std::string_view key, int& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!ReadInteger(*v, out)) return WrongType(key, "a whole number (32-bit)", need), false;
    return true;
}

bool DataNode::Read(std::string_view key, std::uint32_t& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!ReadInteger(*v, out)) return WrongType(key, "a whole number, 0 or more (32-bit)", need), false;
    return true;
}

bool DataNode::Read(std::string_view key, std::uint64_t& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!ReadInteger(*v, out)) return WrongType(key, "a whole number, 0 or more", need), false;
    return true;
}

bool DataNode::Read(std::string_view key, float& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!IsFiniteNumber(*v)) return WrongType(key, "a number", need), false;
    out = v->get<float>();
    return true;
}

bool DataNode::Read(std::string_view key, std::string& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_string()) return WrongType(key, "a string", need), false;
    out = v->get<std::string>();
    return true;
}

// All or nothing: elements collect in a local list that replaces `out` at the end. For [1, 2, "x"]
// the issue names element [2] and `out` keeps its old content. An empty array is valid and empties
// the list.
bool DataNode::Read(std::string_view key, std::vector<int>& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_array()) return WrongType(key, "an array of whole numbers", need), false;
    std::vector<int> values;
    for (std::size_t i = 0; i < v->size(); ++i) {
        int x = 0;
        if (!ReadInteger((*v)[i], x)) {
            // The message names the single bad element, which WrongType cannot do because it
            // describes the value of the whole key.
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "expected a whole number");
            else m_report->Warn(m_file, field, "expected a whole number; the default list is kept");
            return false;
        }
        values.push_back(x);
    }
    out = std::move(values);
    return true;
}

bool DataNode::Read(std::string_view key, std::vector<float>& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_array()) return WrongType(key, "an array of numbers", need), false;
    std::vector<float> values;
    for (std::size_t i = 0; i < v->size(); ++i) {
        if (!IsFiniteNumber((*v)[i])) {
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "expected a number");
            else m_report->Warn(m_file, field, "expected a number; the default list is kept");
            return false;
        }
        values.push_back((*v)[i].get<float>());
    }
    out = std::move(values);
    return true;
}

bool DataNode::Read(std::string_view key, std::vector<std::string>& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_array()) return WrongType(key, "an array of strings", need), false;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < v->size(); ++i) {
        if (!(*v)[i].is_string()) {
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "expected a string");
            else m_report->Warn(m_file, field, "expected a string; the default list is kept");
            return false;
        }
        values.push_back((*v)[i].get<std::string>());
    }
    out = std::move(values);
    return true;
}

namespace {
// The element count must match exactly. A failure midway can leave the first floats written, so
// callers pass a scratch array and copy it after success.
bool ReadFloats(const json& v, float* out, std::size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsFiniteNumber(v[i])) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

bool DataNode::Read(std::string_view key, glm::vec2& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    float f[2];
    if (!ReadFloats(*v, f, 2)) return WrongType(key, "[x, y]", need), false;
    out = glm::vec2(f[0], f[1]);
    return true;
}

bool DataNode::Read(std::string_view key, glm::vec3& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    float f[3];
    if (!ReadFloats(*v, f, 3)) return WrongType(key, "[x, y, z]", need), false;
    out = glm::vec3(f[0], f[1], f[2]);
    return true;
}

// Each point is checked as a pair of its own, so [1, 2, 3] inside the list fails at its index. The
// number of points is not checked here; an empty list is accepted.
bool DataNode::Read(std::string_view key, std::vector<glm::vec2>& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_array()) return WrongType(key, "an array of [x, y] points", need), false;
    std::vector<glm::vec2> pts;
    for (std::size_t i = 0; i < v->size(); ++i) {
        float f[2];
        if (!ReadFloats((*v)[i], f, 2)) {
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "expected a point [x, y]");
            else m_report->Warn(m_file, field, "expected a point [x, y]; the default is kept");
            return false;
        }
        pts.emplace_back(f[0], f[1]);
    }
    out = std::move(pts);
    return true;
}

bool DataNode::ReadColor(std::string_view key, glm::vec4& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    glm::vec4 c;
    // Text that is not a colour is reported through WrongType too, so the message for a misspelt
    // colour reads "found a string".
    if (!v->is_string() || !ParseHexColor(v->get<std::string>(), c))
        return WrongType(key, "a colour \"#RRGGBB\" or \"#RRGGBBAA\"", need), false;
    out = c;
    return true;
}

bool DataNode::ReadColors(std::string_view key, std::vector<glm::vec4>& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (!v->is_array()) return WrongType(key, "an array of colours", need), false;
    std::vector<glm::vec4> colors;
    for (std::size_t i = 0; i < v->size(); ++i) {
        glm::vec4 c;
        if (!(*v)[i].is_string() || !ParseHexColor((*v)[i].get<std::string>(), c)) {
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "expected a colour \"#RRGGBB\"");
            else m_report->Warn(m_file, field, "expected a colour \"#RRGGBB\"; the default is kept");
            return false;
        }
        colors.push_back(c);
    }
    out = std::move(colors);
    return true;
}

// Accepts either the finished mask as a number or a list of bit positions: [0, 3] gives 1 | 8 = 9.
// Repeated layers change nothing, and an empty list gives mask 0.
bool DataNode::ReadLayerMask(std::string_view key, std::uint32_t& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    if (v->is_number_integer() || v->is_number_unsigned()) {
        std::uint32_t mask = 0;
        if (!ReadInteger(*v, mask)) return WrongType(key, "a 32-bit layer mask", need), false;
        out = mask;
        return true;
    }
    if (!v->is_array()) return WrongType(key, "an array of layer numbers 0..31", need), false;
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < v->size(); ++i) {
        int layer = -1;
        // The range test must precede the shift below, since shifting a 32-bit value by a negative
        // count or by 32 and more is undefined.
        if (!ReadInteger((*v)[i], layer) || layer < 0 || layer > 31) {
            const std::string field = FieldName(eng::Cat(key, "[", i, "]"));
            if (need == Need::Required) m_report->Fail(m_file, field, "layer must be a whole number 0..31");
            else m_report->Warn(m_file, field, "layer must be a whole number 0..31; the default mask is kept");
            return false;
        }
        // The unsigned 1u lets layer 31 set the top bit without signed overflow.
        mask |= 1u << layer;
    }
    out = mask;
    return true;
}

// Writes the position of the matching name, so `names` must follow the order of the enum the
// caller casts to. The match is exact, including case: with the paint styles "stripe" gives 2 and
// "Stripe" is unknown.
bool DataNode::ReadEnum(std::string_view key, const std::vector<std::string_view>& names, int& out, Need need) {
    const json* v = Find(key);
    if (!v) return Missing(key, need), false;
    std::string choices;
    for (auto n : names) {
        if (!choices.empty()) choices += ", ";
        choices += n;
    }
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == s) {
                out = static_cast<int>(i);
                return true;
            }
        // A string is the right type with a wrong value, so the message quotes it and lists the
        // choices instead of going through WrongType.
        const std::string msg = eng::Cat("unknown value \"", s, "\" (one of: ", choices, ")");
        if (need == Need::Required) Fail(key, msg);
        else Warn(key, msg + "; the default is kept");
        return false;
    }
    WrongType(key, eng::Cat("one of: ", choices).c_str(), need);
    return false;
}

// On failure returns an invalid node rather than nothing, so callers can go on reading. Optional
// reads on it then keep their defaults silently, but each required read adds its own error with
// the full path, even if the child itself was optional; test valid() first where that is unwanted.
// The child tracks its own seen keys and needs its own WarnUnknownKeys call.
DataNode DataNode::Child(std::string_view key, Need need) {
    const json* v = Find(key);
    if (!v) {
        Missing(key, need);
        return DataNode(*m_report, m_file, nullptr, FieldName(key));
    }
    if (!v->is_object()) {
        WrongType(key, "an object", need);
        return DataNode(*m_report, m_file, nullptr, FieldName(key));
    }
    return DataNode(*m_report, m_file, v, FieldName(key));
}

// An element that is not an object is an error even when the array is optional. It is left out, so
// the result can be shorter than the JSON array and positions may shift; the path in each node
// keeps the original index.
std::vector<DataNode> DataNode::Array(std::string_view key, Need need) {
    std::vector<DataNode> out;
    const json* v = Find(key);
    if (!v) return Missing(key, need), out;
    if (!v->is_array()) return WrongType(key, "an array of objects", need), out;
    for (std::size_t i = 0; i < v->size(); ++i) {
        const std::string name = FieldName(eng::Cat(key, "[", i, "]"));
        if (!(*v)[i].is_object()) {
            m_report->Fail(m_file, name, eng::Cat("expected an object, found ", KindName((*v)[i])));
            continue;
        }
        out.emplace_back(*m_report, m_file, &(*v)[i], name);
    }
    return out;
}

// Keys count as unknown if no reader of this node has asked for them, so calling this too early
// flags good fields. Keys starting with '_' are exempt and can hold notes.
void DataNode::WarnUnknownKeys() const {
    if (!valid()) return;
    for (auto it = m_json->begin(); it != m_json->end(); ++it) {
        const std::string& k = it.key();
        if (!k.empty() && k[0] == '_') continue;
        if (m_seen.find(k) == m_seen.end()) Warn(k, "unknown field, ignored (misspelt?)");
    }
}

// Counterpart of ParseHexColor: (1, 0.5, 0, 1) becomes "#FF8000", and with alpha 0.5 "#FF800080".
std::string ColorToHex(const glm::vec4& c) {
    static const char* kHex = "0123456789ABCDEF";
    auto byte = [](float f) {
        const float clamped = f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
        // Rounds rather than truncates, because a component read as n / 255 can come out slightly
        // below n when multiplied back and would lose a step.
        return static_cast<int>(std::lround(clamped * 255.f));
    };
    std::string out = "#";
    const int comps[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    // Alpha is dropped when its byte is 255, which is the value the parser assumes for the short
    // form.
    for (int k = 0; k < (comps[3] == 255 ? 3 : 4); ++k) {
        out += kHex[comps[k] >> 4];
        out += kHex[comps[k] & 15];
    }
    return out;
}
