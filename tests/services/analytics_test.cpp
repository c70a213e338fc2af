// The analytics stand-ins' event log, the signed tracking POST, the attribution counters and the
// notification table.
#include <fstream>
#include <map>
#include <sstream>

#include <engine/Object.h>
#include <engine/Prefs.h>

#include <nlohmann/json.hpp>

#include "ServicesFixture.h"
#include "services/MDAnalytics.h"
#include "services/MDAnalyticsModules.h"
#include "services/MDMMP.h"
#include "services/MDMediation.h"
#include "services/MDNotification.h"
#include "services/MDSignature.h"

using namespace servicestest;
using nlohmann::json;

namespace {
// Gives the tests two views of what the modules did: the event log file the providers write and
// the requests that reached the loopback server. The captured console log comes from the base
// fixture.
class Analytics : public ServicesTest {
protected:
    // The event log lines of one provider, parsed.
    static std::vector<json> Calls(const std::string& provider) {
        // Reads the file afresh on each call and keeps the order of writing, so back() is the
        // provider's latest event. A missing file gives an empty list, and a line that is not
        // valid JSON throws and fails the test.
        std::vector<json> out;
        std::ifstream in(MDEventLog::FilePath());
        std::string line;
        while (std::getline(in, line)) {
            json j = json::parse(line);
            if (j["provider"] == provider) out.push_back(j);
        }
        return out;
    }
    // Returns void because the ASSERT macros need it. Use it for tests that want every provider
    // running; a test that changes the scene before the first frame calls Launch itself.
    void Started() {
        Launch();
        Frames(1);  // the managers' first frame starts the providers
        ASSERT_TRUE(MDFireBase::isInit);
        ASSERT_TRUE(MDGameAnalytics::isInit);
        ASSERT_TRUE(MDAPIManager::isInit);
    }
    // Matches the whole path, so requests to other endpoints such as the location one are left
    // out.
    std::vector<PublisherTestServer::Received> Tracking() {
        std::vector<PublisherTestServer::Received> out;
        for (auto& r : server->received())
            if (r.path == "/v1/tracking") out.push_back(r);
        return out;
    }
};
}  // namespace

// Parsing checks the values, but a parsed json object sorts its keys, so the order has to be
// checked on the raw text.
TEST(TrackingBody, KeepsTheFixedKeyOrder) {
    const std::string body = MDAPIManager::TrackingBody("Complete", "10-1", 1798163486u);
    const json j = json::parse(body);
    EXPECT_EQ(j["metrics"][0]["ts"], "1798163486") << "timestamps are texts";
    // The quotes belong to the search text, so a key does not match inside a longer word.
    const std::vector<std::string> keys = {"\"idfa\"", "\"bundle_id\"", "\"session_id\"", "\"os\"", "\"build\"", "\"metrics\"",
                                           "\"evt\"", "\"value\"", "\"ts\""};
    std::size_t at = 0;
    for (const auto& k : keys) {
        // Each search starts at the previous hit, so a key that stands only before it gives npos
        // and fails.
        const std::size_t found = body.find(k, at);
        ASSERT_NE(found, std::string::npos) << k << " out of order in " << body;
        at = found;
    }
}

TEST_F(Analytics, ProgressionReachesEveryProviderAndTheTrackingApiSigned) {
    Started();
    // Level "10", an empty second part and score -1 show up below as "10;;-1" at Firebase and as
    // "10-1" in the tracking POST.
    MDAnalytics::NewProgressionEvent(LevelStatus::Complete, "10", "", -1);
    // The POSTs run in the background; without this wait the server might not have received them
    // all when they are counted.
    ASSERT_TRUE(MDHttp::WaitIdle(5.0));
    const auto fb = Calls("FireBase");
    ASSERT_FALSE(fb.empty());
    EXPECT_EQ(fb.back()["name"], "Complete");
    EXPECT_EQ(fb.back()["params"]["level_name"], "10;;-1");
    const auto ga = Calls("GameAnalytics");
    EXPECT_EQ(ga.back()["call"], "NewProgressionEvent");
    EXPECT_FALSE(ga.back().contains("score")) << "score -1 is sent without a score";
    EXPECT_TRUE(log.Contains("Progression Event triggered : { Complete ; 10 ;  ; -1}"));

    const auto posts = Tracking();
    ASSERT_EQ(posts.size(), 2u) << "ga_user and the progression";
    // Keyed by event name because the arrival order of parallel posts is not fixed.
    std::map<std::string, json> byEvt;
    for (const auto& p : posts) {
        EXPECT_TRUE(p.authorized) << p.body;
        // rfind with position 0 tests only the start of the header: the scheme, the key id and a
        // space. The rest differs with the signature.
        EXPECT_EQ(p.authorization.rfind("hmac " + MDSignature::KeyId(SharedKey()) + " ", 0), 0u);
        const json metric = json::parse(p.body)["metrics"][0];
        byEvt[metric["evt"]] = metric;
    }
    ASSERT_TRUE(byEvt.contains("ga_user"));
    const json m = byEvt["Complete"];
    EXPECT_EQ(m["evt"], "Complete");
    EXPECT_EQ(m["value"], "10-1");
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(SharedKey()), std::string::npos) << "the key is never logged";
}

