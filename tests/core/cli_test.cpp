// The game binary's command line: the contract that scripts and checks rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include <engine/Files.h>

#include "core/GameDatas.h"
#include "core/NrbfStream.h"
#include "core/SavedDatasJson.h"
#include "support/TestSupport.h"

namespace {

using ridge::test::RunGame;

// Decodes the save in the order the game stored it: raw bytes, then the NRBF stream, then its JSON
// laid over a default record. Members absent from the JSON therefore keep their defaults, and a
// caller that gets a plain default record back will already have a failure recorded here.
SavedDatas ReadSave(const std::string& path) {
    SavedDatas rec;
    auto bytes = eng::Files::ReadAll(path);
    EXPECT_TRUE(bytes) << path;
    // EXPECT_TRUE records a failure but carries on, and ASSERT_TRUE cannot be used in a function
    // that returns a value, so the empty optional has to be caught by hand before it is
    // dereferenced.
    if (!bytes) return rec;
    auto text = NrbfStream::Read(*bytes);
    EXPECT_TRUE(text.ok) << text.error;
    OverlaySavedDatasJson(text.data, rec);
    return rec;
}

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 02 80 gives 2 * 256 +
// 128 = 640. The step through unsigned char matters where char is signed, since 0x80 would
// otherwise widen to 0xFFFFFF80 and spoil the higher bytes. The caller must make sure that at + 3
// is inside the string.
std::uint32_t Be32(const std::string& s, size_t at) {
    auto b = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Both runs share one data folder, so the second can only reach a count of 2 by loading what the
// first one stored. One run is headless and the other has no rendering, which covers saving at
// quit in both modes.
TEST(CliTest, EachRunCountsASessionInTheSaveOfTheDataDir) {
    ridge::test::TempDir dir;
    std::string out;
    ASSERT_EQ(RunGame({"--headless", "--frames", "120", "--fixed-dt", "--data-dir", dir.path()}, &out), 0) << out;
    EXPECT_NE(out.find("MainScene ready"), std::string::npos) << out;
    // Holds `out` by reference, so it searches whatever the latest run printed; the two counts
    // below belong to the first run and must be taken before the second one starts.
    auto count = [&](const std::string& f) {
        int n = 0;
        for (auto at = out.find(f); at != std::string::npos; at = out.find(f, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("GameConfig - OnRemoteSettingsUpdate()"), 1) << "remote values are applied once";
    EXPECT_EQ(count("Ambiance: Ambiance Green"), 1) << "the first environment's ambience plays";
    EXPECT_EQ(ReadSave(dir.File("product.sav")).sessionCount, 1u);
    ASSERT_EQ(RunGame({"--no-render", "--frames", "120", "--fixed-dt", "--data-dir", dir.path()}, &out), 0) << out;
    const SavedDatas second = ReadSave(dir.File("product.sav"));
    EXPECT_EQ(second.sessionCount, 2u);
    EXPECT_NE(second.firstApplicationLaunchTime, 0u);
    EXPECT_NE(second.lastApplicationQuitTime, 0u) << "quitting stores the quit time";
}

// Every counter of the save at its type's limit: a won race and a new session must neither wrap nor
// overflow (the sanitizer build reports any signed overflow), and the original file is kept.
TEST(CliTest, ASaveWithCountersAtTheirLimitsPlaysOn) {
    ridge::test::TempDir dir;
    SavedDatas r;
    r.sessionCount = r.consecutiveDaysLaunches = r.lifetimeCollect = std::numeric_limits<std::uint32_t>::max();
    r.playerRank = r.tournamentDoneCount = std::numeric_limits<std::uint64_t>::max();
    r.softCurrency = r.hardCurrency = std::numeric_limits<std::uint64_t>::max();
    r.totalLevelDoneCount = r.levelGiftProgression = r.postGameLevelDoneCount = r.weeklyVIPGiftProgression =
        std::numeric_limits<std::int32_t>::max();
    // Left low on purpose while the other counters sit at their limits: the race needs a level
    // that exists, and the log line checked below names this same 3.
    r.levelProgression = 3;
    const std::string original = NrbfStream::Write(SavedDatasToJson(r)).data;
    {
        // The inner scope closes the stream, and so flushes the file, before the game is started
        // on it.
        std::ofstream out(dir.File("product.sav"), std::ios::binary);
        out << original;
    }
    std::string out;
    ASSERT_EQ(RunGame({"--no-render", "--fixed-dt", "--autoplay", "--races", "1", "--remote", "FakeMulti=0",
                       "--data-dir", dir.path()},
                      &out),
              0)
        << out;
    EXPECT_NE(out.find("race 1 level 3 "), std::string::npos) << out;
    const SavedDatas after = ReadSave(dir.File("product.sav"));
    constexpr auto kRoom = GameDatas::kCounterHeadroom;
    // The session counter is expected to be brought down to its maximum less the headroom, and
    // then raised by one for this run. The checks below use a lower bound instead, because a race
    // may or may not have added to those counters.
    EXPECT_EQ(after.sessionCount, std::numeric_limits<std::uint32_t>::max() - kRoom + 1);
    EXPECT_GE(after.totalLevelDoneCount, std::numeric_limits<std::int32_t>::max() - kRoom);
    EXPECT_GE(after.playerRank, std::numeric_limits<std::uint64_t>::max() - kRoom);
    EXPECT_EQ(after.softCurrency, std::numeric_limits<std::uint64_t>::max());  // coins saturate
    bool kept = false;
    // The kept file has a suffix that is not known here, so the folder is searched. A prefix match
    // and equal bytes must hold for the same entry; a file that cannot be read gives an empty
    // optional, which never equals the original text.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        kept |= e.path().filename().string().rfind("product.sav.kept-", 0) == 0 &&
                eng::Files::ReadAll(e.path().string()) == original;
    EXPECT_TRUE(kept) << out;
}

TEST(CliTest, HeadlessScreenshotIsAPngOfTheRequestedSize) {
    ridge::test::TempDir dir;
    const std::string png = dir.File("s.png");
    std::string out;
    ASSERT_EQ(RunGame({"--headless", "--frames", "30", "--fixed-dt", "--size", "640x360", "--data-dir", dir.path(),
                       "--screenshot", png},
                      &out),
              0)
        << out;
    auto bytes = eng::Files::ReadAll(png);
    ASSERT_TRUE(bytes);
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, which puts the width at byte 16 and the height at byte 20. The size check keeps both
    // reads inside the data.
    ASSERT_GT(bytes->size(), 24u);
    // The first signature byte is the non-text 0x89, so the letters start at index 1.
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    EXPECT_EQ(Be32(*bytes, 16), 640u);
    EXPECT_EQ(Be32(*bytes, 20), 360u);
}

// One refused command line and a piece of text its message must contain, mostly the name of the
// option at fault.
struct BadArgs {
    std::vector<std::string> args;
    const char* fragment;
};

TEST(CliTest, BadArgumentsGiveOneLineAndANonZeroExit) {
    const BadArgs cases[] = {
        {{"--bogus"}, "unknown option"},
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--headless", "--no-render"}, "exclude"},
        {{"--no-render", "--screenshot", "a.png"}, "needs rendering"},
        {{"--data-dir"}, "--data-dir"},
        {{"--frame-stats"}, "--frame-stats"},
        {{"--render-scale", "0.1"}, "--render-scale"},
        {{"--render-scale", "1.5"}, "--render-scale"},
        {{"--render-scale", "half"}, "--render-scale"},
        {{"--track-range", "0.5:0.2"}, "--track-range"},
        {{"--tournament", "-1"}, "--tournament"},
        {{"--sandbox", "--track-view", "levels/short/level_01.json"}, "exclude"},
        {{"--no-render", "--frames", "2", "--track-view", "levels/short/no_such_level.json"}, "--track-view"},
        {{"--data-dir", "--no-render"}, "--data-dir"},  // a flag where the value should be
        {{"--screenshot", "--headless"}, "--screenshot"},
        {{"--track-range", "0.2:0.5"}, "needs --track-view"},
        {{"--size", "100000x720"}, "--size"},
        {{"--size", "1280x9000"}, "--size"},
        // Checked against the shipped data before anything runs.
        {{"--no-render", "--frames", "2", "--level", "15"}, "beyond the campaign"},
        {{"--no-render", "--frames", "2", "--level", "2147483647"}, "beyond the campaign"},
        {{"--no-render", "--frames", "2", "--tournament", "12"}, "beyond the nations"},
        {{"--no-render", "--frames", "2", "--remote", "FakeMulti=bad"}, "FakeMulti takes a whole number"},
        {{"--no-render", "--frames", "2", "--remote", "HoursBeforeLongLevels=1.5"}, "whole number"},
        {{"--no-render", "--frames", "2", "--report", "/nonexistent-folder/r.json"}, "folder that does not exist"},
        {{"--no-render", "--frames", "2", "--report", "/tmp"}, "is a folder"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The exact code 2 tells a refused command line from a crash or a failed run, which a mere
        // non-zero check would let through.
        EXPECT_EQ(RunGame(c.args, &out), 2) << c.fragment;
        EXPECT_NE(out.find(c.fragment), std::string::npos) << out;
        // Exactly one newline means that no log lines came before or after the message, so the
        // refusal has to happen before the game starts to report anything.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
}

// The accepting side of the limits above: level 14 runs where 15 is refused, and nation 11 runs
// where 12 is refused. The cases share one data folder, so each later one starts from the save
// left by the one before.
TEST(CliTest, EdgeValuesThatFitTheDataRun) {
    ridge::test::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--level", "14"},             // as many as the campaign has levels: the campaign is finished
        {"--tournament", "11"},        // the last nation
        {"--remote", "Leaderboard=yes"},  // a text key takes any text
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"--no-render", "--frames", "3", "--fixed-dt", "--data-dir", dir.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string out;
        // The failure text reads extra[1], so each case needs at least two entries.
        EXPECT_EQ(RunGame(args, &out), 0) << extra[0] << " " << extra[1] << "\n" << out;
    }
}

TEST(CliTest, SandboxDrivesAcrossTheBridgeWithTheTouchHeld) {
    ridge::test::TempDir dir;
    std::string out;
    // The length of the drive is set in frames of a fixed step, not in real time, so a slow
    // machine covers the same distance. A change to the car's speed or to the bridge's place may
    // need more frames.
    ASSERT_EQ(RunGame({"--sandbox", "--no-render", "--fixed-dt", "--frames", "660", "--data-dir", dir.path()}, &out), 0) << out;
    EXPECT_NE(out.find("Sandbox: car crossed the bridge at"), std::string::npos) << out;
}

TEST(CliTest, TrackViewRendersALevel) {
    ridge::test::TempDir dir;
    const std::string png = dir.File("t.png");
    std::string out;
    ASSERT_EQ(RunGame({"--track-view", "levels/short/level_01.json", "--track-range", "0.2:0.6", "--headless", "--frames", "3",
                       "--size", "480x270", "--data-dir", dir.path(), "--screenshot", png},
                      &out),
              0)
        << out;
    EXPECT_NE(out.find("Track view: levels/short/level_01.json"), std::string::npos) << out;
    // Only the file's presence is checked; the size and format of a screenshot have their own test
    // above.
    EXPECT_TRUE(eng::Files::Exists(png));
}

TEST(CliTest, LogFileReceivesTheLog) {
    ridge::test::TempDir dir;
    // No output string is passed: the test judges the log file alone.
    ASSERT_EQ(RunGame({"--no-render", "--frames", "5", "--fixed-dt", "--data-dir", dir.path(), "--log", dir.File("run.log")}), 0);
    auto text = eng::Files::ReadAll(dir.File("run.log"));
    ASSERT_TRUE(text);
    // This line comes at the end of a run, so finding it shows that the file holds the log through
    // to the quit.
    EXPECT_NE(text->find("Quit after 5 frames"), std::string::npos) << *text;
}

}  // namespace
