/*
 * Imitates an ad mediation SDK in memory: calls are logged as text lines and change one shared
 * State, which maps ad unit ids to their load count, readiness and extras. Loads can fill only
 * after SetSdkKey and InitializeSdk, and answer through events before the load call returns. With
 * an engine running, showing a rewarded ad builds a full-screen canvas whose routine ends in
 * FinishShownAd, while its close button and its teardown lead to CloseShownAd. Both paths meet in
 * EndShown, which reports the end once.
 */
#include "services/MaxSdk.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>

#include <engine/Engine.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "ui/PushButton.h"
#include "ui/UiFactory.h"

namespace MaxSdk {
namespace {

// Kept per ad unit id, whatever the format. The count includes failed loads; ready falls back to
// false on the next load and, for rewarded units, on show.
struct Unit {
    int loads = 0;
    bool ready = false;
    std::map<std::string, std::string> extras;
};

class PlaceholderVideo;

struct State {
    std::vector<std::string> calls;
    bool initialized = false, consent = false, hasKey = false;
    std::string sdkKey;  // kept for the SDK's own use; never recorded or logged
    std::map<std::string, Unit> units;
    bool showing = false;
    std::string shownUnit, shownPlacement;
    double shownAt = 0.0;
    // Null when the ad was shown without a running engine; no countdown ends it then, so the
    // caller must use CloseShownAd or FinishShownAd.
    eng::Ref<PlaceholderVideo> view;
};
State& S() {
    static State s;
    return s;
}
void Call(std::string line) { S().calls.push_back(std::move(line)); }

AdInfo Info(const std::string& unit, const std::string& format, const std::string& placement) {
    AdInfo i;
    i.adUnitIdentifier = unit;
    i.adFormat = format;
    i.networkName = "StandIn";
    i.networkPlacement = "standin-" + format;
    i.placement = placement;
    i.creativeIdentifier = "standin-creative";
    i.revenue = 0.0;
    return i;
}

double Now() { return eng::Engine::Current() ? eng::Time::UnscaledTime() : 0.0; }

// The full-screen placeholder: counts down in unscaled time (the game is paused meanwhile).
class PlaceholderVideo : public eng::Component {
public:
    float duration = 5.f;
    eng::Image* bar = nullptr;
    eng::Text* countdown = nullptr;
    void Start() override { StartRoutine(Play()); }
    void OnDestroy() override {
        // Torn down with the scene or the engine: the player did not see it to the end.
        if (S().view.get() == this) CloseShownAd();
    }

private:
    eng::Routine Play() {
        const double start = eng::Time::UnscaledTime();
        for (;;) {
            const float elapsed = static_cast<float>(eng::Time::UnscaledTime() - start);
            // With a duration of 5 and 1.2 seconds gone the bar stands at 0.24 and the text says 4
            // s, since the remaining 3.8 is rounded up. The floor of 1e-3 keeps a zero duration
            // from dividing by zero.
            if (bar) bar->fillAmount = std::clamp(elapsed / std::max(1e-3f, duration), 0.f, 1.f);
            if (countdown) countdown->text = eng::Cat("Reward in ", static_cast<int>(std::ceil(std::max(0.f, duration - elapsed))), " s");
            if (elapsed >= duration) break;
            co_await eng::NextFrame();
        }
        // Must stay the last step: ending the ad destroys the object this routine belongs to.
        if (S().view.get() == this) FinishShownAd();
    }
};

PlaceholderVideo* BuildPlaceholder() {
    using namespace UiFactory;
    eng::Object* canvas = MakeCanvas("StandInRewardedVideo", 1000);
    // Kept inactive while it is built, so the bar, text and duration are in place before the
    // countdown starts.
    canvas->SetActive(false);
    eng::Object* bg = MakeStretched("Backdrop", canvas);
    AddImage(bg, eng::ColorFromHex("#101820"));
    eng::Object* title = MakeRect("Title", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {1400, 160}, {0, 120});
    AddText(title, eng::Cat(eng::Icons::Play, "  Rewarded video"), 96.f, eng::Colors::White, true);
    eng::Object* sub = MakeRect("Countdown", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 80}, {0, -10});
    eng::Text* countdown = AddText(sub, "", 52.f, eng::ColorFromHex("#F2B33D"), false);
    eng::Object* back = MakeRect("ProgressBack", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 30}, {0, -120});
    AddImage(back, eng::ColorFromHex("#2E4A63"), 15.f);
    eng::Object* fillObj = MakeRect("ProgressFill", back, {0, 0}, {1, 1}, {0, 0});
    eng::Image* fillImg = AddImage(fillObj, eng::ColorFromHex("#F2B33D"));
    fillImg->type = eng::ImageType::Filled;
    fillImg->fillAmount = 0.f;
    PushButton* close = MakeButton("StandInVideoCloseBtn", canvas, {1, 1}, {120, 120}, {-90, -90}, eng::Icons::Close,
                                   eng::ColorFromHex("#3A3F47"));
    close->m_playSoundOnClick = false;
    auto* video = canvas->AddComponent<PlaceholderVideo>();
    video->bar = fillImg;
    video->countdown = countdown;
    video->duration = videoSeconds;
    close->onClick.Add([] { CloseShownAd(); });
    canvas->SetActive(true);
    // Keeps the ad through a scene change, which would otherwise destroy the canvas and end the ad
    // without a reward.
    eng::Object::DontDestroyOnLoad(canvas);
    eng::EventSystem::EnsureExists();
    return video;
}