TEST_F(Analytics, DesignAndAdEventsKeepTheirShapes) {
    Started();
    MDAnalytics::NewDesignEvent("PlayBtn");
    MDAnalytics::NewDesignEvent("MultipleCohortWarning", {{"RequestInfo", "r"}}, 2.f);
    MDAnalytics::NewAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, "MAX", "garage");
    ASSERT_TRUE(MDHttp::WaitIdle(5.0));
    const auto fb = Calls("FireBase");
    ASSERT_GE(fb.size(), 3u);
    // Counted from the back, since start-up may have logged events of its own. The size check
    // above keeps these indices from wrapping.
    EXPECT_EQ(fb[fb.size() - 3]["name"], "DesignEvent:PlayBtn");
    EXPECT_EQ(fb[fb.size() - 2]["name"], "DesignEvent:MultipleCohortWarning");
    EXPECT_FALSE(fb[fb.size() - 2]["params"].contains("RequestInfo")) << "custom fields do not reach Firebase";
    EXPECT_EQ(fb.back()["name"], "RewardReceived-RewardedVideo");
    EXPECT_EQ(fb.back()["params"]["ad_Placement"], "garage");
    // The ad event is the last entry, so the one before it is the design event with custom fields,
    // which GameAnalytics does receive.
    EXPECT_TRUE(Calls("GameAnalytics")[Calls("GameAnalytics").size() - 2].contains("fields"));
    std::map<std::string, std::string> sent;  // evt -> value; the posts run in parallel
    for (const auto& p : Tracking()) {
        const json m = json::parse(p.body)["metrics"][0];
        sent[m["evt"]] = m["value"];
    }
    // The three events above plus the ga_user post from start-up.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent["PlayBtn"], "0");
    // The value 2.f is written as "2" without decimals and the custom fields follow it. The event
    // without a value above is sent as "0".
    EXPECT_EQ(sent["MultipleCohortWarning"], "2-{RequestInfo: r}");
    EXPECT_EQ(sent["RewardReceived-RewardedVideo"], "MAX-garage");
    EXPECT_TRUE(log.Contains("Design Event triggered : {PlayBtn ; 0}"));
}

TEST_F(Analytics, ProvidersDropEventsUntilInitialisedAndMissingHostIsReported) {
    Launch();
    // Must come after Launch, which creates the host object, and before the first frame, which
    // starts the providers and looks for it.
    eng::Object::Destroy(eng::Object::Find("GameAnalytics"));
    Frames(1);
    EXPECT_TRUE(log.Contains("GameAnalytics host object is missing"));
    EXPECT_FALSE(MDGameAnalytics::isInit);
    MDAnalytics::NewDesignEvent("x");
    EXPECT_TRUE(log.Contains("MarduneSDK : GameAnalytics is not initialize"));
    EXPECT_TRUE(MDFireBase::isInit) << "the other providers are unaffected";
    // A second call must leave the provider as it is and only log.
    MDFireBase::Instance()->Initialize();
    EXPECT_TRUE(log.Contains("MarduneSDK : Firebase is already initialize"));
}

