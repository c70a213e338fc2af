// --frame-stats: the percentiles a tester reads off their own machine, and the file the run writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <engine/Files.h>

#include "app/FrameStats.h"
#include "support/TestSupport.h"

namespace {

// Nearest rank takes the value at position ceil(p * n) of the sorted frames, counted from 1, and
// never averages two neighbours. With 100 frames the median is the 50th, so 50 and not 50.5. With
// ten frames p90 is the 9th value, 5, while p99 rounds 9.9 up to the 10th, 40. No frames at all
// give zeros.
TEST(FrameStatsTest, NearestRankPercentilesOfUnsortedFrames) {
    struct Case {
        std::vector<double> ms;
        double median, p90, p99, max;
    };
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);  // 100..1 ms, recorded slowest first
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{7.5}, 7.5, 7.5, 7.5, 7.5},
        {{3, 1, 2}, 2, 3, 3, 3},
        {hundred, 50, 90, 99, 100},
        {{5, 5, 5, 5, 5, 5, 5, 5, 5, 40}, 5, 5, 40, 40},  // one hitch in ten shows in p99, not p90
    };
    for (const Case& c : cases) {
        FrameStats s;
        for (double v : c.ms) s.Add(v);
        const FrameStats::Summary r = s.Summarise();
        SCOPED_TRACE(testing::Message() << c.ms.size() << " frames");
        EXPECT_EQ(r.frames, c.ms.size());
        EXPECT_DOUBLE_EQ(r.medianMs, c.median);
        EXPECT_DOUBLE_EQ(r.p90Ms, c.p90);
        EXPECT_DOUBLE_EQ(r.p99Ms, c.p99);
        EXPECT_DOUBLE_EQ(r.maxMs, c.max);
    }
}

TEST(FrameStatsTest, HeadlessRunWritesEveryFigureAtQuit) {
    ridge::test::TempDir dir;
    const std::string file = dir.File("stats.json");
    std::string out;
    ASSERT_EQ(ridge::test::RunGame({"--headless", "--frames", "90", "--fixed-dt", "--size", "320x180", "--data-dir",
                                    dir.path(), "--frame-stats", file},
                                   &out),
              0)
        << out;
    auto text = eng::Files::ReadAll(file);
    ASSERT_TRUE(text) << out;
    const nlohmann::json j = nlohmann::json::parse(*text);
    // at() throws on a missing key, so a figure left out of the file fails the test instead of
    // reading as zero.
    EXPECT_EQ(j.at("mode"), "headless");
    const int frames = j.at("frames");
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 90) << "the loading screen's frames are not the game's";
    const double median = j.at("median_ms"), p90 = j.at("p90_ms"), p99 = j.at("p99_ms"), max = j.at("max_ms");
    EXPECT_GT(median, 0.0);
    // Real timings differ from machine to machine, so only their order is checked; it must hold
    // because all four come from the same set of frames.
    EXPECT_LE(median, p90);
    EXPECT_LE(p90, p99);
    EXPECT_LE(p99, max);
    EXPECT_GT(j.at("peak_mib").get<double>(), 1.0) << "a running game holds more than a MiB";
}

TEST(FrameStatsTest, AFileThatCannotBeWrittenFailsTheRun) {
    ridge::test::TempDir dir;
    std::string out;
    // The data folder exists but the folders below it do not, so the write has to fail. The run
    // must report that through its exit code as well as its output, or a script would go on
    // without the figures.
    EXPECT_NE(ridge::test::RunGame({"--no-render", "--frames", "5", "--fixed-dt", "--data-dir", dir.path(),
                                    "--frame-stats", dir.File("missing/folder/stats.json")},
                                   &out),
              0);
    EXPECT_NE(out.find("could not be written"), std::string::npos) << out;
}

}  // namespace
