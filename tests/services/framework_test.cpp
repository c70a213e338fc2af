// The module base and its logger, the signature of the publisher API, the GDPR country list.
#include <engine/Object.h>

#include "ServicesFixture.h"
#include "services/LocalisationUtils.h"
#include "services/MDAnalyticsModules.h"
#include "services/MDGDPR.h"
#include "ui/PushButton.h"
#include "services/MDMediation.h"
#include "services/MDModule.h"
#include "services/MDSignature.h"
#include "services/MDTime.h"
#include "services/MDTrackingAutorization.h"

using namespace servicestest;

namespace {
// Passes itself as the template argument, so the base can give this type its own Instance, apart
// from that of other modules. The blanks around the name and the uneven colour are deliberate
// inputs for the log test.
class Probe : public MDModuleMain<Probe> {
public:
    // Shared by every Probe and by all tests in the process, so a test that reads it has to set it
    // to 0 first.
    static inline int initialisations = 0;
    std::string ModuleName() const override { return "  Probe Module "; }
    eng::Color LogColor() const override { return {1.f, 0.5f, 0.f, 1.f}; }
    // Counts through a subscription made here, so the total shows how many copies got as far as
    // subscribing.
    void InitializeCallbacks() override { Subscribe(MDAnalytics::Initialisation, [] { ++initialisations; }); }
};
}  // namespace

