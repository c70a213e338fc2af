/*
 * Sends requests off the calling thread and hands the answers back on the thread that calls Pump.
 * Send counts the request, checks its URL and starts a worker, which puts its answer in the shared
 * Inbox; Pump empties the Inbox and runs the callbacks. A refused URL takes the same way back, so
 * a callback never runs inside Send. WaitIdle pumps too, so callbacks can run during it.
 */
#include "services/MDHttp.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "services/NetModule.h"
#include "services/netmodule/NetApi.h"

namespace {

struct Finished {
    MDHttpResponse response;
    MDHttp::Callback done;
};

// Shared with the workers, which may outlive a test's interest in them.
struct Inbox {
    // Guards both fields below; workers and callers touch them only while holding it.
    std::mutex lock;
    std::deque<Finished> finished;
    int pending = 0;
};

std::shared_ptr<Inbox>& TheInbox() {
    // Each worker holds its own reference, so the Inbox outlives this static if a detached thread
    // is still running at exit.
    static auto inbox = std::make_shared<Inbox>();
    return inbox;
}

struct SplitUrl {
    std::string schemeHostPort;  // "https://host:port"
    std::string host;
    std::string path;            // "/v1/..." with query
    bool https = false;
};

bool Split(const std::string& url, SplitUrl* out) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    const std::string scheme = url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") return false;
    const auto pathStart = url.find('/', schemeEnd + 3);
    const std::string authority = url.substr(schemeEnd + 3, pathStart == std::string::npos ? std::string::npos : pathStart - schemeEnd - 3);
    // With '@' the text before it would be read as the host: "localhost:x@other" would pass the
    // loopback test while naming "other".
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    out->https = scheme == "https";
    out->schemeHostPort = scheme + "://" + authority;
    out->path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    // "[::1]:8080" gives host "::1"; a cut at the first colon would leave just "[".
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return false;
        out->host = authority.substr(1, close - 1);
    } else {
        out->host = authority.substr(0, authority.find(':'));
    }
    return !out->host.empty();
}

MDHttpResponse Run(const MDHttpRequest& req) {
    MDHttpResponse res;
    SplitUrl u;
    if (!Split(req.url, &u)) {
        res.error = "malformed URL";
        return res;
    }
#ifdef __EMSCRIPTEN__
    // The page has no transport of its own for the services yet: every request fails, as an unset
    // endpoint does, and the game plays on its defaults.
    res.error = "no publisher transport in the browser build";
    return res;
#else
    const RidgeNetApi* net = NetModule::Get();
    if (!net) {
        res.error = "no network module";
        return res;
    }
    return net->run(req, u.schemeHostPort, u.path, u.https);
#endif
}

}  // namespace

bool MDHttp::IsAllowedUrl(const std::string& url, std::string* why) {
    auto fail = [&](const char* w) {
        if (why) *why = w;
        return false;
    };
    if (url.empty()) return fail("no endpoint configured");
    SplitUrl u;
    if (!Split(url, &u)) return fail("malformed URL");
    if (u.https) return true;
    if (u.host == "127.0.0.1" || u.host == "localhost" || u.host == "::1") return true;
    return fail("plain http is refused outside the loopback host");
}

void MDHttp::Send(MDHttpRequest request, Callback done) {
    auto inbox = TheInbox();
    std::string why;
    {
        std::lock_guard g(inbox->lock);
        // Counted before the work starts, so WaitIdle cannot find zero while this request is under
        // way.
        ++inbox->pending;
    }
    if (!IsAllowedUrl(request.url, &why)) {
        MDHttpResponse res;
        res.error = why;
        std::lock_guard g(inbox->lock);
        inbox->finished.push_back({std::move(res), std::move(done)});
        return;
    }
#ifdef __EMSCRIPTEN__
    // No threads in the page: the (failed) answer is handed back by the next Pump like any other.
    MDHttpResponse res = Run(request);
    std::lock_guard g(inbox->lock);
    inbox->finished.push_back({std::move(res), std::move(done)});
#else
    std::thread([inbox, req = std::move(request), done = std::move(done)]() mutable {
        MDHttpResponse res = Run(req);
        std::lock_guard g(inbox->lock);
        inbox->finished.push_back({std::move(res), std::move(done)});
    }).detach();
#endif
}

int MDHttp::Pump() {
    auto inbox = TheInbox();
    std::deque<Finished> ready;
    {
        std::lock_guard g(inbox->lock);
        // Takes all answers in one swap and frees the lock before the callbacks: one that calls
        // Send would otherwise wait on a lock its own thread holds. Answers queued meanwhile stay
        // for the next Pump.
        ready.swap(inbox->finished);
        inbox->pending -= static_cast<int>(ready.size());
    }
    for (auto& f : ready)
        if (f.done) f.done(f.response);
    return static_cast<int>(ready.size());
}

// Counts answers that wait for Pump as well as requests still running.
int MDHttp::Pending() {
    auto inbox = TheInbox();
    std::lock_guard g(inbox->lock);
    return inbox->pending;
}

bool MDHttp::WaitIdle(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Pumps before looking at the clock, so even 0 seconds gives one pass; a callback that
        // sends again keeps the wait going.
        Pump();
        if (Pending() == 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
#ifndef __EMSCRIPTEN__
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
    }
}
