#pragma once
// A publisher-API server of our own for tests and local runs, bound to 127.0.0.1 only. It checks
// each request's key id and signature (401 on a mismatch), answers by scenario and records what it
// received.
//
//   GET  /v1/abtests/<app id>   remote values and A/B tests (scenario below)
//   POST /v1/tracking           tracking events (200 when signed correctly)
//   GET  /v1/crosspromo/ml/<app id>  {"creative": the preferred cross-promotion clip}
//   GET  /v1/location           {"countryCode", "region"} (no signature; a public service stands here)
//   POST /test/scenario?name=S  switches the scenario of a running server
//
// Scenarios: "config" (a config, no test), "abtest" (config Leaderboard "1", test T1 sets it "0"),
// "other-abtest" (test T2), "expired-abtest" (T1 ended in 2000), "no-abtest", "unknown-keys",
// "error500", "malformed" (truncated JSON), "stall" (answers nothing for stallSeconds).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class PublisherTestServer {
public:
    struct Received {
        std::string method, path, body, authorization;
        bool authorized = false;
    };

    explicit PublisherTestServer(std::string sharedKey);
    ~PublisherTestServer();
    PublisherTestServer(const PublisherTestServer&) = delete;
    PublisherTestServer& operator=(const PublisherTestServer&) = delete;

    // Binds 127.0.0.1 on `port` (0: any free port) and serves on a thread. Returns the port, or -1.
    int Start(int port = 0);
    void Stop();
    int port() const { return m_port; }
    std::string Url() const;  // "http://127.0.0.1:<port>"

    void SetScenario(const std::string& name);
    std::string scenario() const;
    void SetLocation(std::string countryCode, std::string region);
    void SetLocationFails(bool fails);
    double stallSeconds = 10.0;
    void SetPreferredCreative(std::string name) {
        std::lock_guard g(m_lock);
        m_creative = std::move(name);
    }
    std::string preferredCreative() const {
        std::lock_guard g(m_lock);
        return m_creative;
    }

    std::vector<Received> received() const;
    void ClearReceived();
    // The answer body of a scenario ("" for the ones that answer no JSON).
    static std::string ScenarioBody(const std::string& scenario);
    static const std::vector<std::string>& Scenarios();

private:
    void Record(Received r);
    std::string m_key;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    std::string m_creative = "snow_sled_peaks";
    std::string m_scenario = "config";
    std::string m_country = "FR", m_region = "IDF";
    bool m_locationFails = false;
    std::vector<Received> m_received;
};
