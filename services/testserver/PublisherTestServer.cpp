/*
 * Runs an in-process HTTP server that checks signed publisher requests and answers them by
 * scenario. Start registers the routes, binds the port and then runs the accept loop on a thread
 * of its own. Each signed route rebuilds the text the client should have signed, passes it to one
 * shared check, records the request whether or not it passed, and only then answers. Handlers run
 * on server threads while a test calls the setters, so the scenario, the location and the recorded
 * requests are guarded by m_lock. Stop ends a stalled answer, joins the thread and drops the
 * server, in that order.
 */
#include "services/testserver/PublisherTestServer.h"

#include <chrono>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "services/MDSignature.h"

namespace {
using nlohmann::ordered_json;

// ordered_json keeps the keys in the order written here, so a scenario's body has the same bytes
// on each call. Leaderboard goes out as a string and FakeMulti as a number, which gives the client
// both value types to read.
ordered_json Config(const char* leaderboard) {
    return {{"type", "CONFIG"}, {"name", "main"}, {"app_id", "com.ridgerun.game"}, {"updateTime", "2026-12-01T00:00:00Z"},
            {"params", {{"Leaderboard", leaderboard}, {"FakeMulti", 1}}}};
}
ordered_json Test(const char* name, const char* id, const char* endTs, ordered_json params) {
    return {{"type", "ABTEST"}, {"name", name}, {"id", id}, {"cohort", "B"}, {"startTs", "2026-01-01T00:00:00Z"},
            {"endTs", endTs}, {"params", std::move(params)}};
}

// "HMAC <key id> <signature>" (either case of the scheme).
bool ParseAuthorization(const std::string& h, std::string* keyId, std::string* sig) {
    // For "HMAC k1 abc" the spaces are at 4 and 7, so the key id is the two characters from 5 and
    // the signature is everything from 8 on. The outputs are written only once both spaces and the
    // scheme have been found.
    const auto a = h.find(' ');
    if (a == std::string::npos) return false;
    std::string scheme = h.substr(0, a);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "hmac") return false;
    const auto b = h.find(' ', a + 1);
    if (b == std::string::npos) return false;
    *keyId = h.substr(a + 1, b - a - 1);
    *sig = h.substr(b + 1);
    return true;
}
}  // namespace

const std::vector<std::string>& PublisherTestServer::Scenarios() {
    static const std::vector<std::string> s = {"config", "abtest", "other-abtest", "expired-abtest", "no-abtest",
                                               "unknown-keys", "error500", "malformed", "stall"};
    return s;
}

std::string PublisherTestServer::ScenarioBody(const std::string& s) {
    if (s == "config") return ordered_json::array({Config("0")}).dump();
    if (s == "abtest")
        return ordered_json::array({Config("1"), Test("T1", "101", "2099-01-01T00:00:00Z", {{"Leaderboard", "0"}})}).dump();
    // The test repeats the config's Leaderboard "1", so NewAI is the only parameter that shows
    // whether it was applied.
    if (s == "other-abtest")
        return ordered_json::array({Config("1"), Test("T2", "102", "2099-01-01T00:00:00Z", {{"Leaderboard", "1"}, {"NewAI", 1}})}).dump();
    // Differs from "abtest" only in endTs. A client that applied the ended test would report
    // Leaderboard "0" in place of the config's "1".
    if (s == "expired-abtest")
        return ordered_json::array({Config("1"), Test("T1", "101", "2000-01-01T00:00:00Z", {{"Leaderboard", "0"}})}).dump();
    if (s == "no-abtest") return ordered_json::array({Config("1")}).dump();
    // Mixes what a client should be able to skip with what it can read: parameter names it does
    // not know, one shaped like a path, an entry of another type, and a config that carries a
    // single param_name and param_value pair where the others have a params object.
    if (s == "unknown-keys") {
        ordered_json single = {{"type", "CONFIG"}, {"name", "single"}, {"param_name", "HoursBeforeLongLevels"}, {"param_value", 12}};
        ordered_json cfg = {{"type", "CONFIG"}, {"name", "main"}, {"params", {{"NotAKey", 5}, {"Leaderboard", "1"}, {"../../etc", "x"}}}};
        ordered_json odd = {{"type", "SURVEY"}, {"name", "ignored"}};
        return ordered_json::array({cfg, single, odd}).dump();
    }
    // The text stops after a complete value with the params object, the entry and the array all
    // still open.
    if (s == "malformed") return R"([{"type":"CONFIG","name":"main","params":{"Leaderboard":"0")";
    // Reached by "error500" and "stall", whose handler answers before asking for a body, and by
    // names that are not in the list.
    return {};
}

PublisherTestServer::PublisherTestServer(std::string sharedKey) : m_key(std::move(sharedKey)) {}

PublisherTestServer::~PublisherTestServer() { Stop(); }

std::string PublisherTestServer::Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void PublisherTestServer::SetScenario(const std::string& name) {
    std::lock_guard g(m_lock);
    m_scenario = name;
}
std::string PublisherTestServer::scenario() const {
    std::lock_guard g(m_lock);
    return m_scenario;
}
// Setting a location also ends a simulated failure, so a test that needs both calls
// SetLocationFails afterwards.
void PublisherTestServer::SetLocation(std::string c, std::string r) {
    std::lock_guard g(m_lock);
    m_country = std::move(c);
    m_region = std::move(r);
    m_locationFails = false;
}
void PublisherTestServer::SetLocationFails(bool fails) {
    std::lock_guard g(m_lock);
    m_locationFails = fails;
}
// Returns a copy made under the lock, so the caller can walk it while handlers go on appending.
std::vector<PublisherTestServer::Received> PublisherTestServer::received() const {
    std::lock_guard g(m_lock);
    return m_received;
}
void PublisherTestServer::ClearReceived() {
    std::lock_guard g(m_lock);
    m_received.clear();
}
void PublisherTestServer::Record(Received r) {
    std::lock_guard g(m_lock);
    m_received.push_back(std::move(r));
}

