// The consent flow over the loopback location service: who sees the popup, what is remembered.
#include <engine/Object.h>
#include <engine/Prefs.h>
#include <engine/input/Input.h>
#include <engine/ui/RectTransform.h>

#include "ServicesFixture.h"
#include "services/MDGDPR.h"
#include "services/MDTrackingAutorization.h"
#include "ui/PushButton.h"

using namespace servicestest;

namespace {
// GoogleTest builds a new fixture for each test, so finished starts at 0. Within one test it
// counts the raises of onInitialized since the last LaunchAndSettle, and exactly 1 means the flow
// ended once, not merely that it ended.
class Consent : public ServicesTest {
protected:
    // Looked up afresh on each call rather than stored, because a test may launch more than once.
    // LaunchAndSettle checks the result for null, while the tests dereference it directly once
    // that helper has returned.
    NewGDPR* Popup() { return NewGDPR::Instance(); }
    // Launches and runs until the flow ended or the popup waits for the player.
    void LaunchAndSettle(int gdprMode = 1) {
        // Reset first, so that a second launch inside one test counts from 0 again. The exact 1
        // expected after a relaunch also requires that the listener of the earlier launch is gone
        // by then, or the count would be 2.
        finished = 0;
        Launch(gdprMode);
        // Added after Launch has returned, so the count covers what happens while the frames run.
        MDTrackingAutorization::onInitialized.Add([this] { ++finished; });
        // Two outcomes end the wait: a flow that needed no answer raises the event, and one that
        // needs an answer shows the popup. A fatal assertion leaves only this helper, not the
        // calling test, which is why tests that need the popup assert it again.
        ASSERT_TRUE(FramesUntil([&] { return finished > 0 || (Popup() && Popup()->isShowing()); }));
    }
    int finished = 0;
};
}  // namespace

TEST_F(Consent, FirstLaunchInFranceShowsThePopupAndRemembersTheAnswer) {
    server->SetLocation("FR", "IDF");
    LaunchAndSettle();
    ASSERT_TRUE(Popup()->isShowing());
    EXPECT_EQ(finished, 0) << "mediation waits for the player";
    EXPECT_TRUE(log.Contains("[MD TrackingAuthorization] Localisation found : {FR ; IDF}"));
    // Checked before the click, so the stored 1 further down can only come from the answer and not
    // from showing the popup.
    EXPECT_FALSE(eng::Prefs::HasKey("isGdrpAnswered"));
    // No frame runs between this click and the checks after it: closing the popup, raising the
    // event and storing both prefs must happen inside the click handler.
    Popup()->playButton->InvokeOnClick();
    EXPECT_FALSE(Popup()->isShowing());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(eng::Prefs::GetInt("isGdrpAnswered"), 1);
    EXPECT_EQ(eng::Prefs::GetInt("hasGdprConsent"), 1);
    EXPECT_TRUE(log.Contains("[MD TrackingAuthorization] Initialization succeded !"));
    EXPECT_TRUE(log.Contains("[MD VL GDPR]    - Is GDPR Compliant ? : True"));

    // Second launch: remembered, no popup.
    LaunchAndSettle();
    // The prefs were not cleared between the launches, so the stored answer decides here. The
    // event still has to be raised, since mediation waits for it whether or not the player was
    // asked.
    EXPECT_FALSE(Popup()->isShowing());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log.Contains("[MD VL GDPR] GDPR already responded - Accepted : True"));
}

TEST_F(Consent, ATapOnPlayAnswersAndThePopupTakesTheTouchesMeanwhile) {
    server->SetLocation("FR", "IDF");
    LaunchAndSettle();
    ASSERT_TRUE(Popup()->isShowing());
    // Corners 0 and 2 must be diagonal for their mean to be the centre: (100, 200) and (300, 260)
    // give (200, 230).
    auto centre = [](const eng::Object* o) {
        glm::vec2 c[4];
        o->GetComponent<eng::RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    };
    // Both phases carry the number 3, so they belong to one touch. The frame between them lets the
    // press be handled before the release arrives, and the two frames afterwards leave time for
    // the click to take effect.
    auto tap = [&](glm::vec2 p) {
        eng::Input::InjectTouch(3, eng::TouchPhase::Began, p);
        Frames(1);
        eng::Input::InjectTouch(3, eng::TouchPhase::Ended, p);
        Frames(2);
    };
    tap({40.f, 40.f});  // outside the box: the dimmed root takes it, nothing answers
    EXPECT_TRUE(Popup()->isShowing());
    // The two taps differ only in position, so a popup that closes here was closed by the button
    // being hit and not by touches in general.
    tap(centre(&Popup()->playButton->object()));
    EXPECT_FALSE(Popup()->isShowing());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(eng::Prefs::GetInt("hasGdprConsent"), 1);
}