TEST(Signature, MatchesTheHmacSha256VectorWithoutItsPaddingAndTheMd5KeyId) {
    // RFC 4231 test case 2, Base64 of the MAC without its trailing "=".
    EXPECT_EQ(MDSignature::Sign("what do ya want for nothing?", "Jefe"), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM");
    // The key id is the MD5 digest of the key as 32 lower-case hex digits, so a request can name
    // its key without carrying the key itself.
    EXPECT_EQ(MDSignature::KeyId("Jefe"), "0f71e3c00b7b8162c6d7ef6edc738aa0");
    EXPECT_EQ(MDSignature::KeyId("ridgerun-dev-key"), "43403e2212f1553a7a5f9bbdb60cedf2");
    // Signed over the UTF-8 bytes exactly: one changed byte changes the signature.
    EXPECT_NE(MDSignature::Sign("{\"v\":\"\xC3\xA9\"}", "k"), MDSignature::Sign("{\"v\":\"?\"}", "k"));
    EXPECT_TRUE(MDSignature::Equal("abc", "abc"));
    EXPECT_FALSE(MDSignature::Equal("abc", "abd"));
    // Inputs of different length are unequal even when one is a prefix of the other.
    EXPECT_FALSE(MDSignature::Equal("abc", "ab"));
    // A masked id still has to be recognisable as one by its marker, while the raw id must not
    // appear in it.
    EXPECT_NE(MDSignature::Masked("device-123").find("id#"), std::string::npos);
    EXPECT_EQ(MDSignature::Masked("device-123").find("device-123"), std::string::npos);
}

TEST(Localisation, GdprAppliesToTheListAndCalifornia) {
    struct Case { const char* country; const char* region; bool applied; };
    // CA appears in both roles: as a region of the US it applies, as a country it does not.
    // Countries on the list need no region, as the GB row shows. The codes are compared with their
    // case, so fr is not FR. An empty location does not apply here; a failed lookup is dealt with
    // by the consent flow instead.
    const Case cases[] = {{"FR", "IDF", true}, {"GB", "", true}, {"DE", "BY", true}, {"US", "CA", true},
                          {"US", "NY", false}, {"US", "TX", false}, {"", "", false}, {"CA", "QC", false}, {"fr", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(LocalisationUtils::isGDPRApplied({c.country, c.region}), c.applied) << c.country << "/" << c.region;
    EXPECT_EQ(LocalisationUtils::GetCountryCodesGDPR().size(), 28u);
}

TEST(Localisation, AnswersWithoutACountryAreRefused) {
    struct Case { const char* body; bool ok; const char* country; const char* region; };
    // A non-empty countryCode is required, while a missing region gives an empty string. The other
    // rows cover a different key name, an array instead of an object, and an object that is cut
    // short. All of these must return false and not throw, because an exception would end the
    // test.
    const Case cases[] = {{R"({"countryCode":"FR","region":"IDF"})", true, "FR", "IDF"},
                          {R"({"countryCode":"US"})", true, "US", ""},
                          {R"({"countryCode":""})", false, "", ""},
                          {R"({"country":"FR"})", false, "", ""},
                          {R"(["FR"])", false, "", ""},
                          {R"({"countryCode":"FR")", false, "", ""}};
    for (const Case& c : cases) {
        // Fresh for each row, so a value parsed earlier cannot make a later row pass.
        Location l;
        std::string err;
        EXPECT_EQ(LocalisationUtils::ParseAnswer(c.body, &l, &err), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(l.countryCode, c.country);
            EXPECT_EQ(l.regionCode, c.region);
        }
    }
}

TEST(IsoTime, ReadsRoundTripDatesAndRefusesOthers) {
    // The result is optional because 0 is a valid time, the epoch in the first row, and could not
    // also stand for failure.
    struct Case { const char* text; std::optional<std::int64_t> t; };
    // Four spellings give the same second: fractions are dropped, an offset of +02:00 takes 7200
    // seconds off the written time, and a text without a zone is read as UTC. Month 13 and text
    // after the zone are refused instead of being adjusted or ignored.
    const Case cases[] = {{"1970-01-01T00:00:00Z", 0},
                          {"2026-12-25T01:51:26Z", 1798163486},
                          {"2026-12-25T01:51:26.1234567Z", 1798163486},
                          {"2026-12-25T03:51:26+02:00", 1798163486},
                          {"2026-12-25T01:51:26", 1798163486},
                          {"2026-13-01T00:00:00Z", std::nullopt},
                          {"yesterday", std::nullopt},
                          {"2026-12-25T01:51:26Zjunk", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(MDTime::ParseIso(c.text), c.t) << c.text;
    EXPECT_EQ(MDTime::FormatIso(1798163486), "2026-12-25T01:51:26Z");
}

TEST_F(ServicesTest, LogLinesAreTaggedTrimmedAndColouredOnlyWhenEnabled) {
    // Blanks around the module name are trimmed, and the tag and its following space come before
    // the message.
    EXPECT_EQ(MDFormatLog("  Probe Module ", "hello"), "[MD Probe Module] hello");
    StartEngine();
    Probe* p = eng::Object::Create("Probe")->AddComponent<Probe>();
    // The colour comes from the module as fractions: 1 becomes FF, 0.5 becomes 127.5 and rounds up
    // to 128, which is 80 in hex, and 0 becomes 00.
    EXPECT_TRUE(log.Contains("<color=#FF8000>[MD Probe Module] Version : 3.1</color>"));
    // Switched off after the module has started, so the setting must be read at each log call and
    // not once at the start.
    MDDebugSettings::settings().logEnabled = false;
    // The count is compared instead of the content, so a line of whatever wording from the three
    // calls would be noticed.
    const std::size_t before = log.lines().size();
    p->Log("quiet");
    p->LogWarning("quiet");
    p->LogError("quiet");
    EXPECT_EQ(log.lines().size(), before);
}

TEST_F(ServicesTest, ASecondCopyOfAModuleDestroysItselfAndOnlyTheFirstSubscribes) {
    StartEngine();
    Probe::initialisations = 0;
    eng::Object* first = eng::Object::Create("Probe1");
    first->AddComponent<Probe>();
    eng::Object* second = eng::Object::Create("Probe2");
    second->AddComponent<Probe>();
    EXPECT_EQ(log.Count("[MD Probe Module] Module already initialized"), 1);
    // The copy marks itself as a duplicate when it is added, but its object goes away only with
    // the frame, so the search by name comes after this.
    Frames(1);
    EXPECT_TRUE(first->persistent());
    EXPECT_EQ(eng::Object::Find("Probe2"), nullptr) << "the copy is gone after the frame";
    MDAnalytics::Init();
    // Two copies were added and Init raised the event once. A count of 2 would mean that the
    // duplicate had subscribed before it withdrew.
    EXPECT_EQ(Probe::initialisations, 1);
    ASSERT_NE(Probe::Instance(), nullptr);
    EXPECT_EQ(&Probe::Instance()->object(), first);
}

// The module found once is kept: it must give way to a later one once destroyed, and a copy that
// marked itself duplicate is never the answer.
TEST_F(ServicesTest, TheLiveModuleFollowsDestructionAndNeverAnswersADuplicate) {
    StartEngine();
    EXPECT_EQ(Probe::Instance(), nullptr);
    eng::Object* first = eng::Object::Create("Probe1");
    Probe* p1 = first->AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), p1);
    eng::Object::Create("Probe2")->AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), p1) << "the duplicate answered";
    // Destruction is completed later, in the frame, yet Instance must stop answering at once;
    // otherwise callers could hold a module that is about to disappear.
    eng::Object::Destroy(first);
    EXPECT_EQ(Probe::Instance(), nullptr) << "a module pending destruction answered";
    Frames(1);
    EXPECT_EQ(Probe::Instance(), nullptr);
    eng::Object* third = eng::Object::Create("Probe3");
    Probe* p3 = third->AddComponent<Probe>();
    // A new module counts as a duplicate only while another is alive, so after the destruction the
    // third one takes over as the first did.
    EXPECT_FALSE(p3->isDuplicate());
    EXPECT_EQ(Probe::Instance(), p3);
}

TEST_F(ServicesTest, ShippedDefaultsContactNothingAndShipWithLoggingOff) {
    ResetPublisherServices();  // the shipped records, not the fixture's
    // An environment variable may override a shipped value, so each of these checks applies only
    // where its variable is unset and the shipped value is what is in force.
    if (std::getenv("RIDGE_SERVICES_LOG") == nullptr) {
        EXPECT_FALSE(MDDebugSettings::settings().logEnabled);
    }
    const auto& ps = MDPublisherSettings::settings();
    if (std::getenv("RIDGE_PUBLISHER_API") == nullptr) {
        EXPECT_EQ(ps.apiUrl, "");
    }
    if (std::getenv("RIDGE_LOCATION_URL") == nullptr) {
        EXPECT_EQ(ps.locationUrl, "");
    }
    // The test of server failures relies on this bound: it stalls the server for 8 seconds and
    // expects the game to finish sooner.
    EXPECT_LE(ps.requestTimeoutSeconds, 3.0);
    // Unset or insecure endpoints never leave the machine.
    struct Case { const char* url; bool allowed; };
    // Plain http is accepted for the local machine only, by number, by name or in IPv6 form; other
    // hosts need https. The host is compared as a whole, so a longer name that merely starts with
    // the loopback number is refused, and so is an address with a user part.
    const Case cases[] = {{"", false}, {"http://example.com/v1", false}, {"https://example.com/v1", true},
                          {"http://127.0.0.1:8080/v1", true}, {"http://localhost:1/x", true}, {"http://[::1]:5/x", true},
                          {"http://127.0.0.1.example.com/x", false}, {"ftp://127.0.0.1/x", false}, {"http://user@127.0.0.1/x", false}};
    for (const Case& c : cases) EXPECT_EQ(MDHttp::IsAllowedUrl(c.url), c.allowed) << c.url;
}

TEST_F(ServicesTest, MediationStartsOnlyWhenConsentHasFinished) {
    server->SetLocation("FR", "IDF");
    int mediationStarts = 0;
    Launch();
    MDMediation::Initialisation.Add([&] { ++mediationStarts; });
    ASSERT_TRUE(FramesUntil([&] { return NewGDPR::Instance()->isShowing(); }));
    // Extra frames after the popup has appeared, to show that mediation is held back by the
    // missing answer and not just a little late.
    Frames(5);
    EXPECT_EQ(mediationStarts, 0) << "the player has not answered yet";
    // The answer starts mediation inside the click, without another frame, and exactly once.
    NewGDPR::Instance()->acceptAllButton->InvokeOnClick();
    EXPECT_EQ(mediationStarts, 1);
    EXPECT_TRUE(log.Contains("<color=#FFFFFF>[MD Mediation] Initialization started</color>"));
    EXPECT_TRUE(log.Contains("[MD Analytics] Initialization started !"));
    EXPECT_TRUE(log.Contains("[MD TrackingAuthorization] Start Initialization"));
}
