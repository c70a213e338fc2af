/*
 * Supplies remote values from the publisher's HTTP endpoint, with a JSON file of the last good
 * answer as the fallback. The facade reaches it through two hooks, and whichever call comes first
 * initialises it. A fetch ends in OnAnswer or OnFailure: both reread the file into _cache, apply
 * its nodes to the registered keys and run the callback, but only a good answer changes the nodes
 * and rewrites the file. A running A/B test is held across answers until it expires or an answer
 * carries no test.
 */
#include "services/MDVelloriaRC.h"

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Platform.h>

#include "services/MDAnalytics.h"
#include "services/MDHttp.h"
#include "services/MDSignature.h"
#include "services/MDTime.h"

using Node = MDVelloriaRC::Node;

namespace {
constexpr const char* kConfig = "CONFIG";
constexpr const char* kAbtest = "ABTEST";

std::string TypeOf(const Node& n) {
    if (!n.is_object()) return {};
    auto t = n.find("type");
    return t != n.end() && t->is_string() ? t->get<std::string>() : std::string();
}
std::string NameOf(const Node& n) {
    auto t = n.find("name");
    return t != n.end() && t->is_string() ? t->get<std::string>() : std::string();
}
// A node the cache can hold: an object of a known type with a text name.
bool Usable(const Node& n) {
    // TypeOf gives empty text for a non-object, so the later lookups run on objects only. The
    // contains test must precede the index, since reading an absent key of a const node is
    // undefined.
    const std::string t = TypeOf(n);
    return (t == kConfig || t == kAbtest) && n.contains("name") && n["name"].is_string();
}

// Every number becomes a double, so a registered Integer 12 turns into Number 12 but still prints
// "12". Arrays, objects and null are kept as their JSON text.
MDRemoteValue ToValue(const Node& v) {
    if (v.is_number()) return MDRemoteValue::Number(v.get<double>());
    if (v.is_boolean()) return MDRemoteValue::Boolean(v.get<bool>());
    if (v.is_string()) return MDRemoteValue::Text(v.get<std::string>());
    return MDRemoteValue::Text(v.dump());
}

// The one placeholder node has no type, so ReadCache filters it out.
Node EmptyCache() {
    Node c = Node::object();
    c[""] = Node::object();
    return c;
}
}  // namespace

void MDRemoteConfigManager::InitializeCallbacks() {
    Subscribe(MDRemoteConfig::Initialisation(), [this] { Log("Initialization started"); });
}

void MDVelloriaRC::InitializeCallbacks() {
    Subscribe(MDRemoteConfig::Initialisation(), [this] { Initialize(); });
    // Both hooks capture this, so they must be emptied before the provider goes away; OnDestroy
    // does that.
    MDRemoteConfig::SetDefaultValuesHook() = [this](const MDRemoteValues& d) { SetDefaultValues(d); };
    MDRemoteConfig::FetchVariablesHook() = [this](MDRemoteConfig::FetchCallback cb) { FetchVariables(std::move(cb)); };
}

void MDVelloriaRC::OnDestroy() {
    MDModuleChild<MDVelloriaRC>::OnDestroy();
    // A duplicate leaves the hooks alone, so its destruction does not unplug the provider in use.
    if (isDuplicate()) return;
    MDRemoteConfig::SetDefaultValuesHook() = nullptr;
    MDRemoteConfig::FetchVariablesHook() = nullptr;
}

std::string MDVelloriaRC::CachePath() { return eng::Files::PersistentDataPath() + "/remoteConfig.json"; }

// Reached from the event, from SetDefaultValues or from FetchVariables, and only the first call
// does the work. The endpoint is composed here once, so an API override has to be set earlier.
void MDVelloriaRC::Initialize() {
    if (isInit) return;
    MDRemoteConfig::ValuesDictionary();
    const MDPublisherSettings& ps = MDPublisherSettings::settings();
    // Unset host: the URL stays empty and every fetch fails at once.
    _remoteConfigApi = ps.apiUrl.empty() ? std::string() : ps.apiUrl + "/v1/abtests/" + ps.applicationId;
    const std::string path = CachePath();
    if (!eng::Files::Exists(path)) {
        eng::Files::MakeDirs(eng::Files::PersistentDataPath());
        eng::Files::WriteAtomic(path, EmptyCache().dump());
    }
    Log("Cache file : " + path);
    isInit = true;
}

void MDVelloriaRC::SetDefaultValues(const MDRemoteValues& defaults) {
    if (!isInit) {
        Log("Initialization of the remote config via the set default value");
        Initialize();
    }
    MDRemoteValues& values = MDRemoteConfig::ValuesDictionary();
    for (const auto& [key, value] : defaults) {
        // The first registration wins, and a value already fetched for the key is not put back to
        // its default either.
        if (values.contains(key)) {
            Log("Default variable already set : " + key + "=" + value.ToString());
            continue;
        }
        values.emplace(key, value);
    }
}

