/*
 * Turns command-line arguments into a GameOptions, or into a message and an exit code.
 * ParseGameOptions walks the arguments once, checking each value as it is read, and then tests the
 * combinations, so the order of the flags does not matter there. CheckOptionsAgainstData is a
 * second pass for limits known only after the shipped data is loaded. Both build their messages
 * with Fail, which keeps the wording and the exit code uniform.
 */
#include "app/GameOptions.h"

#include <charconv>
#include <string>

namespace {
// Accepts only a complete number of at least min. "12x" fails because parsing stops before the
// end, and a value too large for int fails through the error code. The output is written on
// success only, so a default survives a failure.
bool ParseInt(const std::string& s, int& out, int min) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < min) return false;
    out = v;
    return true;
}
// No options in the result tells the caller to stop; 2 is the exit code for a bad command line.
ParseResult Fail(std::string msg) { return {std::nullopt, "ridgerun: " + msg + " (see --help)", 2}; }
}  // namespace

// Kept by hand beside the chain of comparisons in ParseGameOptions: a new flag has to be added in
// both places.
std::string GameUsage() {
    return "usage: ridgerun [options]\n"
           "  --headless          render off-screen, no window\n"
           "  --no-render         run without any graphics\n"
           "  --frames N          quit through the normal quit path after N frames\n"
           "  --fixed-dt          advance game time by exactly 1/60 s per frame\n"
           "  --data-dir DIR      keep the save and the preferences in DIR\n"
           "  --assets-dir DIR    read the shipped data from DIR\n"
           "  --screenshot FILE   write the last frame as PNG\n"
           "  --log FILE          also write the log to FILE\n"
           "  --frame-stats FILE  at quit, write frame-time median/p90/p99/max and peak memory (JSON)\n"
           "  --render-scale S    draw the 3D scene at S (0.25 to 1) of the resolution, HUD at full;\n"
           "                      by default a window lowers it only while frames run slow\n"
           "  --seed S            seed every random choice (a whole number)\n"
           "  --remote KEY=VALUE  set a remote-configuration value (repeatable)\n"
           "  --api URL           the publisher API server (https, or http on 127.0.0.1)\n"
           "  --autoplay          drive every race automatically (touch held, a rule of its own for flips)\n"
           "  --races N           play N races back to back, then quit\n"
           "  --level K           start at campaign level index K\n"
           "  --tournament N      race the tournament cup of nation index N (then the next nations)\n"
           "  --report FILE.json  write one record per race\n"
           "  --sandbox           the platform sandbox (a car, a bridge, water) instead of the game\n"
           "  --track-view LEVEL  show a level's track (e.g. levels/short/level_01.json, random:42)\n"
           "  --track-range A:B   with --track-view: stretch of the track to frame, 0..1 (default 0:1)\n"
           "  --size WxH          window / off-screen size, 64 to 8192 a side (default 1280x720)\n"
           "  --screen NAME       open a panel or popup once the main scene is ready (main, win, lose, ...)\n"
           "  --quit-on-ready     quit as soon as the main scene is ready\n"
           "  --help              this text\n";
}

