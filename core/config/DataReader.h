#pragma once
// Reading shipped JSON data with problems reported by file and field.
//
// Every problem becomes one log line "<file>: <field>: <what>". A Warning keeps the default and play
// goes on; an Error means the data cannot run the game and the loader reports failure.
// Keys starting with "_" are comments and are never reported as unknown.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

enum class DataSeverity { Warning, Error };

struct DataIssue {
    DataSeverity severity = DataSeverity::Error;
    std::string file;
    std::string field;
    std::string message;
    std::string Text() const;  // "<file>: <field>: <message>"
};

class DataReport {
public:
    // Logs at once (warning or error level) and keeps the issue.
    void Add(DataSeverity severity, std::string file, std::string field, std::string message);
    void Warn(std::string file, std::string field, std::string message) {
        Add(DataSeverity::Warning, std::move(file), std::move(field), std::move(message));
    }
    void Fail(std::string file, std::string field, std::string message) {
        Add(DataSeverity::Error, std::move(file), std::move(field), std::move(message));
    }
    bool HasErrors() const { return m_errors > 0; }
    int errorCount() const { return m_errors; }
    const std::vector<DataIssue>& issues() const { return m_issues; }
    // Every error line, one per line; empty when there is none.
    std::string ErrorText() const;
    // Whether some issue mentions both texts (tests).
    bool Mentions(std::string_view file, std::string_view field) const;

private:
    std::vector<DataIssue> m_issues;
    int m_errors = 0;
};

// A shipped data file larger than this is refused: the biggest is a few tens of kilobytes.
inline constexpr std::size_t kMaxDataFileBytes = 4u * 1024u * 1024u;
// A number that fits a float without becoming infinite (a finite double past 3.4e38 does not).
bool IsFloatNumber(const nlohmann::json& v);

// Parses a whole file. Missing, unparsable (numbers too large for a double included) or over
// kMaxDataFileBytes: an Error on field "(file)" and false.
bool ReadJsonFile(const std::string& path, const std::string& displayName, DataReport& report,
                  nlohmann::json& out);
bool ParseJsonText(std::string_view text, const std::string& displayName, DataReport& report,
                   nlohmann::json& out);

enum class Need { Optional, Required };

// A view of one JSON object inside a file, with the dotted path that names its fields in messages.
// Optional fields: absent keeps the default silently; present with the wrong type keeps the default
// with a Warning. Required fields: absent or wrong type is an Error. The return value tells whether
// `out` was set from the data.
class DataNode {
public:
    DataNode(DataReport& report, std::string file, const nlohmann::json* value, std::string path);

    bool valid() const;  // the node exists and is a JSON object
    bool Has(std::string_view key) const;
    const std::string& file() const { return m_file; }
    const std::string& path() const { return m_path; }
    std::string FieldName(std::string_view key) const;  // path + "." + key
    DataReport& report() const { return *m_report; }
    const nlohmann::json* value() const { return m_json; }

    bool Read(std::string_view key, bool& out, Need need = Need::Optional);
    bool Read(std::string_view key, int& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::uint32_t& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::uint64_t& out, Need need = Need::Optional);
    bool Read(std::string_view key, float& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::string& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::vector<int>& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::vector<float>& out, Need need = Need::Optional);
    bool Read(std::string_view key, std::vector<std::string>& out, Need need = Need::Optional);
    // [x, y] / [x, y, z]
    bool Read(std::string_view key, glm::vec2& out, Need need = Need::Optional);
    bool Read(std::string_view key, glm::vec3& out, Need need = Need::Optional);
    // [[x, y], ...]
    bool Read(std::string_view key, std::vector<glm::vec2>& out, Need need = Need::Optional);
    // "#RRGGBB" or "#RRGGBBAA" -> components 0..1
    bool ReadColor(std::string_view key, glm::vec4& out, Need need = Need::Optional);
    bool ReadColors(std::string_view key, std::vector<glm::vec4>& out, Need need = Need::Optional);
    // A layer mask: an array of layer numbers 0..31 (or a plain integer bit mask).
    bool ReadLayerMask(std::string_view key, std::uint32_t& out, Need need = Need::Optional);
    // A name out of `names`; the index of the name is stored. Unknown names are an Error when
    // required, a Warning otherwise.
    bool ReadEnum(std::string_view key, const std::vector<std::string_view>& names, int& out,
                  Need need = Need::Optional);

    // A child object. Absent: an invalid node (and an Error when required).
    DataNode Child(std::string_view key, Need need = Need::Optional);
    // The elements of an array of objects, each as a node named path.key[i]. Absent or not an array:
    // empty (and an Error when required); a non-object element is an Error.
    std::vector<DataNode> Array(std::string_view key, Need need = Need::Optional);

    // Problems about this node's own values, named by field.
    void Warn(std::string_view key, std::string message) const;
    void Fail(std::string_view key, std::string message) const;

    // Warns about every key that no Read/Child/Array asked for (catches misspelt field names).
    void WarnUnknownKeys() const;

private:
    const nlohmann::json* Find(std::string_view key);
    void WrongType(std::string_view key, const char* expected, Need need) const;
    void Missing(std::string_view key, Need need) const;

    DataReport* m_report;
    std::string m_file;
    const nlohmann::json* m_json;
    std::string m_path;
    std::set<std::string, std::less<>> m_seen;
};

// Turns a colour back into "#RRGGBB[AA]" (messages, tools).
std::string ColorToHex(const glm::vec4& c);
