#pragma once
// Shared by the save tests: a private persistent data folder per test and captured log lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Prefs.h"

namespace savetest {

inline std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

inline std::string ReadFile(const std::string& path) {
    auto text = eng::Files::ReadAll(path);
    return text ? *text : std::string();
}

// Every test gets an empty data folder, a fixed clock and a fresh preference store.
class DataFolderTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kNow = 1'750'000'000;

    void SetUp() override {
        char tmpl[] = "/tmp/ridge-save-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        eng::Files::SetPersistentDataPath(m_dir);
        eng::Prefs::Reload();
        eng::Platform::SetUtcOverride(kNow);
        eng::Log::SetConsole(false);
        m_sink = eng::Log::AddSink([this](eng::LogLevel, std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override {
        eng::Log::RemoveSink(m_sink);
        eng::Platform::SetUtcOverride(0);
        eng::Prefs::Reload();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string SavePath() const { return m_dir + "/product.sav"; }
    bool Logged(std::string_view fragment) const {
        for (const auto& l : m_log)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
    // Files in the data folder whose name starts with `prefix`.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }

    std::string m_dir;
    std::vector<std::string> m_log;
    int m_sink = 0;
};

}  // namespace savetest
