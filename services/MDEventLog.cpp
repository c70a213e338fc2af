/*
 * Turns analytics calls into JSON lines, held in a static in-memory list and appended to a file in
 * the persistent data folder. Append feeds both; Lines and Clear touch the memory copy alone, so
 * clearing leaves the file as it was. A failed file open still keeps the line in memory.
 */
#include "services/MDEventLog.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Platform.h>

namespace {
std::vector<std::string>& Kept() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

std::string MDEventLog::FilePath() { return eng::Files::PersistentDataPath() + "/analytics.jsonl"; }

void MDEventLog::Append(const std::string& provider, const std::string& call, const nlohmann::json& fields) {
    nlohmann::ordered_json j;
    j["provider"] = provider;
    j["call"] = call;
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) j[k] = v;
    // Set after the fields, so a field named "ts" is replaced by the current time.
    j["ts"] = eng::Platform::UtcNowSeconds();
    const std::string line = j.dump();
    auto& kept = Kept();
    kept.push_back(line);
    // The 513th line pushes out the first.
    if (kept.size() > 512) kept.erase(kept.begin());
    eng::Files::MakeDirs(eng::Files::PersistentDataPath());
    std::ofstream out(FilePath(), std::ios::app);
    if (!out) {
        static bool reported = false;  // once per run: a read-only folder must not flood the log
        if (!reported) eng::LogWarning("[MD] cannot append to ", FilePath());
        reported = true;
        return;
    }
    out << line << '\n';
}

const std::vector<std::string>& MDEventLog::Lines() { return Kept(); }
void MDEventLog::Clear() { Kept().clear(); }
