/*
 * Keeps one shared list of names that fills itself on the first draw: GetRandomNickname calls
 * Init, which reads the asset and has Parse split it into trimmed lines. While the list stays
 * empty, each draw tries the file again before using the fallback.
 */
#include "race/opponents/NicknameGenerator.h"

#include <engine/Files.h>
#include <engine/Log.h>

#include "core/Random.h"

namespace {

// The line feed is missing here because Parse has already split at it.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> NicknameGenerator::Parse(std::string_view text) {
    // A UTF-8 byte order mark would otherwise glue itself to the first name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        if (!line.empty()) out.emplace_back(line);
        // A last line without a line feed has been taken by now. Going on would add 1 to npos,
        // wrap to 0 and loop forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

void NicknameGenerator::LoadFromText(std::string_view text) { nicknames = Parse(text); }

void NicknameGenerator::Init() {
    const std::string path = eng::Files::Asset(kResource);
    const auto text = eng::Files::ReadAll(path);
    if (!text) {
        eng::LogError("NicknameGenerator: cannot read ", path, "; opponents are called ", kFallbackNickname);
        nicknames.clear();
        return;
    }
    LoadFromText(*text);
    if (nicknames.empty()) eng::LogError("NicknameGenerator: ", path, " holds no names");
}

std::string NicknameGenerator::GetRandomNickname(Random* random) {
    if (nicknames.empty()) Init();
    if (nicknames.empty()) return kFallbackNickname;
    Random& r = random ? *random : Random::Shared();
    // The upper bound is exclusive, so size() is never drawn.
    return nicknames[static_cast<std::size_t>(r.Range(0, static_cast<int>(nicknames.size())))];
}
