#pragma once
// The command line of the game binary. The flags are a contract that scripts and checks rely on;
// README.md documents them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RenderMode { Window, Headless, None };

struct GameOptions {
    RenderMode render = RenderMode::Window;
    int frames = -1;          // quit through the normal quit path after this many frames
    bool fixedDt = false;     // every frame advances game time by exactly 1/60 s
    bool quitOnReady = false; // quit once the main scene is ready (start-up timing)
    std::string dataDir;      // save and preferences; default: the per-user data folder
    std::string assetsDir;    // shipped data; default: the data/ folder of the build tree
    std::string screenshot;   // PNG of the last frame
    std::string logFile;
    std::string frameStatsPath;  // frame-time percentiles and peak memory, written at quit
    std::optional<std::uint64_t> seed;  // seeds every random choice
    std::string apiUrl;                  // the publisher API server; default: the shipped settings
    std::vector<std::string> remote;     // KEY=VALUE remote-configuration values, as if the server sent them
    bool autoplay = false;      // hold the touch from the start of each race, tap to start
    int races = 0;              // play this many races back to back, then quit
    int level = -1;             // start at this campaign index
    int tournament = -1;        // race tournament cups from this nation index on
    std::string reportPath;     // JSON record per race
    bool sandbox = false;       // the platform sandbox scene instead of the game
    std::string trackView;      // show this level's track instead of the game ("random:<seed>" generates one)
    float trackFrom = 0.f, trackTo = 1.f;  // stretch of the track to frame, normalised
    std::string screen;         // open this panel or popup once the main scene is ready
    // The 3D scene's resolution share: 0 = chosen from measured frame times (a window only;
    // off-screen runs stay at full resolution so their pictures repeat), otherwise fixed (0.25..1).
    float renderScale = 0.f;
    int width = 1280;
    int height = 720;
    static constexpr int kMaxSide = 8192;  // larger than any renderer here can make a target
};

struct ParseResult {
    std::optional<GameOptions> options;  // empty: stop, with `message` and `exitCode`
    std::string message;
    int exitCode = 0;
};

ParseResult ParseGameOptions(const std::vector<std::string>& args);
// The checks that need the shipped data, made before anything runs: --level within the campaign
// (K equal to the number of levels means the campaign is finished) and --tournament within the
// nations. Empty when the options fit, else the one-line message to print (exit code 2).
std::string CheckOptionsAgainstData(const GameOptions& options, int campaignLevels, int nations);
std::string GameUsage();
