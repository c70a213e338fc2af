#pragma once
// Unattended races for the command line and the tests: the touch held by a simple pilot, taps that
// start each race by themselves, a count of races after which the game quits, a starting campaign
// level and a JSON report with one record per race. The runner calls ConfigureRaceRun before the
// scenes load; the game manager picks the options up when the main scene starts.
//
// Every race of a configured run prints one line:
//   race 1 level 0 Green won 41.3s coins 12 flips 2
#include <string>
#include <vector>

struct RaceRunOptions {
    bool autoplay = false;
    int races = 0;          // > 0: quit after this many races
    int level = -1;         // >= 0: start at this campaign index (sets levelProgression)
    int tournament = -1;    // >= 0: every race is a tournament cup, nation N first, then the next ones
    std::string reportPath; // not empty: JSON report written after every race
};

void ConfigureRaceRun(const RaceRunOptions& options);
// Back to no run (tests).
void ResetRaceRun();
bool RaceRunConfigured();
const RaceRunOptions& CurrentRaceRun();

struct RaceRecord {
    int race = 0;          // 1-based
    int level = 0;         // the game manager's level index (-2 generated, -1 tournament)
    std::string environment;
    bool won = false;
    double seconds = 0.0;  // simulated (game) seconds from the start to the end of the race
    int coins = 0;
    int flips = 0;
    // Why it ended: "finish" (won), "opponent" (one got there first), "stuck" (on its back),
    // "stalled" (driven without progress), "timeout".
    std::string cause;
    double x = 0.0;        // the player's car x at the end
    double share = 0.0;    // the same as a share of the track, 0 (start) .. 1 (finish)
    std::string pattern;   // the obstacle pattern the car ended in (or just past); empty: none
    double intoPattern = 0.0;  // x from that pattern's start
    // Player x minus the leading opponent's x at the end (positive: the player led); no opponents: unset.
    bool hasGap = false;
    double gap = 0.0;
};

const std::vector<RaceRecord>& RaceRunRecords();
std::string FormatRaceLine(const RaceRecord& record);
// The report: {"races": [{"race":1,"level":0,"environment":"Green","result":"won","seconds":41.3,
//              "coins":12,"flips":2,"cause":"finish","x":412.3,"at":0.99,"pattern":"log_pile","gap":3.5}]}
std::string RaceReportJson(const std::vector<RaceRecord>& records);

// The pilot's rule for one frame: hold the touch unless a flip threatens to land the car on its
// roof. `angle` is the body's rotation in degrees (0 upright, positive nose up), `angularVelocity` in
// degrees per second, `grounded` whether the wheels are near the ground.
bool AutoplayHold(float angle, float angularVelocity, bool grounded);

class GameManager;
namespace race_run {
// Called by the game manager when it starts: applies the starting level and adds the run's driver.
void OnGameManagerStart(GameManager& gm);
}  // namespace race_run
