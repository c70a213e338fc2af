#pragma once
// Helpers shared by the test folders.
#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace ridge::test {

// A fresh empty folder under /tmp, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Collects log lines while alive (console output is silenced meanwhile).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return m_lines; }
    bool Contains(const std::string& fragment) const;
    int Count(const std::string& fragment) const;

private:
    int m_sink;
    std::vector<std::string> m_lines;
};

// Runs the game binary with arguments; returns the exit code, stdout+stderr in `output`.
int RunGame(const std::vector<std::string>& args, std::string* output = nullptr,
            const std::vector<std::string>& env = {});
// The same with another binary (a copy of the game's, say).
int RunBinary(const std::string& binary, const std::vector<std::string>& args, std::string* output = nullptr,
              const std::vector<std::string>& env = {});
// The game binary that RunGame runs.
const char* GameBinary();

// A readable, valid name for a value-parameterised case: the parts joined, every run of other
// characters than letters and digits made one '_', and the case index last so names stay unique.
template <class... Parts>
std::string CaseName(std::size_t index, const Parts&... parts) {
    std::ostringstream joined;
    ((joined << parts << ' '), ...);
    std::string out;
    for (char c : joined.str()) {
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    if (out.size() > 48) out.resize(48);
    if (!out.empty() && out.back() != '_') out += '_';
    return out + std::to_string(index);
}

}  // namespace ridge::test