// RIDGE_STANDIN_NO_FILL_EVERY=N (N >= 2): every Nth load of a unit fails, so a demo run sees the
// retry path at a known rhythm. Unset (the default, and what unattended runs use): every load fills.
bool EnvFill(int index) {
    // Read once per process. With N = 3, loads 0 and 1 fill and 2 fails, then 3 and 4 fill and 5
    // fails. Values below 2, and text that atoi turns into 0, switch the failures off.
    static const int every = [] {
        const char* v = std::getenv("RIDGE_STANDIN_NO_FILL_EVERY");
        const int n = v ? std::atoi(v) : 0;
        return n >= 2 ? n : 0;
    }();
    return every == 0 || index % every != every - 1;
}

void Load(const std::string& unit, FormatEvents& ev, const char* format) {
    Unit& u = S().units[unit];
    const int index = u.loads++;
    u.ready = false;
    // The count has already moved on, so a load refused for a missing start or an empty id still
    // uses up an index. An injected fill is not asked in those cases; when set, it replaces the
    // environment rhythm.
    const bool fills = S().initialized && !unit.empty() && (fill ? fill(unit, index) : EnvFill(index));
    if (fills) {
        // Set before the event, so a handler that asks for readiness gets true.
        u.ready = true;
        ev.OnAdLoadedEvent.Raise(unit, Info(unit, format, ""));
    } else {
        ev.OnAdLoadFailedEvent.Raise(unit, ErrorInfo{});
    }
}

// Ends the shown ad. The showing flag drops first, so a second call does nothing and a handler may
// already show another ad. Reward and revenue go out before hidden, so a listener to hidden
// already knows whether the reward came.
void EndShown(bool watched) {
    State& s = S();
    if (!s.showing) return;
    s.showing = false;
    // Copies, because a handler that shows the next ad overwrites these fields while the events
    // are still going out.
    const std::string unit = s.shownUnit, placement = s.shownPlacement;
    eng::Ref<PlaceholderVideo> view = s.view;
    // Cleared before Destroy, so the component's OnDestroy no longer finds itself here and does
    // not try to close the ad again.
    s.view = {};
    if (PlaceholderVideo* v = view.get(); v && !v->IsDestroyed()) eng::Object::Destroy(&v->object());
    const AdInfo info = Info(unit, "REWARDED", placement);
    if (watched) {
        Call("RewardReceived:" + placement);
        Rewarded.OnAdReceivedRewardEvent.Raise(unit, info);
        Rewarded.OnAdRevenuePaidEvent.Raise(unit, info);
    }
    Call("AdHidden:" + placement);
    Rewarded.OnAdHiddenEvent.Raise(unit, info);
}

}  // namespace

