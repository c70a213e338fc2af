// Remote values and A/B cohorts over the loopback server: the cache, every cohort rule, and every
// failure still calling back.
#include <engine/Files.h>
#include <engine/Object.h>

#include <nlohmann/json.hpp>

#include "ServicesFixture.h"
#include "services/MDAnalytics.h"
#include "services/MDRemoteConfig.h"
#include "services/MDVelloriaRC.h"

using namespace servicestest;

namespace {
// Each test plays out one or more launches of the game. Fetch is one start and Relaunch drops the
// in-memory state, so a value that survives a Relaunch must come from the cache file. Design event
// ids gather in `design` from the last Relaunch on, which makes the event counts per launch.
class RemoteConfig : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Launch();
        ListenToDesignEvents();
    }
    // One start of the game's configuration: register, fetch, wait for the callback.
    void Fetch(const std::string& scenario) {
        server->SetScenario(scenario);
        // Registered on every fetch because Relaunch resets the values. These defaults are what a
        // test reads back when neither the server nor the cache supplies something else.
        MDRemoteConfig::SetDefaultValues({{"Leaderboard", MDRemoteValue::Integer(1)},
                                          {"NewAI", MDRemoteValue::Integer(0)},
                                          {"HoursBeforeLongLevels", MDRemoteValue::Integer(96)}});
        int calls = 0;
        MDRemoteConfig::FetchValue([&] { ++calls; });
        // A failed ASSERT leaves only Fetch; the calling test carries on with its own checks.
        ASSERT_TRUE(FramesUntil([&] { return calls > 0; })) << scenario;
        // One more frame gives a second callback the chance to arrive, so the check below means
        // exactly once, not at least once.
        Frames(1);
        EXPECT_EQ(calls, 1) << scenario;
    }
    // The next launch of the game: providers and values forgotten, the data folder kept.
    void Relaunch() {
        // The flag is static and outlives a launch within one process, so it is cleared before
        // Launch.
        MDVelloriaRC::isInit = false;
        MDRemoteConfig::Reset();
        design.clear();
        Launch();
        ListenToDesignEvents();
    }
    void ListenToDesignEvents() {
        // The old subscriptions go first; if both sets stayed connected, an event would be pushed
        // twice and the counts of 1 would fail.
        listeners.clear();
        // Events with and without fields come through separate signals; both are recorded by id
        // alone, in one list.
        listeners.emplace_back(MDAnalytics::DesignEventSimple, [this](const std::string& id, float) { design.push_back(id); });
        listeners.emplace_back(MDAnalytics::DesignEventDictio,
                               [this](const std::string& id, const MDAnalytics::Fields&, float) { design.push_back(id); });
    }
    std::vector<eng::Subscription> listeners;  // gone with the test
    // Works for registered keys only: an unknown key gives a null pointer, which is dereferenced
    // here.
    static std::string Value(const char* key) { return MDRemoteConfig::GetValueByKey(key)->ToString(); }
    // Needs a cache file that exists and holds valid JSON, since parse throws on anything else.
    static nlohmann::json Cache() {
        return nlohmann::json::parse(*eng::Files::ReadAll(MDVelloriaRC::CachePath()));
    }
    int Count(const std::string& id) const { return static_cast<int>(std::count(design.begin(), design.end(), id)); }
    std::vector<std::string> design;
};
}  // namespace

TEST_F(RemoteConfig, FirstRunOfflineCreatesTheCacheAndKeepsTheDefaults) {
    MDPublisherSettings::settings().apiUrl.clear();
    // SetUp has already launched with the server's address, so the provider is initialised again
    // after the address is cleared.
    MDVelloriaRC::isInit = false;
    MDVelloriaRC::Instance()->Initialize();
    Fetch("config");
    EXPECT_EQ(Cache(), nlohmann::json::parse(R"({"":{}})"));
    EXPECT_EQ(Value("Leaderboard"), "1");
    EXPECT_EQ(Value("NewAI"), "0");
    EXPECT_TRUE(log.Contains("[Remote Config] Fetch KO"));
    EXPECT_TRUE(Requests(*server, "/v1/abtests/").empty()) << "nothing was asked of any host";
}

TEST_F(RemoteConfig, AnAbTestOverridesTheConfigAndIsKeptAgainstAnotherOffer) {
    Fetch("abtest");
    EXPECT_EQ(Value("Leaderboard"), "0") << "the test wins over the config";
    EXPECT_EQ(Count("RemoteConfigCohort:101:T1"), 1);
    EXPECT_EQ(Count("RemoteConfigResponseRecived"), 1);
    EXPECT_TRUE(log.Contains("[Remote Config] Fetch OK"));
    EXPECT_TRUE(Cache().contains("T1"));
    EXPECT_FALSE(Cache()["T1"].contains("id")) << "descriptive fields are dropped before storing";
    const auto asked = Requests(*server, "/v1/abtests/");
    // Stops the test here if there is no request, because the lines below index the first one.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].authorized);
    EXPECT_EQ(asked[0].path, "/v1/abtests/com.ridgerun.game");

    Relaunch();
    // The cache now holds T1 while the server offers T2, so the two compete for the same player.
    Fetch("other-abtest");
    EXPECT_EQ(Value("Leaderboard"), "0") << "the player stays in T1";
    EXPECT_EQ(Value("NewAI"), "0") << "T2's values are refused";
    EXPECT_EQ(Count("MultipleCohortWarning"), 1);
    EXPECT_TRUE(log.Contains("User already affected to a valid A/B Test : T1")) << [&] {
        std::string all;
        for (const auto& l : log.lines()) all += l + "\n";
        return all;
    }();
    EXPECT_TRUE(Cache().contains("T1"));
    EXPECT_FALSE(Cache().contains("T2"));
    // The device id must not reach the log; a line that holds it is printed with the failure.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(eng::Platform::DeviceUniqueId()), std::string::npos) << line;
}

