#pragma once
// Invented player names for the opponents' tags, the leaderboard and the win flow, one per line of
// the shipped text "texts/nicknames.txt". Blank lines and line-end characters (a file saved with
// Windows line ends) never become names.
#include <string>
#include <string_view>
#include <vector>

class Random;

class NicknameGenerator {
public:
    static constexpr const char* kResource = "texts/nicknames.txt";
    static constexpr const char* kFallbackNickname = "Racer";

    static inline std::vector<std::string> nicknames;

    // Loads the shipped list (assets folder). A missing or empty file is logged; the list stays empty.
    static void Init();
    // Replaces the list with the names of a text, one per line.
    static void LoadFromText(std::string_view text);
    // The names of a text: lines split at line feeds, trimmed, blank ones dropped.
    static std::vector<std::string> Parse(std::string_view text);
    // A uniformly drawn name (loads the list first when it is empty); the fallback when none exist.
    static std::string GetRandomNickname(Random* random = nullptr);
    // Forgets the list (tests).
    static void Clear() { nicknames.clear(); }
};