// Stops at the first problem. --help returns at once with code 0, so later arguments are not
// looked at. Repeating a flag with a value replaces the earlier one, except --remote, which
// collects them.
ParseResult ParseGameOptions(const std::vector<std::string>& args) {
    GameOptions o;
    bool headless = false, noRender = false, trackRange = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the argument after the current flag and moves i past it, so the loop does not
        // read it as a flag. A missing or empty value gives false. One with a single dash, such as
        // -1, gets through and is left to the flag's own check.
        auto value = [&](std::string& out) {
            // "--data-dir --no-render": the next flag is not the value this one wanted.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") return {std::nullopt, GameUsage(), 0};
        else if (a == "--headless") headless = true;
        else if (a == "--no-render") noRender = true;
        else if (a == "--fixed-dt") o.fixedDt = true;
        else if (a == "--quit-on-ready") o.quitOnReady = true;
        else if (a == "--sandbox") o.sandbox = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--races") {
            if (!value(v) || !ParseInt(v, o.races, 1)) return Fail("--races needs a whole number of at least 1");
        } else if (a == "--tournament") {
            if (!value(v) || !ParseInt(v, o.tournament, 0)) return Fail("--tournament needs a nation index (0 or more)");
        } else if (a == "--level") {
            if (!value(v) || !ParseInt(v, o.level, 0)) return Fail("--level needs a campaign index (0 or more)");
        } else if (a == "--report") {
            if (!value(o.reportPath)) return Fail("--report needs a file name");
        }
        else if (a == "--track-view") {
            if (!value(o.trackView)) return Fail("--track-view needs a level");
        } else if (a == "--track-range") {
            // A missing value and a value without a colon both end up as npos, so one test below
            // covers the two.
            const auto colon = value(v) ? v.find(':') : std::string::npos;
            float from = 0, to = 0;
            // The whole text must be a number from 0 to 1. NaN fails too, since its comparisons
            // are false.
            auto num = [](const std::string& t, float& out) {
                auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
                return ec == std::errc() && p == t.data() + t.size() && out >= 0.f && out <= 1.f;
            };
            // For 0.2:0.6 the colon is at 3, giving "0.2" and "0.6". Equal ends are refused
            // because they would leave no stretch to show.
            if (colon == std::string::npos || !num(v.substr(0, colon), from) || !num(v.substr(colon + 1), to) || from >= to)
                return Fail("--track-range needs A:B with 0 <= A < B <= 1");
            o.trackFrom = from;
            o.trackTo = to;
            // Remembers that the flag was given, which the values cannot tell: 0:1 is also the
            // default.
            trackRange = true;
        }
        else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, o.frames, 1)) return Fail("--frames needs a whole number of at least 1");
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return Fail("--data-dir needs a folder");
        } else if (a == "--assets-dir") {
            if (!value(o.assetsDir)) return Fail("--assets-dir needs a folder");
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return Fail("--screenshot needs a file name");
        } else if (a == "--log") {
            if (!value(o.logFile)) return Fail("--log needs a file name");
        } else if (a == "--frame-stats") {
            if (!value(o.frameStatsPath)) return Fail("--frame-stats needs a file name");
        } else if (a == "--render-scale") {
            float scale = 0.f;
            // Without a value the stand-by result carries an error code, so the test below fails
            // before it looks at the null pointer.
            auto [p, ec] = value(v) ? std::from_chars(v.data(), v.data() + v.size(), scale) : std::from_chars_result{nullptr, std::errc::invalid_argument};
            // Written as a negated range so that NaN is refused as well. Zero cannot be entered,
            // which leaves it free to mean automatic.
            if (ec != std::errc() || p != v.data() + v.size() || !(scale >= 0.25f && scale <= 1.f))
                return Fail("--render-scale needs a number from 0.25 to 1");
            o.renderScale = scale;
        } else if (a == "--seed") {
            // Unsigned parsing takes the full 64-bit range and refuses a minus sign.
            std::uint64_t seed = 0;
            auto [p, ec] = value(v) ? std::from_chars(v.data(), v.data() + v.size(), seed) : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (ec != std::errc() || p != v.data() + v.size()) return Fail("--seed needs a whole number");
            o.seed = seed;
        } else if (a == "--api") {
            if (!value(o.apiUrl) || o.apiUrl.find("://") == std::string::npos) return Fail("--api needs a URL");
        } else if (a == "--remote") {
            // value() never yields an empty string, so front() has a character to read. An empty
            // key is refused, but KEY= with nothing after it is accepted.
            if (!value(v) || v.find('=') == std::string::npos || v.front() == '=') return Fail("--remote needs KEY=VALUE");
            o.remote.push_back(v);
        } else if (a == "--screen") {
            if (!value(o.screen)) return Fail("--screen needs a screen name");
        } else if (a == "--size") {
            auto x = value(v) ? v.find('x') : std::string::npos;
            // 1280x720 splits at 4. ParseInt knows only the lower limit, so the upper one is
            // tested once both sides are read. A half-written size does no harm, because a failure
            // returns no options.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width, 64) || !ParseInt(v.substr(x + 1), o.height, 64) ||
                o.width > GameOptions::kMaxSide || o.height > GameOptions::kMaxSide)
                return Fail("--size needs WIDTHxHEIGHT, each from 64 to " + std::to_string(GameOptions::kMaxSide));
        } else {
            return Fail("unknown option '" + a + "'");
        }
    }
    // Combinations are tested only now, when every flag has been seen.
    if (headless && noRender) return Fail("--headless and --no-render exclude each other");
    if (o.sandbox && !o.trackView.empty()) return Fail("--sandbox and --track-view exclude each other");
    if (trackRange && o.trackView.empty()) return Fail("--track-range needs --track-view");
    o.render = noRender ? RenderMode::None : headless ? RenderMode::Headless : RenderMode::Window;
    // Uses the render mode settled on the line above, so it has to come after it.
    if (o.render == RenderMode::None && !o.screenshot.empty()) return Fail("--screenshot needs rendering (drop --no-render)");
    return {o, {}, 0};
}

std::string CheckOptionsAgainstData(const GameOptions& o, int campaignLevels, int nations) {
    // Equal is allowed: with 40 levels, 0 to 39 are playable, 40 means finished and 41 is refused.
    // The default of -1 passes.
    if (o.level > campaignLevels)
        return Fail("--level " + std::to_string(o.level) + " is beyond the campaign (levels 0 to " +
                    std::to_string(campaignLevels) + ", " + std::to_string(campaignLevels) + " = finished)")
            .message;
    // Stricter than the level check, as there is no "finished" value: with 12 nations the last
    // index is 11.
    if (o.tournament >= 0 && o.tournament >= nations)
        return Fail("--tournament " + std::to_string(o.tournament) + " is beyond the nations (0 to " +
                    std::to_string(nations - 1) + ")")
            .message;
    return {};
}
