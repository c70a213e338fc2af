/*
 * Backs the shared test helpers: a temporary folder, a recorder of log lines and a runner for
 * other programs. The first two tie setup and cleanup to an object's lifetime. The runner builds
 * one shell command, drains its output and only then collects the exit status.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <engine/Log.h>

namespace ridge::test {

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // the path stays empty and the destructor removes nothing.
    char tmpl[] = "/tmp/ridge-test-XXXXXX";
    if (char* p = mkdtemp(tmpl)) m_path = p;
}
TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

LogCapture::LogCapture() {
    eng::Log::SetConsole(false);
    // The sink holds `this`, so it has to be removed before the object dies.
    m_sink = eng::Log::AddSink([this](eng::LogLevel, std::string_view m) { m_lines.emplace_back(m); });
}
LogCapture::~LogCapture() {
    eng::Log::RemoveSink(m_sink);
    eng::Log::SetConsole(true);
}
bool LogCapture::Contains(const std::string& f) const { return Count(f) > 0; }
int LogCapture::Count(const std::string& f) const {
    int n = 0;
    for (auto& l : m_lines)
        if (l.find(f) != std::string::npos) ++n;
    return n;
}

namespace {
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}
}  // namespace

const char* GameBinary() { return RIDGE_BINARY; }

int RunGame(const std::vector<std::string>& args, std::string* output, const std::vector<std::string>& env) {
    return RunBinary(RIDGE_BINARY, args, output, env);
}

int RunBinary(const std::string& binary, const std::vector<std::string>& args, std::string* output,
              const std::vector<std::string>& env) {
    std::string cmd;
    // Left unquoted so that the shell reads NAME=value as an assignment; a value with spaces must
    // come already quoted.
    for (auto& e : env) cmd += e + " ";
    cmd += Quote(binary);
    for (auto& a : args) cmd += " " + Quote(a);
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    std::string out;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int status = pclose(p);
    if (output) *output = std::move(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ridge::test
