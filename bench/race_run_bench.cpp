// Ten autoplayed races without graphics, alone, against the shipped game's three opponents and against
// four: how much faster than real time they run (wall clock of the whole process against the game time
// of its races) and the peak resident memory of the process (counters "speedup", "peak_rss_mib").
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {
// Sum of the "<seconds>s" field of the per-race lines: "race 1 level 0 Green won 41.3s ...".
double SimulatedSeconds(const std::string& out) {
    double total = 0;
    size_t at = 0;
    while ((at = out.find("race ", at)) != std::string::npos) {
        const size_t eol = out.find('\n', at);
        const std::string line = out.substr(at, eol - at);
        for (const char* result : {" won ", " failed "}) {
            const size_t r = line.find(result);
            if (r != std::string::npos) total += std::atof(line.c_str() + r + std::string(result).size());
        }
        at = eol == std::string::npos ? out.size() : eol;
    }
    return total;
}
// Runs `ridgerun --no-render --fixed-dt --autoplay --races 10 --seed 1` with `extra` arguments.
void RunTenRaces(benchmark::State& state, const std::vector<std::string>& extra) {
    char tmpl[] = "/tmp/ridge-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string out = dir + "/out.txt";
    std::vector<std::string> args = {RIDGE_BINARY, "--no-render", "--fixed-dt", "--autoplay", "--races", "10",
                                     "--seed",     "1",           "--data-dir", dir};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<double> speedups;
    for (auto _ : state) {
        std::system(("rm -f '" + dir + "/product.sav' '" + dir + "/prefs.json'").c_str());
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            FILE* f = freopen(out.c_str(), "w", stdout);
            (void)f;
            execv(RIDGE_BINARY, argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        FILE* f = fopen(out.c_str(), "r");
        std::string text;
        char buf[4096];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        if (f) fclose(f);
        const double simulated = SimulatedSeconds(text);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || simulated <= 0) {
            state.SkipWithError("ridgerun failed or played no race");
            break;
        }
        state.SetIterationTime(wall);
        speedups.push_back(simulated / wall);
        state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    if (!speedups.empty()) {  // the median run: one run on a shared machine says little
        std::sort(speedups.begin(), speedups.end());
        state.counters["speedup"] = speedups[speedups.size() / 2];
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A copy of the shipped data with another opponent count, for --assets-dir.
std::string DataWithOpponents(int count) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ridge-bench-data-" + std::to_string(count));
    fs::remove_all(dir);
    fs::copy(RIDGE_SOURCE_DATA_DIR, dir, fs::copy_options::recursive);
    const fs::path config = dir / "config" / "game_config.json";
    std::ifstream in(config);
    nlohmann::json j = nlohmann::json::parse(in);
    in.close();
    j["game"]["opponentsCount"] = count;
    std::ofstream(config) << j.dump(2);
    return dir.string();
}
}  // namespace

// Alone on the track.
static void BM_TenAutoplayedRaces(benchmark::State& state) { RunTenRaces(state, {"--remote", "FakeMulti=0"}); }
BENCHMARK(BM_TenAutoplayedRaces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The shipped game as it is: its configuration races three opponents (checked, so the name stays true).
static void BM_TenAutoplayedRacesThreeOpponents(benchmark::State& state) {
    std::ifstream in(std::string(RIDGE_SOURCE_DATA_DIR) + "/config/game_config.json");
    const int opponents = nlohmann::json::parse(in, nullptr, false).value(nlohmann::json::json_pointer("/game/opponentsCount"), -1);
    if (opponents != 3) {
        state.SkipWithError("the shipped configuration no longer races three opponents");
        return;
    }
    RunTenRaces(state, {});
}
BENCHMARK(BM_TenAutoplayedRacesThreeOpponents)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Against four opponents (the shipped game races three).
static void BM_TenAutoplayedRacesFourOpponents(benchmark::State& state) {
    const std::string data = DataWithOpponents(4);
    RunTenRaces(state, {"--assets-dir", data});
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_TenAutoplayedRacesFourOpponents)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
