// ridgerun-publisher: the loopback publisher-API server for local runs of the game.
//   ridgerun-publisher [--port N] [--scenario NAME] [--country CC --region RR] [--location-fails]
// The shared key comes from RIDGE_PUBLISHER_KEY, else from the shipped publisher settings.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/testserver/PublisherTestServer.h"

namespace {
// The handler only sets this flag, as little else is allowed inside a signal handler; the loop in
// main polls it and does the real shutdown.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// An empty environment variable counts as unset. The settings file is consulted only when its
// directory was compiled in.
std::string SharedKey() {
    if (const char* k = std::getenv("RIDGE_PUBLISHER_KEY"); k && *k) return k;
#ifdef RIDGE_SOURCE_DATA_DIR
    std::ifstream in(std::string(RIDGE_SOURCE_DATA_DIR) + "/services/Mardune/MDPublisherSettings.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsing without exceptions turns a missing or malformed file into a discarded value, which
    // fails the object test and leads to the empty key.
    const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_object() && j.contains("sharedKey") && j["sharedKey"].is_string()) return j["sharedKey"].get<std::string>();
#endif
    return {};
}
}  // namespace

// Exits with 2 for bad arguments or a missing key, 1 when the port cannot be bound and 0 after a
// signal.
int main(int argc, char** argv) {
    int port = 0;
    std::string scenario = "config", country = "FR", region = "IDF";
    bool locationFails = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop index on, so the value is not read again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ridgerun-publisher: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--scenario") scenario = next();
        else if (a == "--country") country = next();
        else if (a == "--region") region = next();
        else if (a == "--location-fails") locationFails = true;
        else {
            std::fprintf(stderr, "usage: ridgerun-publisher [--port N] [--scenario NAME] [--country CC --region RR] [--location-fails]\n");
            return 2;
        }
    }
    const std::string key = SharedKey();
    if (key.empty()) {
        std::fprintf(stderr, "ridgerun-publisher: no shared key (RIDGE_PUBLISHER_KEY or the publisher settings)\n");
        return 2;
    }
    PublisherTestServer server(key);
    server.SetScenario(scenario);
    server.SetLocation(country, region);
    server.SetLocationFails(locationFails);
    if (server.Start(port) < 0) {
        std::fprintf(stderr, "ridgerun-publisher: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("listening on %s (scenario %s)\n", server.Url().c_str(), scenario.c_str());
    // Piped output is usually block buffered, so without the flush a script waiting for this line
    // would not see it while the server runs.
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}