// The signature covers the URL alone, not the headers. The callback is handed on to the response
// handler, which runs it on success, on failure and when the provider no longer exists.
void MDVelloriaRC::FetchVariables(MDRemoteConfig::FetchCallback callback) {
    if (!isInit) Initialize();
    const MDPublisherSettings& ps = MDPublisherSettings::settings();
    const std::string& url = _remoteConfigApi;
    const std::string deviceId = eng::Platform::DeviceUniqueId();
    MDHttpRequest req;
    req.url = url;
    req.timeoutSeconds = ps.requestTimeoutSeconds;
    // Signed only when it will be sent: an unset endpoint fails without loading the network module.
    const std::string auth = MDHttp::IsAllowedUrl(url)
                                 ? "HMAC " + MDSignature::KeyId(ps.sharedKey) + " " + MDSignature::Sign(url, ps.sharedKey)
                                 : std::string();
    req.headers = {{"User-Agent", "Desktop"}, {"Authorization", auth}, {"x-device-id", deviceId}, {"x-app-build", ps.appVersion}};
    // The description goes to logs and analytics: the device id only in masked form.
    _requestInfo = "_remoteConfigApi : " + url + " User-Agent : Desktop x-device-id : " + MDSignature::Masked(deviceId) +
                   " x-app-build : " + ps.appVersion;
    Log(_requestInfo);
    eng::Ref<MDVelloriaRC> self(this);
    MDHttp::Send(std::move(req), [self, cb = std::move(callback)](const MDHttpResponse& res) mutable {
        MDVelloriaRC* rc = self.get();
        if (!rc) {
            if (cb) cb();  // the caller waits for an answer whatever happened to the provider
            return;
        }
        if (res.ok) rc->OnAnswer(res.body, cb);
        else rc->OnFailure(res.error, cb);
    });
}

namespace {
// One plain line with the values the game is about to read (keys and values only, no identifiers).
void LogValues() {
    std::string line;
    for (const auto& [k, v] : MDRemoteConfig::ValuesDictionary()) line += (line.empty() ? "" : ", ") + k + "=" + v.ToString();
    eng::LogInfo("[Remote Config] Values: ", line);
}
}  // namespace

// The order matters: the cached nodes are loaded first because RefreshAbTest compares them with
// the answer, and ApplyCache runs before WriteCache because it also strips fields that are not to
// be stored.
void MDVelloriaRC::OnAnswer(const std::string& body, MDRemoteConfig::FetchCallback& callback) {
    ReadCache();
    if (!ReadAnswer(body)) {
        // A damaged answer must not replace a good cache: it counts as a failed fetch.
        OnFailure("the answer is not a JSON collection of nodes", callback);
        return;
    }
    MDAnalytics::NewDesignEvent("RemoteConfigResponseRecived");
    // Stored before RefreshAbTest, which may send it with the cohort warning.
    _responseInfo = body;
    Log("Response : " + body);
    RefreshConfigs();
    RefreshAbTest();
    ApplyCache();
    WriteCache();
    eng::LogInfo("[Remote Config] Fetch OK");
    LogValues();
    if (callback) callback();
}

// Applies the last stored nodes instead. Keys that no stored node mentions keep their current
// value, which is the registered default if nothing has replaced it.
void MDVelloriaRC::OnFailure(const std::string& why, MDRemoteConfig::FetchCallback& callback) {
    eng::LogInfo("[Remote Config] Fetch KO");
    LogWarning(why);
    ReadCache();
    ApplyCache();
    LogValues();
    if (callback) callback();
}

void MDVelloriaRC::ReadCache() {
    _cacheAbtest.reset();
    _cacheConfigs.clear();
    auto text = eng::Files::ReadAll(CachePath());
    // A missing file is turned into a discarded node so that it shares the path of a damaged one;
    // only the damaged one is logged.
    _cache = text ? Node::parse(*text, nullptr, false) : Node(Node::value_t::discarded);
    if (_cache.is_discarded() || !_cache.is_object()) {
        if (text) eng::LogWarning("[Remote Config] ", CachePath(), " is damaged; it is rewritten at the next good answer");
        _cache = EmptyCache();
    }
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (!Usable(it.value())) {
            // erase returns the next element, so the loop must not advance again after it.
            it = _cache.erase(it);
            continue;
        }
        if (TypeOf(it.value()) == kAbtest) _cacheAbtest = it.value();
        else _cacheConfigs.push_back(it.value());
        ++it;
    }
}

// Iterating an object visits its values, so a list of nodes and an object holding the same nodes
// read alike. An empty collection is a good answer: it removes the cached configs and ends a
// running test. If several tests arrive, the last one counts.
bool MDVelloriaRC::ReadAnswer(const std::string& body) {
    _responseAbtest.reset();
    _responseConfigs.clear();
    const Node answer = Node::parse(body, nullptr, false);
    if (answer.is_discarded() || !(answer.is_array() || answer.is_object())) return false;
    for (const Node& n : answer) {
        if (!Usable(n)) continue;
        if (TypeOf(n) == kConfig) _responseConfigs.push_back(n);
        else _responseAbtest = n;
    }
    return true;
}

