// Cross-promotion: the clip pick, the widget's life, the click flow and the preferred-creative GET.
#include <random>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "services/MDAnalytics.h"
#include "services/MDCrosspromo.h"
#include "services/MDSettings.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include <engine/ui/Text.h>
#include "ui/UrlOpener.h"

namespace servicestest {
namespace {

// Every clip built here is alike except for its name, so a choice can rest on nothing but the
// names, the packages, the preferred name and the draws.
std::vector<CrosspromoClip> Clips(const std::vector<std::string>& names) {
    std::vector<CrosspromoClip> out;
    for (const auto& n : names) out.push_back({n, 4.f, {{eng::Colors::White, eng::Colors::Black, ""}}});
    return out;
}

TEST(CrosspromoPick, ChoicesTable) {
    struct Case {
        const char* name;
        std::vector<std::string> packages;
        std::string preferred;
        std::vector<int> draws;  // what the uniform draw answers, in order
        int expected;
    };
    // When the first draw hits this game, the index moves on by one plus a second draw, modulo the
    // count. Row two: 1 + 1 + 0 = 2. Row three: 2 + 1 + 1 = 4, and 4 modulo 3 is 1. A preferred
    // name wins over the draw unless it belongs to this game, in which case the draw decides
    // again.
    const Case cases[] = {
        {"a pick of another game stands", {"a", "own", "b"}, "", {2}, 2},
        {"a pick of this game moves by the offset", {"a", "own", "b"}, "", {1, 0}, 2},
        {"the offset wraps around", {"a", "b", "own"}, "", {2, 1}, 1},
        {"one clip of this game is still shown", {"own"}, "", {0}, 0},
        {"the preferred creative wins", {"a", "b", "c"}, "clip1", {0}, 1},
        {"a preferred creative of this game is passed over", {"a", "own", "c"}, "clip1", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        // The clips are named clip0, clip1 and so on, so the preferred name clip1 in the table
        // stands for index 1.
        for (size_t i = 0; i < c.packages.size(); ++i) names.push_back("clip" + std::to_string(i));
        size_t next = 0;
        // Plays back the scripted draws. The at() call throws if ChooseIndex draws more often than
        // the row allows; the row with a single clip thus also shows that no offset is drawn
        // there. The check against n shows that the scripted value lies in the range that was
        // asked for.
        auto draw = [&](int n) {
            const int v = c.draws.at(next++);
            EXPECT_LT(v, n);
            return v;
        };
        const int got = CrosspromoLocalController::ChooseIndex(Clips(names), c.packages, c.preferred, "own", draw);
        EXPECT_EQ(got, c.expected);
        // The size condition exempts the row with a single package, where showing this game is the
        // accepted result.
        EXPECT_NE(c.packages[got] == "own" && c.packages.size() > 1, true) << "never this game when another exists";
    }
}

TEST(CrosspromoPick, ThisGameIsNeverShownOverManyDraws) {
    std::mt19937 rng(7);
    // uniform_int_distribution includes both bounds, hence n - 1, which matches the 0 to n - 1
    // range that the scripted draw above checks.
    auto draw = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const std::vector<std::string> packages = {"a", "own", "b", "c"};
    std::vector<int> seen(4, 0);
    // The seed is fixed, so a run can be repeated. How the distribution maps the generator's
    // output differs between standard libraries, so the checks ask only for zero or more than zero
    // and not for exact counts.
    for (int i = 0; i < 400; ++i) ++seen[CrosspromoLocalController::ChooseIndex(Clips({"0", "1", "2", "3"}), packages, "", "own", draw)];
    EXPECT_EQ(seen[1], 0);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
}

TEST(CrosspromoUrl, PercentEncodingOfQueryValues) {
    // Encoding works on UTF-8 bytes, so é becomes two escapes, %C3%A9. A space turns into %20 and
    // not a plus sign, and the slash is escaped as well. Letters, digits and the marks - _ . ~
    // pass through unchanged.
    EXPECT_EQ(MDVLCrosspromoManager::PercentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(MDVLCrosspromoManager::PercentEncode("Snow-Sled_1.0~"), "Snow-Sled_1.0~");
}

TEST(CrosspromoRemoteCache, FilesAreNamedByIndexWithAnAllowedExtension) {
    struct Case {
        int index;
        const char* url;
        const char* expected;
    };
    // With a cache size of 3 the valid indexes are 0 to 2. An empty result means refusal. In the
    // second row the query and fragment are cut off before the extension is read, and the
    // extension is put in lower case, giving cpvideo2.webm. Nothing but the extension is taken
    // from the address, so a remote path cannot choose the local file name.
    const Case cases[] = {
        {0, "https://cdn.example.com/v/clip.mp4", "cpvideo0.mp4"},
        {2, "https://cdn.example.com/v/clip.WEBM?sig=1#t", "cpvideo2.webm"},
        {3, "https://cdn.example.com/v/clip.mp4", ""},          // beyond the cache size
        {-1, "https://cdn.example.com/v/clip.mp4", ""},
        {0, "http://cdn.example.com/v/clip.mp4", ""},           // not https
        {0, "https://cdn.example.com/v/../../run.sh", ""},      // not a video
        {0, "https://cdn.example.com/v/clip.mp4/", ""},         // no file name
        {0, "https://cdn.example.com", ""},
        {1, "https://cdn.example.com/a.b/clip", ""},            // the dot of a folder is no extension
    };
    for (const Case& c : cases) EXPECT_EQ(CrosspromoRemoteController::CacheFileName(c.index, c.url, 3), c.expected) << c.url;
    // The size limit is inclusive: exactly kMaxVideoBytes is accepted and one byte more is
    // refused. The scheme is checked independently, so a 10-byte download over plain http is
    // refused too.
    EXPECT_TRUE(CrosspromoRemoteController::AcceptsDownload("https://x/y.mp4", CrosspromoRemoteController::kMaxVideoBytes));
    EXPECT_FALSE(CrosspromoRemoteController::AcceptsDownload("https://x/y.mp4", CrosspromoRemoteController::kMaxVideoBytes + 1));
    EXPECT_FALSE(CrosspromoRemoteController::AcceptsDownload("http://x/y.mp4", 10));
    EXPECT_FALSE(CrosspromoRemoteController::enabled) << "this build plays the shipped clips only";
}

class CrosspromoFlow : public ServicesTest {
protected:
    // The order matters: the base fixture comes first, the static cross-promotion state is
    // cleared, and the engine runs before an object is created. The provider component exists
    // before Initialize, which is given no reference to it.
    void SetUp() override {
        ServicesTest::SetUp();
        MDCrosspromo::Reset();
        url_opener::UseRecorder();
        // The record of opened addresses is shared by the whole process, so entries from an
        // earlier test would upset the exact count of 2 in the click test.
        url_opener::Record().clear();
        StartEngine();
        provider = eng::Object::Create("MDVLCrosspromoManager")->AddComponent<MDVLCrosspromoManager>();
        MDCrosspromo::Initialize();
        canvas = UiFactory::MakeCanvas("Menu", 10);
    }
    // Undoes the set-up in reverse, so this fixture's static state is let go before the base
    // fixture takes down what lies beneath it.
    void TearDown() override {
        url_opener::SetOpener(nullptr);
        MDCrosspromo::Reset();
        ServicesTest::TearDown();
    }
    // The id must match exactly, but the field is searched for as plain text in the event's JSON,
    // so it may match a key, a value or a part of either. All events recorded so far are searched,
    // not just the latest.
    bool SawDesign(const std::string& id, const std::string& field) {
        for (const auto& r : MDAnalytics::recorded())
            if (r.kind == "design" && r.id == id && r.json.find(field) != std::string::npos) return true;
        return false;
    }
    MDVLCrosspromoManager* provider = nullptr;
    eng::Object* canvas = nullptr;
};

TEST_F(CrosspromoFlow, AClipPlaysInTheSpotAndHidesWhenItEnds) {
    // A constant draw makes the pick predictable: with no preferred creative set, index 0 is
    // chosen, and the checks below read the title and name at that index.
    MDVLCrosspromoManager::draw = [](int) { return 0; };
    ASSERT_NE(CrosspromoLocalController::instance(), nullptr);
    // Two clips are the minimum because the click test below draws index 1.
    ASSERT_GE(CrosspromoLocalController::instance()->clips.size(), 2u) << "the shipped clips load";
    bool completed = false;
    eng::Subscription sub(MDCrosspromo::crosspromoCompleted, [&](bool ok) { completed = ok; });
    ASSERT_TRUE(MDCrosspromo::PlayInMenu(canvas));
    CrossPromoPlayer* p = canvas->GetComponentInChildren<CrossPromoPlayer>(true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->object().activeSelf());
    EXPECT_EQ(p->title->text, CrosspromoLocalController::instance()->titles[0]);
    EXPECT_TRUE(SawDesign("crossPromo", "show"));
    EXPECT_TRUE(SawDesign("CrosspromoPlay", CrosspromoLocalController::instance()->clips[0].name));
    const float seconds = CrosspromoLocalController::instance()->clips[0].Seconds();
    // Counts 60 frames to a second: a clip of 4 seconds gives 240 + 5 = 245 frames. The cast drops
    // a fraction of a frame, and the 5 extra frames cover that and the handling of the end.
    Frames(static_cast<int>(seconds * 60.f) + 5);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(p->object().activeSelf());
}

TEST_F(CrosspromoFlow, ATapOpensTheStoreAndSendsBothClickEvents) {
    MDVLCrosspromoManager::draw = [](int) { return 1; };
    // Answers at once, inside the call, so the click report is complete when InvokeOnClick returns
    // and no frames are needed. The space and the slash in the id are there to show that it is
    // escaped in the address.
    MDVLCrosspromoManager::advertisingId = [](std::function<void(const std::string&)> cb) { cb("ad id/1"); };
    MDVLCrosspromoManager::clickEndpoint = server->Url() + "/click/";
    ASSERT_TRUE(MDCrosspromo::PlayInMenu(canvas));
    CrossPromoPlayer* p = canvas->GetComponentInChildren<CrossPromoPlayer>(true);
    // The catalogue keeps parallel lists: promotedUrls, clips, titles and Ids at one index
    // describe the same promotion. Everything expected below is therefore read at index 1, the
    // drawn one.
    const auto* cat = CrosspromoLocalController::instance();
    const std::string package = cat->promotedUrls[1];
    p->videoButton->InvokeOnClick();
    EXPECT_TRUE(SawDesign("crossPromo", "click:" + package));
    EXPECT_TRUE(SawDesign("CrosspromoPlayClick", cat->clips[1].name));
    ASSERT_EQ(url_opener::Record().size(), 2u) << "the store page, then again once the report is built";
    EXPECT_EQ(url_opener::Record()[0], "https://play.google.com/store/apps/details?id=" + package);
    ASSERT_EQ(MDVLCrosspromoManager::sentClickUrls.size(), 1u);
    const std::string url = MDVLCrosspromoManager::sentClickUrls[0];
    std::string adgroup;
    // The adgroup value is the title with its spaces removed, not escaped: a title "A B" is sent
    // as AB.
    for (char ch : cat->titles[1])
        if (ch != ' ') adgroup += ch;
    // Only the gps_adid value is filled in; idfa and idfv are sent with empty values, and the
    // order of the parameters is part of the check.
    EXPECT_EQ(url, server->Url() + "/click/" + cat->Ids[1] + "?campaign=" + MDPublisherSettings::settings().applicationId +
                       "&adgroup=" + adgroup + "&creative=" + cat->clips[1].name + "&idfa=&idfv=&gps_adid=ad%20id%2F1&s2s=1");
    EXPECT_TRUE(url_opener::IsOpenable(url)) << "no raw spaces or control characters";
    // The play button leads the same way.
    p->playButton->InvokeOnClick();
    EXPECT_EQ(MDVLCrosspromoManager::sentClickUrls.size(), 2u);
}

TEST_F(CrosspromoFlow, ThePreferredCreativeIsAskedSignedAndLogged) {
    // Created before PlayInMenu, so the capture also holds lines logged while the request is being
    // started.
    ridge::test::LogCapture log;
    server->SetPreferredCreative("harbour_hop_sunset");
    ASSERT_TRUE(MDCrosspromo::PlayInMenu(canvas));
    // Each test of the condition pumps the HTTP queue first, since the answer is delivered only by
    // a pump; frames alone would leave the name empty until the wait gives up.
    ASSERT_TRUE(FramesUntil([&] {
        MDHttp::Pump();  // the boot objects' pump is not running here
        return !provider->lastPreferredCreative.empty();
    }));
    EXPECT_EQ(provider->lastPreferredCreative, "harbour_hop_sunset");
    bool signedGet = false;
    // One matching request is enough, whatever else the server received. Method, path and valid
    // signature have to be found on the same request, so a signed call to another path does not
    // count.
    for (const auto& r : server->received())
        signedGet |= r.method == "GET" && r.path == "/v1/crosspromo/ml/" + MDPublisherSettings::settings().applicationId && r.authorized;
    EXPECT_TRUE(signedGet);
    EXPECT_TRUE(log.Contains("[Remote Config] Fetch OK"));
}

TEST_F(CrosspromoFlow, ADamagedClipListShowsNothing) {
    auto* cat = CrosspromoLocalController::instance();
    ASSERT_NE(cat, nullptr);
    // A failed load returns false and also leaves nothing to play: the clips that were loaded
    // before are not used as a fallback, and PlayInMenu then reports false.
    EXPECT_FALSE(cat->LoadFrom("services/crosspromo/missing.json"));
    EXPECT_FALSE(MDCrosspromo::PlayInMenu(canvas));
    // The player component is still under the canvas after the refusal; it is just inactive, so
    // the spot stays empty.
    CrossPromoPlayer* p = canvas->GetComponentInChildren<CrossPromoPlayer>(true);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->object().activeSelf());
}

}  // namespace
}  // namespace servicestest
