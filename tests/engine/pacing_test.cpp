#include <gtest/gtest.h>

#include <engine/MainLoop.h>

namespace {

// Refreshes of a screen at `hz` (with +-0.5 ms of jitter) for ten seconds: how many game frames run.
int FramesIn10s(double hz, double targetFps) {
    double owed = 0;
    int frames = 0;
    const double period = 1000.0 / hz;
    const int refreshes = static_cast<int>(10 * hz);
    for (int i = 0; i < refreshes; ++i) {
        const double jitter = (i % 2 == 0 ? 0.5 : -0.5);
        frames += eng::PaceRefresh(owed, period + jitter, 1000.0 / targetFps) ? 1 : 0;
    }
    return frames;
}

TEST(PacingTest, FastScreensRunTheTargetRateAndSlowOnesEveryRefresh) {
    const struct { double hz, target; int expected; } cases[] = {
        {60, 60, 600}, {90, 60, 600}, {120, 60, 600}, {144, 60, 600}, {240, 60, 600},
        {120, 30, 300}, {50, 60, 500}, {30, 60, 300},
    };
    for (const auto& c : cases) {
        const int frames = FramesIn10s(c.hz, c.target);
        EXPECT_NEAR(frames, c.expected, 2) << c.hz << " Hz screen, target " << c.target;
    }
}

TEST(PacingTest, ALongStallIsNotPaidBackInABurst) {
    double owed = 0;
    EXPECT_TRUE(eng::PaceRefresh(owed, 2000.0, 1000.0 / 60));  // the tab came back after 2 s
    int burst = 0;
    while (eng::PaceRefresh(owed, 0.0, 1000.0 / 60)) ++burst;
    EXPECT_LE(burst, 3);
}

}  // namespace
