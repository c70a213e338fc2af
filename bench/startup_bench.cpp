// Time from process start to the main scene being ready, headless: the whole process is timed
// (start-up, the loading screen, scene activation and the quit), so the figure is an upper bound.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

static void BM_StartupToMainScene(benchmark::State& state) {
    char tmpl[] = "/tmp/ridge-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string cmd = std::string("'") + RIDGE_BINARY + "' --headless --quit-on-ready --data-dir '" + dir +
                            "' >/dev/null 2>&1";
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = std::system(cmd.c_str());
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("ridgerun failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_StartupToMainScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