int PublisherTestServer::Start(int port) {
    m_server = std::make_unique<httplib::Server>();
    m_stopping = false;
    httplib::Server& srv = *m_server;
    // Computed once and captured by value: the handlers run long after Start has returned and its
    // locals are gone.
    const std::string keyId = MDSignature::KeyId(m_key);

    // Signed over the full URL for a GET, over the exact body bytes for a POST.
    auto check = [this, keyId](const httplib::Request& req, const std::string& signedText, Received* rec) {
        rec->method = req.method;
        rec->path = req.path;
        rec->body = req.body;
        rec->authorization = req.get_header_value("Authorization");
        std::string id, sig;
        // The order matters: the key id and signature are compared only if the header parsed. The
        // result is also kept in the record, so a test can tell refused requests from accepted
        // ones.
        rec->authorized = ParseAuthorization(rec->authorization, &id, &sig) && MDSignature::Equal(id, keyId) &&
                          MDSignature::Equal(sig, MDSignature::Sign(signedText, m_key));
        return rec->authorized;
    };

    srv.Get(R"(/v1/abtests/([A-Za-z0-9._-]+))", [this, check](const httplib::Request& req, httplib::Response& res) {
        Received rec;
        // req.target still has the query string that req.path lacks, so the parameters are covered
        // by the signature. The Host header supplies the address and port as the client wrote
        // them.
        const std::string url = "http://" + req.get_header_value("Host") + req.target;
        if (!check(req, url, &rec)) {
            Record(rec);
            res.status = 401;
            res.set_content(R"({"error":"bad signature"})", "application/json");
            return;
        }
        Record(rec);
        // One copy serves the whole request, so a scenario switched meanwhile takes effect from
        // the next request.
        const std::string s = scenario();
        if (s == "error500") {
            res.status = 500;
            res.set_content(R"({"error":"internal"})", "application/json");
            return;
        }
        if (s == "stall") {
            // Sleeps in 20 ms steps rather than once for the full time, so that Stop, which joins
            // the server thread, does not have to wait out stallSeconds.
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stallSeconds);
            while (!m_stopping && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            res.status = 504;
            return;
        }
        res.set_content(ScenarioBody(s), "application/json");
    });

    // The preferred creative of the cross-promotion: {"creative": name}.
    srv.Get(R"(/v1/crosspromo/ml/([A-Za-z0-9._-]+))", [this, check](const httplib::Request& req, httplib::Response& res) {
        Received rec;
        const std::string url = "http://" + req.get_header_value("Host") + req.target;
        const bool ok = check(req, url, &rec);
        Record(rec);
        if (!ok) {
            res.status = 401;
            res.set_content(R"({"error":"bad signature"})", "application/json");
            return;
        }
        res.set_content(nlohmann::json{{"creative", preferredCreative()}}.dump(), "application/json");
    });

    srv.Post("/v1/tracking", [this, check](const httplib::Request& req, httplib::Response& res) {
        Received rec;
        const bool ok = check(req, req.body, &rec);
        Record(rec);
        if (!ok) {
            res.status = 401;
            res.set_content(R"({"error":"bad signature"})", "application/json");
            return;
        }
        // With exceptions turned off, bad JSON comes back as a discarded value. The request was
        // recorded before this point, so a correctly signed but unusable body shows up as
        // authorized although the answer is 400.
        const auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("metrics")) {
            res.status = 400;
            return;
        }
        res.set_content(R"({"ok":true})", "application/json");
    });

    srv.Get("/v1/location", [this](const httplib::Request& req, httplib::Response& res) {
        Received rec;
        rec.method = req.method;
        rec.path = req.path;
        // Record takes m_lock itself and the mutex is not recursive, so it has to finish before
        // the guard below is taken.
        Record(rec);
        std::lock_guard g(m_lock);
        if (m_locationFails) {
            res.status = 503;
            return;
        }
        res.set_content(nlohmann::json{{"countryCode", m_country}, {"region", m_region}}.dump(), "application/json");
    });

    srv.Post("/test/scenario", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("name");
        bool known = false;
        // An unlisted name gets a 404 and leaves the current scenario in place. SetScenario itself
        // makes no such check.
        for (const auto& s : Scenarios()) known = known || s == name;
        if (!known) {
            res.status = 404;
            return;
        }
        SetScenario(name);
        res.set_content("ok", "text/plain");
    });

    // Binding happens on the calling thread, so a port already in use is reported as -1 and a port
    // picked by the system is known before Start returns.
    m_port = port == 0 ? srv.bind_to_any_port("127.0.0.1") : (srv.bind_to_port("127.0.0.1", port) ? port : -1);
    if (m_port < 0) return -1;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Gives the accept loop up to 500 steps of 2 ms, about a second, to report that it is running.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_port;
}

void PublisherTestServer::Stop() {
    // The flag goes first to release a stalled handler, and the server is freed only after the
    // join because the thread uses it until then. A second call finds no server and no thread and
    // does nothing.
    m_stopping = true;
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}
