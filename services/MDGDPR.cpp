/*
 * Decides whether the player must be asked for consent, shows a popup if so, and hands the answer
 * to MDTrackingAutorization. Three module classes build their view hidden in OnAwake, then wait
 * for the gdprInitialisation event, whose handler goes through md_gdpr::Start. Start ends in
 * nothing, an immediate yes, or a popup whose button leads through GDPRAnswered to
 * md_gdpr::Answer. OnAwake has to run before that event, since ShowPopup uses the built objects
 * without a null check. GDPRPopup stands apart and reports through its own event instead.
 */
#include "services/MDGDPR.h"

#include <engine/Log.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Text.h>

#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {
std::string& LastUrl() {
    static std::string s;
    return s;
}
const char* TF(bool b) { return b ? "True" : "False"; }
constexpr int kConsentCanvasOrder = 900;  // above every menu and the loading screen
}  // namespace

void MDUrlOpener::Open(const std::string& url) {
    // Recorded before the handler runs, so LastOpened gives this link with or without a handler
    // set.
    LastUrl() = url;
    if (open) open(url);
    else eng::LogInfo("Open link ", url);
}
const std::string& MDUrlOpener::LastOpened() { return LastUrl(); }

int MDGDPRMode::Get() { return provider ? provider() : 1; }

// `excluded` lets a provider stand aside without answering. `answer` gets (accepted, asked); both
// calls here pass asked = false, because the player's own answer arrives later through
// GDPRAnswered. Showing the popup therefore need not wait for a tap.
void md_gdpr::Start(bool excluded, const std::function<void(const std::string&)>& log, const std::function<void()>& showPopup,
                    const std::function<void(bool, bool)>& answer) {
    using T = MDTrackingAutorization;
    log("Start Initializing...");
    if (excluded) return;
    // An earlier refusal does not stop here: it falls through to the location test, so a player
    // inside the area is asked again and one outside goes on with a yes.
    if (T::isGDPRAlreadyAnswered && T::isGDPRCompliant) {
        log(eng::Cat("GDPR already responded - Accepted : ", TF(true)));
        answer(true, false);
    } else if (T::location.lookupFailed || LocalisationUtils::isGDPRApplied(T::location)) {
        // Without a location the player may be inside the area: ask rather than assume.
        showPopup();
    } else {
        log("No need for GDPR");
        answer(true, false);
    }
}

void md_gdpr::Answer(bool answer, bool asked, const std::function<void(const std::string&)>& log,
                     const std::function<void(const std::string&)>& logError) {
    using T = MDTrackingAutorization;
    if (answer) log("Initialization Completed !");
    else logError("Initialization Failed !");
    // Only the player's own answer is remembered across launches.
    if (asked) T::GDPRInitialized(answer);
    else T::GDPRNotRequired(answer);
    // Read after the answer was passed on, so the log shows the flags as they stand then.
    log("Result : ");
    log(eng::Cat("   - Is GDPR Compliant ? : ", TF(T::isGDPRCompliant)));
    log(eng::Cat("   - Is COPPA Compliant ? : ", TF(T::isCOPPACompliant)));
    log(eng::Cat("   - Is CCPA Compliant ? : ", TF(T::isCCPACompliant)));
}

eng::Object* md_gdpr::MakeCanvas(eng::Object* owner, const std::string& name) {
    return UiFactory::MakeCanvas(name, kConsentCanvasOrder, &owner->transform());
}

namespace {
using eng::Object;

Object* Panel(Object* parent, const char* name, glm::vec2 size) {
    const UiStyle& st = UiStyle::Get();
    Object* p = UiFactory::MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    UiFactory::AddImage(p, st.panel, st.panelRadius);
    return p;
}

void Label(Object* parent, const char* name, const std::string& text, glm::vec2 size, glm::vec2 pos, float font) {
    Object* o = UiFactory::MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
    UiFactory::AddText(o, text, font, UiStyle::Get().text, false);
}

// The dimmed full-screen root that takes every touch while the popup shows.
Object* Root(Object* canvas) {
    Object* root = UiFactory::MakeStretched("GPDR", canvas);
    UiFactory::AddImage(root, UiStyle::Get().modalDim);
    return root;
}

PushButton* Button(const char* name, Object* parent, glm::vec2 pos, const char* label, const char* colour, glm::vec2 size = {420, 120}) {
    return UiFactory::MakeButton(name, parent, {0.5f, 0.5f}, size, pos, label, eng::ColorFromHex(colour));
}
}  // namespace

