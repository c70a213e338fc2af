// Whole runs of the built game: won races lead through the win panel to the bonus cards, which press
// through by themselves under the autopilot and bring the next race.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

int CountLines(const std::string& text, const std::string& start, const std::string& also = {}) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.rfind(start, 0) == 0 && line.find(also) != std::string::npos ? 1 : 0;
    return n;
}

TEST(WinToBonus, AutoplayedWinsTakeABonusCardEachAndKeepRacing) {
    ridge::test::TempDir dir;
    const std::string logPath = dir.path() + "/run.log";
    std::string output;
    const int rc = ridge::test::RunGame({"--no-render", "--fixed-dt", "--seed", "3", "--autoplay", "--races", "3", "--remote", "Leaderboard=0",
                                         "--data-dir", dir.path(), "--log", logPath},
                                        &output);
    ASSERT_EQ(rc, 0) << output;
    std::ifstream f(logPath);
    std::stringstream log;
    log << f.rdbuf();
    const int won = CountLines(output, "race ", " won ");
    EXPECT_EQ(CountLines(output, "race "), 3) << output;
    EXPECT_GT(won, 0) << output;
    EXPECT_EQ(CountLines(log.str(), "Bonus card "), won) << "one free card per won race\n" << log.str();
}

}  // namespace