TEST_F(Consent, ThePopupFollowsTheLocationAndFailsClosed) {
    struct Case { const char* country; const char* region; bool lookupFails; bool popup; };
    // The two US rows differ only in region: CA brings the popup, TX does not. In the last row the
    // lookup fails and the popup still appears. That cannot come from the country list, because
    // isGDPRApplied is expected to be false for an empty location in the Localisation tests; the
    // failure itself must lead to asking.
    const Case cases[] = {{"US", "CA", false, true}, {"US", "TX", false, false}, {"GB", "ENG", false, true},
                          {"JP", "13", false, false}, {"", "", true, true}};
    for (const Case& c : cases) {
        // Makes each row a first launch, whatever the row before it left in the prefs.
        eng::Prefs::DeleteAll();
        eng::Prefs::Save();
        server->SetLocation(c.country, c.region);
        // Set in each row, not just the failing one, so the server's state never depends on the
        // order of the table.
        server->SetLocationFails(c.lookupFails);
        LaunchAndSettle();
        EXPECT_EQ(Popup()->isShowing(), c.popup) << c.country << "/" << c.region;
        if (!c.popup) {
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(log.Contains("[MD VL GDPR] No need for GDPR"));
            // Nobody was asked: nothing is remembered, a later launch from the area still asks.
            EXPECT_FALSE(eng::Prefs::HasKey("isGdrpAnswered")) << c.country;
        }
        if (c.lookupFails) {
            EXPECT_TRUE(log.Contains("An error happened when trying to get country code : "));
        }
    }
}

TEST_F(Consent, AnUnsetLocationEndpointCountsAsAFailedLookup) {
    // Launch is called directly because the endpoint has to be cleared between the launch and the
    // frames that run the lookup. LaunchAndSettle would already have run those frames.
    Launch();
    MDPublisherSettings::settings().locationUrl.clear();
    // The failed lookup ends in the popup, as it does for a server error, so a build without an
    // endpoint asks the player too.
    ASSERT_TRUE(FramesUntil([&] { return Popup()->isShowing(); }));
    EXPECT_TRUE(log.Contains("An error happened when trying to get country code : no endpoint configured"));
    EXPECT_TRUE(log.Contains("[MD TrackingAuthorization] Couldn't retrieve localisation code !"));
}