// ---- NewGDPR ----

void NewGDPR::InitializeCallbacks() {
    Subscribe(MDTrackingAutorization::gdprInitialisation, [this] { Initialize(); });
}

void NewGDPR::OnAwake() {
    Object* canvas = md_gdpr::MakeCanvas(&object(), "ConsentCanvas");
    m_canvas = canvas;
    GPDR = Root(canvas);
    Object* box = Panel(GPDR, "Box", {1300, 760});
    Label(box, "Title", "Your privacy", {1200, 100}, {0, 290}, 76.f);
    OldPanel = UiFactory::MakeRect("OldPanel", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {1200, 360}, {0, 60});
    Label(OldPanel, "Body", "We and our partners use data to measure the game and to show rewarded videos. "
                            "Tap PLAY to accept and start.", {1200, 360}, {0, 0}, 44.f);
    SettingPanel = UiFactory::MakeRect("SettingPanel", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {1200, 360}, {0, 60});
    Label(SettingPanel, "Body", "Analytics: measure how the game is played.\nAdvertising: rewarded videos you ask for.\n"
                                "Attribution: which campaign brought you here.", {1200, 360}, {0, 0}, 42.f);
    PushButton* link = Button("privacyLinkButton", box, {0, -150}, "Privacy policy", "#24415C", {600, 80});
    link->onClick.Add([] {
        // The settings are read at the tap, not when the popup is built, so a link set later still
        // works; an empty one makes the tap do nothing.
        std::string url = MDPublisherSettings::settings().privacyPolicyUrl;
        if (!url.empty()) MDUrlOpener::Open(url);
    });
    playButton = Button("playButton", box, {-230, -280}, "PLAY", "#3DBE6E");
    acceptAllButton = Button("acceptAllButton", box, {230, -280}, "ACCEPT ALL", "#3C8DDE");
    settingButton = Button("settingButton", box, {-490, 300}, "SETTINGS", "#24415C", {260, 80});
    backButton = Button("backButton", box, {490, 300}, "BACK", "#24415C", {260, 80});
    playButton->onClick.Add([this] { GDPRAnswered(true); });
    acceptAllButton->onClick.Add([this] { GDPRAnswered(true); });
    // The two panels share one place in the box, both at {0, 60}, so just one may be active at a
    // time; BACK shows only while the settings text was reached by this button.
    settingButton->onClick.Add([this] {
        SettingPanel->SetActive(true);
        OldPanel->SetActive(false);
        backButton->object().SetActive(true);
    });
    backButton->onClick.Add([this] {
        SettingPanel->SetActive(false);
        OldPanel->SetActive(true);
        backButton->object().SetActive(false);
    });
    GPDR->SetActive(false);
    m_canvas->SetActive(false);  // an idle canvas still costs its pass every frame
}

void NewGDPR::Initialize() {
    // Never excluded: unlike the other two providers, this one takes part in every mode. Start's
    // automatic yes and the popup's answer both end in md_gdpr::Answer, told apart by `asked`.
    md_gdpr::Start(false, [this](const std::string& m) { Log(m); }, [this] { ShowPopup(); },
                   [this](bool a, bool asked) { md_gdpr::Answer(a, asked, [this](const std::string& m) { Log(m); },
                                                                [this](const std::string& m) { LogError(m); }); });
}

void NewGDPR::ShowPopup() {
    // Mode 1 opens straight on the settings text with no BACK, other modes on the short text. Both
    // branches set all three objects, as taps during an earlier showing may have left them in
    // another state.
    if (MDGDPRMode::Get() == 1) {
        SettingPanel->SetActive(true);
        backButton->object().SetActive(false);
        OldPanel->SetActive(false);
    } else {
        OldPanel->SetActive(true);
        SettingPanel->SetActive(false);
        backButton->object().SetActive(false);
    }
    // Both are needed: the canvas is GPDR's parent and was switched off too, so activating GPDR
    // alone would show nothing.
    m_canvas->SetActive(true);
    GPDR->SetActive(true);
}

bool NewGDPR::isShowing() const { return GPDR && GPDR->activeInHierarchy(); }