TEST_F(RemoteConfig, AnExpiredTestIsReplacedAndAnAnswerWithoutTestLeavesIt) {
    Fetch("abtest");
    Relaunch();
    eng::Platform::SetUtcOverride(4102444800u);  // 2100-01-01: T1 (ends 2099) has expired
    // The same offer that is refused while T1 is valid. Only the clock differs, so NewAI becomes 1
    // here instead of staying 0.
    Fetch("other-abtest");
    EXPECT_TRUE(log.Contains("Last A/B Test is expired"));
    EXPECT_EQ(Count("RemoteConfigCohort:102:T2"), 1);
    EXPECT_EQ(Value("NewAI"), "1");
    EXPECT_FALSE(Cache().contains("T1"));
    EXPECT_TRUE(Cache().contains("T2"));
    eng::Platform::SetUtcOverride(0);

    Relaunch();
    Fetch("no-abtest");
    EXPECT_FALSE(Cache().contains("T2")) << "the server stopped sending a test";
    // Both values are back at their registered defaults, so neither T2's NewAI of 1 nor T1's
    // Leaderboard of 0 lives on.
    EXPECT_EQ(Value("NewAI"), "0");
    EXPECT_EQ(Value("Leaderboard"), "1");
}

TEST_F(RemoteConfig, FailuresStillCallBackWithTheCachedValues) {
    Fetch("abtest");
    const std::string good = *eng::Files::ReadAll(MDVelloriaRC::CachePath());
    struct Case { const char* scenario; };
    for (const char* scenario : {"error500", "malformed"}) {
        // Values in memory are dropped first, so the 0 read below can only come from the cache
        // file.
        Relaunch();
        Fetch(scenario);
        EXPECT_EQ(Value("Leaderboard"), "0") << scenario << ": the cached test still applies";
        EXPECT_TRUE(log.Contains("[Remote Config] Fetch KO")) << scenario;
        EXPECT_EQ(*eng::Files::ReadAll(MDVelloriaRC::CachePath()), good) << scenario << ": a failure writes nothing";
    }
    // A damaged cache reads as empty; the next good answer rewrites it whole.
    for (const char* damaged : {"{\"T1\":{\"type\":\"ABTEST\",", "not json", "[1,2]"}) {
        // Written before Relaunch so that the new launch meets the damage. The three texts differ
        // in kind: one is cut short, one is no JSON at all, and [1,2] parses but is an array, not
        // an object.
        ASSERT_TRUE(eng::Files::WriteAtomic(MDVelloriaRC::CachePath(), damaged));
        Relaunch();
        // This answer brings no values, so Leaderboard reads its default of 1. A 0 would mean
        // something had been salvaged from the damaged text.
        Fetch("malformed");
        EXPECT_EQ(Value("Leaderboard"), "1") << damaged;
        Relaunch();
        Fetch("config");
        EXPECT_EQ(Value("Leaderboard"), "0") << damaged;
        EXPECT_TRUE(Cache().contains("main")) << damaged;
    }
}

TEST_F(RemoteConfig, UnknownKeysAndNodesAreIgnoredAndSingleParametersApply) {
    Fetch("unknown-keys");
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("NotAKey"), nullptr);
    EXPECT_EQ(MDRemoteConfig::GetValueByKey("../../etc"), nullptr);
    // The default of 96 was registered as an Integer, yet the fetched value must equal Number(12)
    // and print as "12", without a decimal part.
    EXPECT_EQ(*MDRemoteConfig::GetValueByKey("HoursBeforeLongLevels"), MDRemoteValue::Number(12));
    EXPECT_EQ(Value("HoursBeforeLongLevels"), "12");
    EXPECT_FALSE(Cache().contains("ignored")) << "a node of an unknown type is not kept";
    // The path resolves to an "etc" beside the test folder, where a name starting with "../" would
    // land if it were used as a file name.
    EXPECT_FALSE(eng::Files::Exists(dir->path() + "/../etc")) << "server names never become paths";
}

TEST_F(RemoteConfig, AWrongSignatureIsRefusedAndTheGameGoesOn) {
    // A second server with a different key from the fixture's, so the client's signature does not
    // match there.
    PublisherTestServer other("another-16ch-key");
    ASSERT_GT(other.Start(), 0);
    MDVelloriaRC::isInit = false;
    // The address must change before Initialize, and isInit must be cleared, for the provider to
    // turn to the other server.
    MDPublisherSettings::settings().apiUrl = other.Url();
    MDVelloriaRC::Instance()->Initialize();
    // Fetch sets the scenario on the fixture's own server, not on `other`, which refuses the
    // request because of its signature.
    Fetch("abtest");
    const auto asked = Requests(other, "/v1/abtests/");
    // The request did arrive, so the failure is a refusal by the server and not a lost connection.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].authorized);
    EXPECT_TRUE(log.Contains("HTTP status 401"));
    EXPECT_EQ(Value("Leaderboard"), "1");
    other.Stop();
}

TEST_F(RemoteConfig, AStalledServerTimesOut) {
    // The limit of 2 seconds below lies between this 0.3 second timeout and the 5 second stall: it
    // leaves room for a slow machine, yet fails if the client waits the stall out.
    MDPublisherSettings::settings().requestTimeoutSeconds = 0.3;
    server->stallSeconds = 5.0;
    const auto t0 = std::chrono::steady_clock::now();
    Fetch("stall");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(s, 2.0);
    EXPECT_TRUE(log.Contains("[Remote Config] Fetch KO"));
    EXPECT_EQ(Value("Leaderboard"), "1");
}