std::vector<std::string>& Calls() { return S().calls; }
// Matches at the start of a line only: "SetDoNotSell" counts both its true and its false lines,
// and an empty prefix counts the whole log.
int CountCalls(const std::string& prefix) {
    return static_cast<int>(std::count_if(S().calls.begin(), S().calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

void Reset() {
    if (PlaceholderVideo* v = S().view.get(); v && !v->IsDestroyed()) eng::Object::Destroy(&v->object());
    S() = State{};
    // These two live in the header, outside State, so the assignment above does not touch them.
    fill = nullptr;
    consentDialogState = 0;
    OnSdkInitializedEvent.Clear();
    // A new format or event member must be added here too, or its subscribers outlive the reset.
    for (FormatEvents* f : {&Rewarded, &Interstitial, &Banner, &CrossPromo, &MRec, &RewardedInterstitial}) {
        f->OnAdLoadedEvent.Clear();
        f->OnAdLoadFailedEvent.Clear();
        f->OnAdDisplayedEvent.Clear();
        f->OnAdDisplayFailedEvent.Clear();
        f->OnAdHiddenEvent.Clear();
        f->OnAdClickedEvent.Clear();
        f->OnAdReceivedRewardEvent.Clear();
        f->OnAdExpandedEvent.Clear();
        f->OnAdRevenuePaidEvent.Clear();
    }
}

void SetHasUserConsent(bool consent) {
    S().consent = consent;
    Call(consent ? "SetHasUserConsent:true" : "SetHasUserConsent:false");
}
void SetIsAgeRestrictedUser(bool restricted) { Call(restricted ? "SetIsAgeRestrictedUser:true" : "SetIsAgeRestrictedUser:false"); }
void SetDoNotSell(bool doNotSell) { Call(doNotSell ? "SetDoNotSell:true" : "SetDoNotSell:false"); }
void SetSdkKey(const std::string& key) {
    S().sdkKey = key;
    S().hasKey = !key.empty();
    Call("SetSdkKey");
}
bool HasSdkKey() { return S().hasKey; }
void SetUserId(const std::string&) { Call("SetUserId"); }
// The call is logged even when it is refused. Without a key no event is raised, and later loads
// fail because initialized stays false.
void InitializeSdk() {
    Call("InitializeSdk");
    if (!S().hasKey) {
        eng::LogWarning("Mediation stand-in: no SDK key set, the SDK stays uninitialised");
        return;
    }
    S().initialized = true;
    OnSdkInitializedEvent.Raise();
}
bool IsInitialized() { return S().initialized; }

void SetRewardedAdLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) {
    S().units[unit].extras[key] = value;
    Call("SetRewardedAdLocalExtraParameter:" + key);
}
void SetInterstitialLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) {
    S().units[unit].extras[key] = value;
    Call("SetInterstitialLocalExtraParameter:" + key);
}
void SetBannerLocalExtraParameter(const std::string& unit, const std::string& key, const std::string& value) {
    S().units[unit].extras[key] = value;
    Call("SetBannerLocalExtraParameter:" + key);
}
// Looks up without creating the unit. An unknown unit, an unknown key and a stored empty value all
// give an empty string.
std::string LocalExtraParameter(const std::string& unit, const std::string& key) {
    auto u = S().units.find(unit);
    if (u == S().units.end()) return "";
    auto e = u->second.extras.find(key);
    return e == u->second.extras.end() ? "" : e->second;
}

void LoadRewardedAd(const std::string& unit) {
    Call("LoadRewardedAd");
    Load(unit, Rewarded, "REWARDED");
}
// False for every unit while an ad is showing, so a second show ends in the display-failed event
// and leaves the first ad alone.
bool IsRewardedAdReady(const std::string& unit) {
    auto u = S().units.find(unit);
    return S().initialized && !S().showing && u != S().units.end() && u->second.ready;
}
void ShowRewardedAd(const std::string& unit, const std::string& placement) {
    Call("ShowRewardedAd:" + placement);
    State& s = S();
    if (!IsRewardedAdReady(unit)) {
        Rewarded.OnAdDisplayFailedEvent.Raise(unit, ErrorInfo{-23, "Not ready"}, Info(unit, "REWARDED", placement));
        return;
    }
    // One load pays for one show. The state is complete before the displayed event, so a handler
    // can already query the ad or end it.
    s.units[unit].ready = false;
    s.showing = true;
    s.shownUnit = unit;
    s.shownPlacement = placement;
    s.shownAt = Now();
    if (eng::Engine::Current()) s.view = eng::Ref<PlaceholderVideo>(BuildPlaceholder());
    Rewarded.OnAdDisplayedEvent.Raise(unit, Info(unit, "REWARDED", placement));
}
void LoadInterstitial(const std::string& unit) {
    Call("LoadInterstitial");
    Load(unit, Interstitial, "INTER");
}
bool IsInterstitialReady(const std::string& unit) {
    auto u = S().units.find(unit);
    return S().initialized && u != S().units.end() && u->second.ready;
}
void ShowInterstitial(const std::string& unit, const std::string& placement) {
    // The game never shows one; the stand-in answers at once so a caller is never left waiting.
    Call("ShowInterstitial:" + placement);
    Interstitial.OnAdDisplayFailedEvent.Raise(unit, ErrorInfo{-1, "Not shown in this game"}, Info(unit, "INTER", placement));
}
void CreateBanner(const std::string& unit) {
    Call("CreateBanner:BottomCenter");
    Call("SetBannerBackgroundColor:#000000");
    Load(unit, Banner, "BANNER");
}
void ShowBanner(const std::string&) { Call("ShowBanner"); }
void HideBanner(const std::string&) { Call("HideBanner"); }

bool IsShowingAd() { return S().showing; }
void CloseShownAd() { EndShown(false); }
void FinishShownAd() { EndShown(true); }
float ShownAdElapsedSeconds() { return S().showing ? static_cast<float>(Now() - S().shownAt) : 0.f; }

}  // namespace MaxSdk
