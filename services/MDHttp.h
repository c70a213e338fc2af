#pragma once
// Web requests of the publisher services. A request runs on a worker thread; its answer is handed
// back on the main thread by Pump() (the services' pump component calls it every frame). Only https
// is used, except towards the loopback host; an empty URL fails at once, so an unset endpoint counts
// as a failed request.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct MDHttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // scheme://host[:port]/path
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";
    double timeoutSeconds = 3.0;  // connection and each read
};

struct MDHttpResponse {
    bool ok = false;     // a 2xx answer arrived
    int status = 0;      // HTTP status, 0 when none arrived
    std::string body;
    std::string error;   // why it failed, empty on success
};

namespace MDHttp {

using Callback = std::function<void(const MDHttpResponse&)>;

// Starts the request; `done` runs later on the main thread, inside Pump(), exactly once.
void Send(MDHttpRequest request, Callback done);
// Runs the callbacks of the requests that ended. Returns how many ran.
int Pump();
// Requests sent and not yet handed back.
int Pending();
// Pumps until nothing is pending or `seconds` passed (tests, benchmarks). True when idle.
bool WaitIdle(double seconds);
// Whether `url` may be requested: https, or http to 127.0.0.1 / localhost / [::1].
bool IsAllowedUrl(const std::string& url, std::string* why = nullptr);

}  // namespace MDHttp
