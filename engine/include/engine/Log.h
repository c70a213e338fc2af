#pragma once
// Leveled logging to the console and, once opened, a log file. Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "engine/Str.h"

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace Log {
// Writes one line. Lines below the minimum level are dropped.
void Write(LogLevel level, std::string_view message);
void SetMinLevel(LogLevel level);
// Also append every line to this file (created or truncated). Returns false if it cannot be opened.
bool OpenFile(const std::string& path);
void CloseFile();
// When false, nothing goes to stdout/stderr (tests keep their output clean). Default true.
void SetConsole(bool on);
// Extra receivers, e.g. tests that assert on log lines. Returns an id for RemoveSink.
int AddSink(std::function<void(LogLevel, std::string_view)> sink);
void RemoveSink(int id);
}  // namespace Log

template <class... A> void LogDebug(const A&... a) { Log::Write(LogLevel::Debug, Cat(a...)); }
template <class... A> void LogInfo(const A&... a) { Log::Write(LogLevel::Info, Cat(a...)); }
template <class... A> void LogWarning(const A&... a) { Log::Write(LogLevel::Warning, Cat(a...)); }
template <class... A> void LogError(const A&... a) { Log::Write(LogLevel::Error, Cat(a...)); }

}  // namespace eng