// Plays several launches against an overridden clock. The counters carry over through the prefs,
// which Launch saves and reloads, while the engine and its objects are new each time.
TEST_F(Analytics, AttributionCountsRetentionDaysOnceAndRewardedMilestones) {
    const std::uint32_t day0 = 1798163486u;
    // Set before the launch, because the launch records the date of the first connection. TearDown
    // puts the real clock back.
    eng::Platform::SetUtcOverride(day0);
    Launch();
    EXPECT_TRUE(eng::Prefs::HasKey("dateFirstCo"));
    EXPECT_EQ(eng::Prefs::GetInt("playtime", -1), 0);
    MDAdjust* adj = MDAdjust::Instance();
    EXPECT_EQ(adj->daysSinceFirstConnection, 0);
    EXPECT_EQ(adj->nbSessionToday, 0);
    Launch();
    // Fetched again rather than through adj, since Launch replaced the engine that the earlier
    // pointer came from. The count starts at 0 for the day's first session, so the second gives 1.
    EXPECT_EQ(MDAdjust::Instance()->nbSessionToday, 1) << "second session today";
    struct Day { int day; int launches; int ret3Events; };
    // Whole days, 3 * 86400 = 259200 seconds, keep the time of day the same, so the difference is
    // 3 however days are rounded.
    eng::Platform::SetUtcOverride(day0 + 3 * 86400);
    MDEventLog::Clear();
    Launch();
    Launch();  // a second run of day 3 reports nothing new
    int ret3 = 0;
    // Adds 1 for each line that has the token. The quotes keep a longer token such as dev-ret30
    // from counting.
    for (const auto& l : MDEventLog::Lines()) ret3 += l.find("\"dev-ret3\"") != std::string::npos;
    EXPECT_EQ(ret3, 1);
    EXPECT_EQ(eng::Prefs::GetInt("AdjustTokenRet3"), 3);
    EXPECT_EQ(MDAdjust::Instance()->daysSinceFirstConnection, 3);
    // 0 because the first launch of day 3 already moved the last connection to that day.
    EXPECT_EQ(MDAdjust::Instance()->daysSinceLastConnection, 0);

    // Rewarded revenue, 5th time: rewarded token, then the first milestone, then the revenue record.
    adj = MDAdjust::Instance();
    // Starts the providers, so Firebase is ready when the revenue events are raised.
    Frames(1);
    for (int i = 0; i < 4; ++i) MDMediation::onRewardedAdRevenuePaid.Raise({"net", "unit", "garage", 0.01});
    EXPECT_EQ(adj->nbRV, 4) << "the mediation revenue events reach attribution";
    bool firebaseSawIt = false;
    for (const auto& l : MDEventLog::Lines())
        firebaseSawIt = firebaseSawIt || (l.find("\"ad_impression\"") != std::string::npos && l.find("\"REWARDED\"") != std::string::npos);
    EXPECT_TRUE(firebaseSawIt);
    MDEventLog::Clear();
    // Called directly instead of through the mediation event, so the log holds only the
    // attribution lines and not Firebase's ad_impression. After four raised events this is the
    // fifth, which reaches the rv5 milestone.
    adj->OnRevenue("REWARDED", {"net", "unit", "garage", 0.01});
    ASSERT_EQ(MDEventLog::Lines().size(), 3u);
    EXPECT_NE(MDEventLog::Lines()[0].find("dev-rewarded"), std::string::npos);
    EXPECT_NE(MDEventLog::Lines()[1].find("dev-rv5"), std::string::npos);
    EXPECT_NE(MDEventLog::Lines()[2].find("TrackAdRevenue"), std::string::npos);
    EXPECT_EQ(adj->nbRV, 5);
    MDEventLog::Clear();
    adj->OnRevenue("BANNER", {"net", "unit", "menu", 0.02});
    ASSERT_EQ(MDEventLog::Lines().size(), 1u) << "only the revenue record";
}

TEST_F(Analytics, NotificationTableSchedulesOneRowPerCategory) {
    // Only the engine is started, without the publisher modules, so the two components added here
    // are the ones under test.
    StartEngine();
    eng::Object* o = eng::Object::Create("Notifications");
    auto* desktop = o->AddComponent<MDDesktopNotifications>();
    auto* csv = o->AddComponent<MDNotificationCSV>();
    // Four rows with CRLF ends: two for comeback, one for gift and one with too few fields, which
    // is skipped. That leaves two categories. The three numbers after the text end in minutes and
    // seconds, so 6,30,5 gives 30 and 5.
    csv->table = "1,\"Hi\",\"Come back\",4,0,0,comeback\r\n2,Yo,Again,6,30,5,comeback\r\nbad,row\r\n3,Gift,Open it,24,0,0,gift\r\n";
    // A fixed seed makes the pick between the two comeback rows repeatable, though the checks
    // below hold for either.
    csv->random.seed(7);
    Frames(1);
    EXPECT_TRUE(csv->isOnAGO);
    ASSERT_EQ(csv->listNotif.size(), 2u);
    ASSERT_EQ(csv->listNotif["comeback"].size(), 2u);
    EXPECT_EQ(csv->listNotif["comeback"][0].title, "Hi") << "quotes removed";
    EXPECT_EQ(csv->listNotif["comeback"][1].minutes, 30);
    EXPECT_EQ(csv->listNotif["comeback"][1].seconds, 5);
    EXPECT_TRUE(log.Contains("Skipped a malformed notification row: bad,row"));
    // A leftover from an earlier schedule. If it were kept, the count would be 1 + 2 = 3 and its
    // channel "c" would fail the channel check.
    desktop->scheduled.push_back({"old", "old", "c", 99});
    csv->SendAbtestNotification();
    ASSERT_EQ(desktop->scheduled.size(), 2u) << "the old ones are cleared, one per category";
    for (const auto& n : desktop->scheduled) EXPECT_EQ(n.channelId, "channel_id");
    // The schedule is also written to disk, and the file must hold the same two entries.
    const json file = json::parse(*eng::Files::ReadAll(MDDesktopNotifications::FilePath()));
    EXPECT_EQ(file.size(), 2u);
    // The shipped table parses whole.
    csv->table = *eng::Files::ReadAll(eng::Files::Asset("services/notifications.csv"));
    // Called by hand because the first frame, which read the table before, has already run.
    csv->Parse();
    EXPECT_EQ(csv->listNotif.size(), 3u);
}
