#pragma once
// The JSON-lines event log of the analytics stand-ins: "analytics.jsonl" in the persistent data
// folder, one object per call an outside SDK would have received.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace MDEventLog {
// Appends {"provider": ..., "call": ..., <fields>, "ts": now} and keeps it in memory.
void Append(const std::string& provider, const std::string& call, const nlohmann::json& fields);
std::string FilePath();
// The lines written in this run, oldest first (the last 512).
const std::vector<std::string>& Lines();
void Clear();
}  // namespace MDEventLog
