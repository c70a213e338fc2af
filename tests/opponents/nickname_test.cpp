// Nicknames: one per line, whatever the line ends, never blank.
#include <gtest/gtest.h>

#include <set>

#include <engine/Files.h>

#include "core/Random.h"
#include "race/opponents/NicknameGenerator.h"
#include "support/TestSupport.h"

namespace {

// Names are trimmed at both ends and dropped if nothing is left, so a line holding only a tab and
// a carriage return gives no name. The last line counts even without a line feed, and the three
// bytes of the UTF-8 mark must not stick to the first name.
TEST(Nicknames, BlankLinesAndLineEndsNeverBecomeNames) {
    struct Case { const char* what; const char* text; std::vector<std::string> names; };
    const Case cases[] = {
        {"unix, trailing line feed", "Ace\nBolt\n", {"Ace", "Bolt"}},
        {"windows line ends", "Ace\r\nBolt\r\n", {"Ace", "Bolt"}},
        {"blank and space-only lines", "\n\nAce\n   \n\t\r\nBolt", {"Ace", "Bolt"}},
        {"byte order mark and padding", "\xEF\xBB\xBF  Ace  \r\n", {"Ace"}},
        {"names keep inner spaces", "Big Wheel\r\n", {"Big Wheel"}},
        {"nothing but line ends", "\r\n\n\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NicknameGenerator::Parse(c.text), c.names);
    }
}

TEST(Nicknames, DrawsOnlyRealNamesFromAFile) {
    ridge::test::TempDir dir;
    const std::string old = eng::Files::AssetsPath();
    // The assets path is global, so the old one is kept and put back at the end.
    eng::Files::SetAssetsPath(dir.path());
    ASSERT_TRUE(eng::Files::MakeDirs(dir.path() + "/texts"));
    ASSERT_TRUE(eng::Files::WriteAtomic(dir.path() + "/texts/nicknames.txt", "Ace\r\n\r\nBolt\r\n\r\nComet\r\n"));
    NicknameGenerator::Clear();
    Random r(5);
    std::set<std::string> seen;
    // With three names, 200 draws miss one with negligible probability, and the fixed seed makes
    // the run repeatable.
    for (int i = 0; i < 200; ++i) seen.insert(NicknameGenerator::GetRandomNickname(&r));
    EXPECT_EQ(seen, (std::set<std::string>{"Ace", "Bolt", "Comet"}));

    // A missing file: a clear fallback name, never an empty one.
    eng::Files::Remove(dir.path() + "/texts/nicknames.txt");
    // Forgets the loaded list; otherwise the names in memory would hide the missing file.
    NicknameGenerator::Clear();
    EXPECT_EQ(NicknameGenerator::GetRandomNickname(&r), NicknameGenerator::kFallbackNickname);
    eng::Files::SetAssetsPath(old);
    NicknameGenerator::Clear();
}

TEST(Nicknames, ShippedListIsLargeAndClean) {
    const auto text = eng::Files::ReadAll(std::string(RIDGE_SOURCE_DATA_DIR) + "/texts/nicknames.txt");
    ASSERT_TRUE(text);
    const auto names = NicknameGenerator::Parse(*text);
    EXPECT_GE(names.size(), 200u);
    std::set<std::string> unique(names.begin(), names.end());
    // The set drops duplicates, so equal sizes mean that the names are unique.
    EXPECT_EQ(unique.size(), names.size());
    for (const std::string& n : names) {
        EXPECT_LE(n.size(), 16u) << n;  // fits the tag
        EXPECT_EQ(n.find_first_of("\r\t"), std::string::npos) << n;
    }
}

}  // namespace