// Configs are replaced as a whole, so one that the server no longer sends leaves the cache. Test
// nodes stay for RefreshAbTest to decide.
void MDVelloriaRC::RefreshConfigs() {
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (TypeOf(it.value()) == kConfig) it = _cache.erase(it);
        else ++it;
    }
    for (const Node& c : _responseConfigs) _cache[NameOf(c)] = c;
}

bool MDVelloriaRC::IsExpired(const Node& abtest) {
    auto end = abtest.find("endTs");
    if (end == abtest.end() || !end->is_string()) return false;  // no end: runs until the server drops it
    const auto t = MDTime::ParseIso(end->get<std::string>());
    // An unreadable end date is treated like a missing one: the test keeps running.
    if (!t) return false;
    // The end second itself still belongs to the test; it expires one second later.
    return static_cast<std::int64_t>(eng::Platform::UtcNowSeconds()) > *t;
}

// A cached test that has not expired is sticky. With A cached and B in the answer, the player
// stays in A and a warning event is sent; with A in the answer again, the cached node is kept and
// not refreshed. Only when no valid test is cached does the answer's test take over.
void MDVelloriaRC::RefreshAbTest() {
    if (_cacheAbtest && !IsExpired(*_cacheAbtest)) {
        const std::string cachedName = NameOf(*_cacheAbtest);
        if (!_responseAbtest) {
            _cache.erase(cachedName);
            _cacheAbtest.reset();
            Log("Response doesn't contain any A/B Test : leaving " + cachedName);
            return;
        }
        Log("User already affected to a valid A/B Test : " + cachedName);
        if (NameOf(*_responseAbtest) != cachedName)
            MDAnalytics::NewDesignEvent("MultipleCohortWarning", {{"RequestInfo", _requestInfo}, {"ResponseInfo", _responseInfo}}, 0.f);
        return;
    }
    // The expired node leaves _cache even if no new test follows, or ApplyCache would go on
    // applying it.
    if (_cacheAbtest) {
        Log("Last A/B Test is expired");
        _cache.erase(NameOf(*_cacheAbtest));
        _cacheAbtest.reset();
    }
    if (!_responseAbtest) {
        Log("Response doesn't contain any A/B Test");
        return;
    }
    const std::string name = NameOf(*_responseAbtest);
    Log("Attribution changed with new A/B Test : " + name);
    _cacheAbtest = _responseAbtest;
    _cache[name] = *_responseAbtest;
    // The id may be text or another JSON type: text is used without quotes, while a number such as
    // 7 is dumped as "7".
    const Node& id = (*_responseAbtest).contains("id") ? (*_responseAbtest)["id"] : Node("");
    MDAnalytics::NewDesignEvent("RemoteConfigCohort:" + (id.is_string() ? id.get<std::string>() : id.dump()) + ":" + name);
}

// Later nodes overwrite earlier ones, so the order decides who wins. Configs are inserted at the
// front and tests appended: if the cache yields configs A and B and test T, the order is B, A, T.
// For a shared key A beats B, and T beats both.
void MDVelloriaRC::ApplyCache() {
    std::vector<std::string> order;
    for (auto it = _cache.begin(); it != _cache.end(); ++it)
        if (TypeOf(it.value()) == kConfig) order.insert(order.begin(), it.key());
    for (auto it = _cache.begin(); it != _cache.end(); ++it)
        if (TypeOf(it.value()) == kAbtest) order.push_back(it.key());
    MDRemoteValues& values = MDRemoteConfig::ValuesDictionary();
    auto apply = [&values](const std::string& key, const Node& v) {
        auto it = values.find(key);
        // Only existing entries are written, so keys must be registered before the answer arrives.
        if (it != values.end()) it->second = ToValue(v);  // unknown keys are ignored
    };
    for (const std::string& key : order) {
        Node& n = _cache[key];
        // This edits _cache itself, so the file written afterwards lacks these fields too. endTs
        // is left in because IsExpired needs it at the next fetch.
        for (const char* k : {"id", "startTs", "cohort", "app_id", "updateTime"}) n.erase(k);
        // A node holds either a params object with many keys or a single param_name and
        // param_value pair. If params is present, the pair is ignored.
        if (auto p = n.find("params"); p != n.end()) {
            if (p->is_object())
                for (auto it = p->begin(); it != p->end(); ++it) apply(it.key(), it.value());
        } else if (auto name = n.find("param_name"); name != n.end() && name->is_string() && n.contains("param_value")) {
            apply(name->get<std::string>(), n["param_value"]);
        }
    }
}

// OnAnswer does not look at the result: this run's values are already applied, and a later fetch
// starts from whatever file is on disk.
bool MDVelloriaRC::WriteCache() { return eng::Files::WriteAtomic(CachePath(), _cache.dump()); }
