// Start-up to the main menu with the publisher services on (consent decided, remote config answered
// by the loopback server) against the same start-up without them (RIDGE_SERVICES=0), and with a
// server that never answers (the menu then waits for the request timeout, 3 s at most).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "services/MDSettings.h"
#include "services/testserver/PublisherTestServer.h"

namespace {
// Milliseconds from launching the game to its "Start-up took" line, or -1.
double StartupMs(const std::string& env, const std::string& extraArgs, const std::string& dir) {
    const std::string cmd = env + " '" + RIDGE_BINARY + "' --headless --fixed-dt --quit-on-ready --data-dir '" + dir + "' " +
                            extraArgs + " 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[2048];
    double ms = -1;
    while (fgets(line, sizeof line, p))
        if (ms < 0 && std::string(line).find("Start-up took ") != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (pclose(p) != 0) return -1;
    return ms;
}

std::string SharedKey() {
    if (const char* k = getenv("RIDGE_PUBLISHER_KEY"); k && *k) return k;
    return "ridgerun-dev-key";  // the development key of the shipped settings
}

void Startup(benchmark::State& state, const char* scenario, bool services) {
    char tmpl[] = "/tmp/ridge-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    PublisherTestServer server(SharedKey());
    server.SetScenario(scenario);
    server.SetLocation("US", "TX");  // outside the GDPR area: consent decides without a popup
    server.stallSeconds = 10.0;
    if (server.Start() < 0) {
        state.SkipWithError("cannot start the loopback server");
        return;
    }
    const std::string env = services ? "RIDGE_LOCATION_URL=" + server.Url() + "/v1/location" : "RIDGE_SERVICES=0";
    const std::string args = services ? "--api " + server.Url() : "";
    for (auto _ : state) {
        const double ms = StartupMs(env, args, dir);
        if (ms < 0) {
            state.SkipWithError("ridgerun failed or did not report its start-up time");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    server.Stop();
    system(("rm -rf '" + dir + "'").c_str());
}
}  // namespace

static void BM_StartupWithoutServices(benchmark::State& state) { Startup(state, "abtest", false); }
static void BM_StartupWithServicesAnswered(benchmark::State& state) { Startup(state, "abtest", true); }
static void BM_StartupWithStalledServer(benchmark::State& state) { Startup(state, "stall", true); }
BENCHMARK(BM_StartupWithoutServices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupWithServicesAnswered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupWithStalledServer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