void NewGDPR::GDPRAnswered(bool answer) {
    if (!GPDR->activeSelf()) return;  // a second tap in the same frame
    // Hidden before the answer goes out, so if a listener calls back here the check above turns it
    // away and the answer counts once.
    GPDR->SetActive(false);
    m_canvas->SetActive(false);
    md_gdpr::Answer(answer, true, [this](const std::string& m) { Log(m); }, [this](const std::string& m) { LogError(m); });
}

// ---- MDCustomGDPR ----

void MDCustomGDPR::InitializeCallbacks() {
    Subscribe(MDTrackingAutorization::gdprInitialisation, [this] { Initialize(); });
}

void MDCustomGDPR::OnAwake() {
    Object* canvas = md_gdpr::MakeCanvas(&object(), "CustomConsentCanvas");
    GPDR = Root(canvas);
    Object* box = Panel(GPDR, "Box", {1300, 700});
    firstFrame = UiFactory::MakeRect("firstFrame", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {1200, 400}, {0, 80});
    Label(firstFrame, "Body", "We use data to measure the game and show rewarded videos.", {1200, 400}, {0, 0}, 46.f);
    secondFrame = UiFactory::MakeRect("secondFrame", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {1200, 400}, {0, 80});
    Label(secondFrame, "Body", "Analytics, advertising and attribution partners.", {1200, 400}, {0, 0}, 46.f);
    PlayButton = Button("PlayButton", box, {-230, -250}, "PLAY", "#3DBE6E");
    AgreeButton = Button("AgreeButton", box, {230, -250}, "AGREE", "#3C8DDE");
    SettingsButton = Button("SettingsButton", box, {0, 290}, "SETTINGS", "#24415C", {300, 90});
    PlayButton->onClick.Add([this] { GDPRAnswered(true); });
    AgreeButton->onClick.Add([this] { GDPRAnswered(true); });
    SettingsButton->onClick.Add([this] {
        firstFrame->SetActive(false);
        secondFrame->SetActive(true);
    });
    secondFrame->SetActive(false);
    firstFrame->SetActive(true);
    GPDR->SetActive(false);
}

// Stands aside in mode 1, where MDGDPR takes part; in the other modes the roles swap, so for a
// given mode these two never both show a popup.
void MDCustomGDPR::Initialize() {
    md_gdpr::Start(MDGDPRMode::Get() == 1, [this](const std::string& m) { Log(m); }, [this] { ShowPopup(); },
                   [this](bool a, bool asked) { md_gdpr::Answer(a, asked, [this](const std::string& m) { Log(m); },
                                                                [this](const std::string& m) { LogError(m); }); });
}

void MDCustomGDPR::ShowPopup() { GPDR->SetActive(true); }

void MDCustomGDPR::GDPRAnswered(bool answer) {
    if (!GPDR->activeSelf()) return;
    GPDR->SetActive(false);
    md_gdpr::Answer(answer, true, [this](const std::string& m) { Log(m); }, [this](const std::string& m) { LogError(m); });
}

// ---- MDGDPR ----

void MDGDPR::InitializeCallbacks() {
    Subscribe(MDTrackingAutorization::gdprInitialisation, [this] { Initialize(); });
}

void MDGDPR::OnAwake() {
    Object* canvas = md_gdpr::MakeCanvas(&object(), "ToggleConsentCanvas");
    GPDR = Root(canvas);
    Object* box = Panel(GPDR, "Box", {1300, 760});
    Label(box, "Title", "Switch on all three to play", {1200, 100}, {0, 290}, 60.f);
    const char* names[] = {"AnalyticsToggle", "AdsToggle", "AttributionToggle"};
    const char* labels[] = {"Analytics", "Advertising", "Attribution"};
    for (int i = 0; i < 3; ++i) {
        PushButton* t = Button(names[i], box, {0, 150.f - 130.f * i}, labels[i], "#24415C", {600, 100});
        // Each button's state lives on the heap, held by its callback: a local bool would be gone
        // once the loop moved on, and copies of the callback have to share one value.
        auto on = std::make_shared<bool>(false);
        t->onClick.Add([this, t, on] {
            *on = !*on;
            // Drops the last six characters of the object name, "Toggle": "AdsToggle" switched on
            // reads "[x] Ads". A renamed button must keep an ending of that length.
            t->SetText(std::string(*on ? "[x] " : "[ ] ") + t->object().name().substr(0, t->object().name().size() - 6));
            OnToggle(*on);
        });
    }
    PlayButton = Button("PlayButton", box, {0, -280}, "PLAY", "#3DBE6E");
    PlayButton->onClick.Add([this] { GDPRAnswered(true); });
    PlayButton->SetInteractable(false);
    GPDR->SetActive(false);
}

