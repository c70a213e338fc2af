/*
 * Sends each message at or above the minimum level to the console, the log file and the registered
 * sinks, in that order. One mutex covers the whole delivery, so lines from different threads keep
 * whole and in the same order everywhere.
 */
#include "engine/Log.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

namespace eng::Log {
namespace {
struct State {
    LogLevel minLevel = LogLevel::Info;
    bool console = true;
    std::ofstream file;
    std::vector<std::pair<int, std::function<void(LogLevel, std::string_view)>>> sinks;
    int nextSink = 0;
    std::mutex mutex;  // lines from audio/loader threads must not interleave
};
// Built on first call, so logging works even from the constructors of other globals.
State& S() {
    static State s;
    return s;
}
const char* Tag(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "[debug] ";
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}
}  // namespace

void Write(LogLevel level, std::string_view message) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (level < s.minLevel) return;
    if (s.console) {
        FILE* out = level >= LogLevel::Warning ? stderr : stdout;
        // The view need not end in a zero byte, hence the explicit length.
        std::fprintf(out, "%s%.*s\n", Tag(level), static_cast<int>(message.size()), message.data());
        std::fflush(out);
    }
    if (s.file.is_open()) {
        s.file << Tag(level) << message << '\n';
        // Flushed per line so that a crash does not lose the last messages.
        s.file.flush();
    }
    // Sinks run with the mutex held, and it is not recursive: a sink must not log, or add or
    // remove sinks.
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

void SetMinLevel(LogLevel level) { S().minLevel = level; }

bool OpenFile(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Opening a stream that is already open fails, so the previous file is closed first.
    s.file.close();
    s.file.open(path, std::ios::out | std::ios::trunc);
    return s.file.is_open();
}

void CloseFile() {
    std::lock_guard lock(S().mutex);
    S().file.close();
}

void SetConsole(bool on) { S().console = on; }

int AddSink(std::function<void(LogLevel, std::string_view)> sink) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused, so removing a stale id does nothing.
    s.sinks.emplace_back(++s.nextSink, std::move(sink));
    return s.nextSink;
}

void RemoveSink(int id) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}
}  // namespace eng::Log
