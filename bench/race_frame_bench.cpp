// A real race frame of the game, headless at 1280x720: the first level with three opponents, their
// tags, dust, trails and the HUD, driven by the autopilot for ten seconds of race. The game's own
// `--frame-stats` gives the per-frame figures (loading screen left out) and the process's peak
// resident memory. Run with LP_NUM_THREADS=2, as the README's figures are.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {
struct RaceFrames {
    double median = 0, p90 = 0, p99 = 0, peakMiB = 0;
    int frames = 0;
    bool ok = false;
};

RaceFrames Read(const std::string& stats) {
    RaceFrames r;
    std::ifstream in(stats);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object()) {
        r.median = j.value("median_ms", 0.0);
        r.p90 = j.value("p90_ms", 0.0);
        r.p99 = j.value("p99_ms", 0.0);
        r.peakMiB = j.value("peak_mib", 0.0);
        r.frames = j.value("frames", 0);
        r.ok = r.frames > 0;
    }
    return r;
}

// `launches` runs in the same data folder: the second is a returning player's (the shaders the
// first compiled are kept). The last run's figures are returned, the first's in `first`.
RaceFrames RunRace(const std::string& size, int launches = 1, RaceFrames* first = nullptr) {
    char tmpl[] = "/tmp/ridge-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string stats = dir + "/stats.json";
    const std::string cmd = std::string("'") + RIDGE_BINARY + "' --headless --fixed-dt --autoplay --seed 1 --frames 640 --size " +
                            size + " --data-dir '" + dir + "' --frame-stats '" + stats + "' > /dev/null 2>&1";
    RaceFrames r;
    for (int i = 0; i < launches; ++i) {
        r = std::system(cmd.c_str()) == 0 ? Read(stats) : RaceFrames{};
        if (!r.ok) break;
        if (i == 0 && first) *first = r;
    }
    std::filesystem::remove_all(dir);
    return r;
}

void Report(benchmark::State& state, const RaceFrames& r) {
    state.counters["median_ms"] = r.median;
    state.counters["p90_ms"] = r.p90;
    state.counters["p99_ms"] = r.p99;
    state.counters["peak_rss_mib"] = r.peakMiB;
    state.counters["frames"] = r.frames;
}
}  // namespace

// Iteration time is the run's median frame; the counters carry p90, p99 and the peak memory.
static void BM_GameRaceFrame720p(benchmark::State& state) {
    for (auto _ : state) {
        const RaceFrames r = RunRace("1280x720");
        if (!r.ok) {
            state.SkipWithError("ridgerun failed or wrote no frame stats");
            break;
        }
        state.SetIterationTime(r.median / 1000.0);
        Report(state, r);
    }
}
BENCHMARK(BM_GameRaceFrame720p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The phone-shaped target of the same race.
static void BM_GameRaceFrame1170x540(benchmark::State& state) {
    for (auto _ : state) {
        const RaceFrames r = RunRace("1170x540");
        if (!r.ok) {
            state.SkipWithError("ridgerun failed or wrote no frame stats");
            break;
        }
        state.SetIterationTime(r.median / 1000.0);
        Report(state, r);
    }
}
BENCHMARK(BM_GameRaceFrame1170x540)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak resident memory of a windowless but rendered race, a returning player's launch (the iteration
// time is the runs' length and means little; the figures are the counters, the first launch's too).
static void BM_RenderedRacePeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        RaceFrames first;
        const RaceFrames r = RunRace("1280x720", 2, &first);
        if (!r.ok) {
            state.SkipWithError("ridgerun failed or wrote no frame stats");
            break;
        }
        Report(state, r);
        state.counters["first_launch_peak_rss_mib"] = first.peakMiB;
    }
}
BENCHMARK(BM_RenderedRacePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