// With no mode provider set, MDGDPRMode::Get gives 1, so this provider takes part by default.
void MDGDPR::Initialize() {
    md_gdpr::Start(MDGDPRMode::Get() != 1, [this](const std::string& m) { Log(m); }, [this] { ShowPopup(); },
                   [this](bool a, bool asked) { md_gdpr::Answer(a, asked, [this](const std::string& m) { Log(m); },
                                                                [this](const std::string& m) { LogError(m); }); });
}

void MDGDPR::ShowPopup() { GPDR->SetActive(true); }

// Expects one call per real change, as the count moves by one each time: on, on, off, on, on gives
// 1, 2, 1, 2, 3, and only the last enables PLAY.
void MDGDPR::OnToggle(bool on) {
    toggleOnCount += on ? 1 : -1;
    if (PlayButton) PlayButton->SetInteractable(toggleOnCount == 3);
}

void MDGDPR::GDPRAnswered(bool answer) {
    if (!GPDR->activeSelf()) return;
    GPDR->SetActive(false);
    md_gdpr::Answer(answer, true, [this](const std::string& m) { Log(m); }, [this](const std::string& m) { LogError(m); });
}

// ---- TogglesCheck, HyperlinksTMP ----

void TogglesCheck::Start() {
    // Brings button and overlay in line at once: at 0 the button is disabled and the overlay
    // shown. The switches must all be off here, as the count starts from nothing.
    count = 0;
    Refresh();
}

void TogglesCheck::OnToggle(bool on) {
    count += on ? 1 : -1;
    Refresh();
}

void TogglesCheck::Refresh() {
    // For whole counts the two tests are opposites: at 2 the overlay is up and the button off, at
    // 3 both flip. Either pointer may be null.
    if (button) button->SetInteractable(count > 2);
    if (overlay) overlay->SetActive(count < 3);
}

void HyperlinksTMP::OnLinkClicked(const std::string& linkId) {
    // The link ids are host/path text; the page opens over https.
    const std::string url = "https://" + linkId;
    eng::LogInfo("Open link ", url);
    MDUrlOpener::Open(url);
}

// ---- GDPRPopup ----

GDPRPopup* GDPRPopup::Build(Object* canvas) {
    Object* root = UiFactory::MakeStretched("GDPRPopup", canvas);
    UiFactory::AddImage(root, UiStyle::Get().modalDim);
    Object* box = Panel(root, "Box", {1200, 640});
    Label(box, "Title", "Your privacy", {1100, 100}, {0, 230}, 76.f);
    Label(box, "Body", "May we use data to measure the game and show rewarded videos?", {1100, 240}, {0, 60}, 46.f);
    // The component goes on the full-screen root, not the box, so that Answer hides the dimming
    // along with the panel.
    auto* p = root->AddComponent<GDPRPopup>();
    p->acceptButton = Button("GDPRAcceptButton", box, {230, -220}, "ACCEPT", "#3DBE6E");
    p->declineButton = Button("GDPRDeclineButton", box, {-230, -220}, "DECLINE", "#8A4B4B");
    p->privacyButton = Button("GDPRPrivacyButton", box, {0, -90}, "Privacy policy", "#24415C", {500, 80});
    p->acceptButton->onClick.Add([p] { p->Answer(true); });
    p->declineButton->onClick.Add([p] { p->Answer(false); });
    p->privacyButton->onClick.Add([] {
        const std::string url = MDPublisherSettings::settings().privacyPolicyUrl;
        if (!url.empty()) MDUrlOpener::Open(url);
    });
    root->SetActive(false);
    return p;
}

void GDPRPopup::Awake() {}

void GDPRPopup::Answer(bool accepted) {
    // Hidden first, so a listener that shows the popup again is not undone. The answer goes out by
    // the event alone; md_gdpr::Answer is not called, so storing it is up to the listener.
    object().SetActive(false);
    onGDPRAnswered.Raise(accepted);
}
