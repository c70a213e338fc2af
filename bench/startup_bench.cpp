// Time from process start to the main scene being ready, headless: from launching the process to its
// "Start-up took" line (printed when the main panel opens; the log is flushed per line). --fixed-dt makes
// the 0.5 s logo fade of the loading screen take 30 frames instead of half a real second, so the
// figure is the work the machine does rather than that deliberate wait.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

static void BM_StartupToMainScene(benchmark::State& state) {
    char tmpl[] = "/tmp/ridge-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string cmd = std::string("'") + RIDGE_BINARY + "' --headless --fixed-dt --quit-on-ready --data-dir '" +
                            dir + "' 2>&1";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot start ridgerun");
            break;
        }
        char line[1024];
        double ms = -1;
        while (fgets(line, sizeof line, p)) {
            const std::string s(line);
            const auto at = s.find("Start-up took ");
            if (at != std::string::npos && ms < 0)
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        if (pclose(p) != 0 || ms < 0) {
            state.SkipWithError("ridgerun failed or did not report its start-up time");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_StartupToMainScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