TEST_F(Consent, TheSettingsPanelShowsByModeAndBackReturns) {
    server->SetLocation("FR", "");
    for (int mode : {1, 0}) {
        // Without this the second pass would find the answer given in the first one and show no
        // popup.
        eng::Prefs::DeleteAll();
        LaunchAndSettle(mode);
        NewGDPR* p = Popup();
        ASSERT_TRUE(p->isShowing());
        // The mode picks the panel the popup opens on: 1 gives SettingPanel and 0 gives OldPanel,
        // never both. The back button stays hidden in either case until the settings button is
        // used.
        EXPECT_EQ(p->SettingPanel->activeSelf(), mode == 1);
        EXPECT_EQ(p->OldPanel->activeSelf(), mode != 1);
        EXPECT_FALSE(p->backButton->object().activeSelf());
        // In mode 1 the settings panel is already open, so what this click changes there is the
        // back button; in mode 0 it opens the panel as well.
        p->settingButton->InvokeOnClick();
        EXPECT_TRUE(p->SettingPanel->activeSelf());
        EXPECT_TRUE(p->backButton->object().activeSelf());
        // Back closes the settings panel in mode 1 too, although the popup opened on it. Accept
        // all is then clicked with the panel closed and must still end the flow.
        p->backButton->InvokeOnClick();
        EXPECT_FALSE(p->SettingPanel->activeSelf());
        EXPECT_FALSE(p->backButton->object().activeSelf());
        p->acceptAllButton->InvokeOnClick();
        EXPECT_FALSE(p->isShowing());
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(Consent, OlderPopupsEnablePlayWithAllThreeTogglesAndStepAsideByMode) {
    StartEngine();
    MDGDPR* old = eng::Object::Create("MDGDPR")->AddComponent<MDGDPR>();
    struct Step { bool on; bool playEnabled; };
    // The running count of switched-on toggles goes 1, 2, 3, 2, 3, and play is enabled only at 3.
    // The fourth step shows that switching one off disables play again.
    const Step steps[] = {{true, false}, {true, false}, {true, true}, {false, false}, {true, true}};
    for (const Step& s : steps) {
        old->OnToggle(s.on);
        EXPECT_EQ(old->PlayButton->isInteractable(), s.playEnabled) << old->toggleOnCount;
    }
    TogglesCheck* check = eng::Object::Create("Toggles")->AddComponent<TogglesCheck>();
    // This is the same button that the steps above left enabled, so finding it disabled after a
    // frame shows that TogglesCheck turned it off itself.
    check->button = old->PlayButton;
    check->overlay = eng::Object::Create("Overlay");
    Frames(1);
    EXPECT_FALSE(check->button->isInteractable());
    EXPECT_TRUE(check->overlay->activeSelf());
    for (int i = 0; i < 3; ++i) check->OnToggle(true);
    EXPECT_TRUE(check->button->isInteractable());
    EXPECT_FALSE(check->overlay->activeSelf());

    // With mode 1 the custom popup does nothing and the older one starts; mode 0 the other way.
    MDCustomGDPR* custom = eng::Object::Create("MDCustomGDPR")->AddComponent<MDCustomGDPR>();
    // Assigned by hand because no launch and no lookup run in this test; InitializeGDPR then works
    // from this location.
    MDTrackingAutorization::location = {"FR", "", false};
    MDGDPRMode::provider = [] { return 1; };
    MDTrackingAutorization::InitializeGDPR();
    EXPECT_FALSE(custom->GPDR->activeSelf());
    EXPECT_TRUE(old->GPDR->activeSelf());
    old->PlayButton->InvokeOnClick();
    EXPECT_FALSE(old->GPDR->activeSelf());
    EXPECT_EQ(eng::Prefs::GetInt("hasGdprConsent"), 1);
    // The answer given under mode 1 has to be undone before the second pass, or the player would
    // count as already asked. The flag in memory is cleared separately from the call to
    // ResetConsent.
    MDTrackingAutorization::ResetConsent();
    MDTrackingAutorization::isGDPRAlreadyAnswered = false;
    MDGDPRMode::provider = [] { return 0; };
    MDTrackingAutorization::InitializeGDPR();
    EXPECT_TRUE(custom->GPDR->activeSelf());
    EXPECT_TRUE(custom->firstFrame->activeSelf());
    // Settings swaps the two frames rather than stacking them: the second becomes active and the
    // first inactive.
    custom->SettingsButton->InvokeOnClick();
    EXPECT_TRUE(custom->secondFrame->activeSelf());
    EXPECT_FALSE(custom->firstFrame->activeSelf());
    custom->AgreeButton->InvokeOnClick();
    EXPECT_FALSE(custom->GPDR->activeSelf());
}

TEST_F(Consent, TheGamesOwnPopupReportsTheAnswerAndOpensThePrivacyLink) {
    StartEngine();
    eng::Object* canvas = eng::Object::Create("Canvas");
    GDPRPopup* popup = GDPRPopup::Build(canvas);
    std::vector<bool> answers;
    GDPRPopup::onGDPRAnswered.Add([&](bool a) { answers.push_back(a); });
    for (bool accept : {true, false}) {
        // Answering deactivates the popup, so it has to be activated again before the second
        // button is tried.
        popup->object().SetActive(true);
        (accept ? popup->acceptButton : popup->declineButton)->InvokeOnClick();
        EXPECT_FALSE(popup->object().activeSelf());
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    std::string opened;
    // Replaces the opener, so the address lands in a local string and no browser is started.
    MDUrlOpener::open = [&](const std::string& u) { opened = u; };
    popup->privacyButton->InvokeOnClick();
    EXPECT_EQ(opened, MDPublisherSettings::settings().privacyPolicyUrl);
    eng::Object::Create("Links")->AddComponent<HyperlinksTMP>()->OnLinkClicked("ridgerun.invalid/terms");
    EXPECT_EQ(opened, "https://ridgerun.invalid/terms");
    // onGDPRAnswered is static and its listener holds a reference to the local answers vector, so
    // the listener must be removed before this function returns.
    GDPRPopup::onGDPRAnswered.Clear();
}
