/*
 * Carries ad requests from the facade's events to the MAX SDK and brings each outcome back to the
 * caller's callback. MDMax listens to the Show events, keeps the callbacks of running requests in
 * a list and resolves them when the SDK reports a display, a reward, a close or a failure. Failed
 * interstitial and rewarded loads are tried again through timers, which run when PumpTimers() is
 * called. MDAmazonWithMax takes over the InitializeAds hook, places its bids and then calls the
 * MDMax initializers itself. Initialize() has to run before InitializeAds(), because it copies the
 * ad unit and slot ids from the cached settings.
 */
#include "services/MDMediation.h"

#include <cmath>
#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Engine.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Platform.h>
#include <engine/Time.h>

#include "services/MDAnalytics.h"
#include "services/MDSettings.h"
#include "services/MDTrackingAutorization.h"

namespace {

// Assigns only after the conversion succeeded, so a missing key or a wrong type leaves `out` at
// its default and one bad field does not cost the others.
template <class T>
void Get(const nlohmann::json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end()) {
        try {
            out = it->template get<T>();
        } catch (const std::exception&) {
            eng::LogWarning("Mediation settings: \"", key, "\" has the wrong type, default kept");
        }
    }
}

// An empty optional means "not read yet". Reset() empties it, so the next settings() call reads
// the resource again, and a reference obtained earlier must not be used after that. AmazonCache()
// follows the same rule.
std::optional<MDMaxSettings>& MaxCache() {
    static std::optional<MDMaxSettings> c;
    return c;
}
std::optional<MDAmazonSettings>& AmazonCache() {
    static std::optional<MDAmazonSettings> c;
    return c;
}

// Without the publisher modules the facade starts a provider of its own, as consent would.
MDMax* Live() { return eng::Engine::Current() ? MDMax::Instance() : nullptr; }

// Returns the running provider or starts one. Without an engine no object can be created, and if
// ShowRV already has a listener that one is left to serve the requests; both cases return null.
MDMax* Provider() {
    if (!eng::Engine::Current()) return nullptr;
    if (MDMax* m = MDMax::Instance()) return m;
    if (!MDMediation::ShowRV.Empty()) return nullptr;
    eng::Object* o = eng::Object::Create("ApplovinMax");
    MDMax* m = o->AddComponent<MDMax>();
    // Initialize() copies the ad unit ids that InitializeAds() then loads with, so the two calls
    // cannot be swapped.
    m->Initialize();
    m->InitializeAds();
    return m;
}

// The game loads rewarded videos only: the interstitial and the banner exist for the partners'
// operations but are never shown to the player.
bool g_standInUnavailable = false;

}  // namespace

// --- impression record --------------------------------------------------------------------------

MDadInfo::MDadInfo(const MaxSdk::AdInfo& i)
    : AdUnitIdentifier(i.adUnitIdentifier),
      AdFormat(i.adFormat),
      NetworkName(i.networkName),
      NetworkPlacement(i.networkPlacement),
      Placement(i.placement),
      CreativeIdentifier(i.creativeIdentifier),
      Revenue(i.revenue),
      RevenuePrecision(i.revenuePrecision) {}

std::string MDadInfo::ToString() const {
    return "[AdInfo adUnitIdentifier: " + AdUnitIdentifier + ", adFormat: " + AdFormat + ", networkName: " + NetworkName +
           ", networkPlacement: " + NetworkPlacement + ", creativeIdentifier: " + CreativeIdentifier +
           ", placement: " + Placement + ", revenue: " + eng::Cat(Revenue) + ", revenuePrecision: " + RevenuePrecision + "]";
}

// --- settings ------------------------------------------------------------------------------------

const MDMaxSettings& MDMaxSettings::settings() {
    auto& c = MaxCache();
    if (!c) {
        // The cache is filled with defaults before the resource is looked up, so a missing file is
        // reported once and not searched for again until Reset().
        c.emplace();
        if (auto j = MDResources::Load("Mardune/MDMaxSettings")) {
            Get(*j, "maxSdkKey", c->maxSdkKey);
            Get(*j, "iOSInterstitialAdUnitId", c->iOSInterstitialAdUnitId);
            Get(*j, "iOSRewardedAdUnitId", c->iOSRewardedAdUnitId);
            Get(*j, "iOSBannerAdUnitId", c->iOSBannerAdUnitId);
            Get(*j, "androidInterstitialAdUnitId", c->androidInterstitialAdUnitId);
            Get(*j, "androidRewardedAdUnitId", c->androidRewardedAdUnitId);
            Get(*j, "androidBannerAdUnitId", c->androidBannerAdUnitId);
        } else {
            eng::LogWarning("Mediation settings missing: no ads will load");
        }
        // Only the key is dropped; the ad unit ids read above stay in use. An empty key is no
        // error here and gives no warning.
        if (!c->maxSdkKey.empty() && !IsWellFormedKey(c->maxSdkKey)) {
            eng::LogWarning("Mediation settings: the SDK key is malformed and is ignored");  // never the key itself
            c->maxSdkKey.clear();
        }
    }
    return *c;
}
void MDMaxSettings::Reset() { MaxCache().reset(); }
// Accepts exactly 86 letters, digits, '-' or '_'; a key of 85 or 87 characters fails on its length
// alone. The cast to unsigned char is needed because std::isalnum is undefined for negative
// values.
bool MDMaxSettings::IsWellFormedKey(const std::string& key) {
    if (key.size() != 86) return false;
    for (char ch : key)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_')) return false;
    return true;
}

// Read once like the MAX settings, but a missing file is not logged: the defaults simply stay.
const MDAmazonSettings& MDAmazonSettings::settings() {
    auto& c = AmazonCache();
    if (!c) {
        c.emplace();
        if (auto j = MDResources::Load("Mardune/MDAmazonSettings")) {
            Get(*j, "iosAppID", c->iosAppID);
            Get(*j, "iosBannerSlotId", c->iosBannerSlotId);
            Get(*j, "iosInterSlotId", c->iosInterSlotId);
            Get(*j, "iosInterVideoSlotId", c->iosInterVideoSlotId);
            Get(*j, "iosRewardedVideoSlotId", c->iosRewardedVideoSlotId);
            Get(*j, "androidAppID", c->androidAppID);
            Get(*j, "androidBannerSlotId", c->androidBannerSlotId);
            Get(*j, "androidInterSlotId", c->androidInterSlotId);
            Get(*j, "androidInterVideoSlotId", c->androidInterVideoSlotId);
            Get(*j, "androidRewardedVideoSlotId", c->androidRewardedVideoSlotId);
            Get(*j, "enableTesting", c->enableTesting);
            Get(*j, "enableLogging", c->enableLogging);
            Get(*j, "useGeoLocation", c->useGeoLocation);
        }
    }
    return *c;
}
void MDAmazonSettings::Reset() { AmazonCache().reset(); }

// --- facade --------------------------------------------------------------------------------------

void MDMediation::Initialize() {
    // The event comes first because its listeners copy the ids and start the SDK; the hook then
    // loads ads with them. InitializeAds is a single slot, not an event, so only the function
    // assigned last runs.
    Initialisation.Raise();
    if (InitializeAds) InitializeAds();
}

// With nobody listening, a provider is started on demand; if that is not possible either, the
// caller gets "fail" at once instead of waiting. argString becomes part of the analytics name:
// "Shop" gives "RewardedNoAdShop:NoAdReady".
void MDMediation::ShowRewarded(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt) {
    if (ShowRV.Empty() && !Provider()) {
        eng::LogInfo("Show Rewarded Ad");
        MDAnalytics::NewDesignEvent("RewardedNoAd" + argString + ":NoAdReady");
        if (callback) callback("fail", argString, argInt);
        return;
    }
    ShowRV.Raise(std::move(callback), placement, argString, argInt);
}

void MDMediation::ShowInterstial(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt) {
    ShowInter.Raise(std::move(callback), placement, argString, argInt);
}

// Asking has a side effect: with no provider and no listener, the question itself starts a
// provider.
bool MDMediation::IsSdkInitialized() {
    if (!Live() && ShowRV.Empty()) Provider();
    return MaxSdk::IsInitialized();
}
// May start a provider, like IsSdkInitialized(). The answer is false while an ad is on screen,
// even if the loaded flag is still set.
bool MDMediation::IsRewardedVideoLoaded() {
    MDMax* m = Live();
    if (!m && ShowRV.Empty()) m = Provider();
    return m && m->isRewardedLoaded && !MaxSdk::IsShowingAd();
}

// With false, `fill` refuses each ad unit; with true, that override is taken away again. The
// reload makes the change count at once, and it is skipped while an ad is showing because closing
// a rewarded video reloads anyway.
void MDMediation::SetStandInVideoLoaded(bool loaded) {
    g_standInUnavailable = !loaded;
    MaxSdk::fill = loaded ? std::function<bool(const std::string&, int)>{}
                          : std::function<bool(const std::string&, int)>([](const std::string&, int) { return false; });
    if (MDMax* m = Live(); m && !MaxSdk::IsShowingAd()) m->LoadRewardedAd();
}
bool MDMediation::IsShowingVideo() { return MaxSdk::IsShowingAd(); }
void MDMediation::CloseVideo() { MaxSdk::CloseShownAd(); }

// Listeners of the cleared events are gone afterwards and must subscribe again to serve requests.
// With the clock removed, the retry timers go back to engine time.
void MDMediation::Reset() {
    Initialisation.Clear();
    InitializeAds = nullptr;
    ShowInter.Clear();
    ShowRV.Clear();
    ShowBan.Clear();
    HideBan.Clear();
    MaxSdk::Reset();
    AmazonSdk::Reset();
    MDMax::clock = nullptr;
    MDMaxSettings::Reset();
    MDAmazonSettings::Reset();
    g_standInUnavailable = false;
}

// --- manager -------------------------------------------------------------------------------------

eng::Color MDMediationManager::LogColor() const { return MDDebugSettings::Colour("Mediation"); }
void MDMediationManager::InitializeCallbacks() {
    Subscribe(MDMediation::Initialisation, [this] { Log("Initialization started"); });
    // Consent has to be settled first, since MDMax::Initialize() passes HasFullConsent() on to the
    // SDK.
    Subscribe(MDTrackingAutorization::onInitialized, [this] { Initialize(); });
    Subscribe(MDMediation::onInterstitialAdRevenuePaid, [this](const MDAdImpression&) { Log("Interstitial Impression validated"); });
    Subscribe(MDMediation::onRewardedAdRevenuePaid, [this](const MDAdImpression&) { Log("Rewarded Impression validated"); });
    Subscribe(MDMediation::onBannerAdRevenuePaid, [this](const MDAdImpression&) { Log("Banner Impression validated"); });
}

// --- MAX provider --------------------------------------------------------------------------------

eng::Color MDMax::LogColor() const { return MDDebugSettings::Colour("ApplovinMax"); }

// Ties the provider to the facade in both directions: show and hide requests come in, and the
// SDK's revenue events go out as facade events.
void MDMax::InitializeCallbacks() {
    Subscribe(MDMediation::Initialisation, [this] { Initialize(); });
    // The hook lives in a static of the facade and can outlive this component, so it holds a Ref
    // and does nothing once the provider is gone.
    MDMediation::InitializeAds = [self = eng::Ref<MDMax>(this)] {
        if (MDMax* m = self.get()) m->InitializeAds();
    };
    Subscribe(MDMediation::ShowBan, [this] { ShowBannerAd(); });
    Subscribe(MDMediation::HideBan, [this] { HideBannerAd(); });
    Subscribe(MDMediation::ShowInter, [this](MDMediation::ShowCallback cb, const std::string& p, const std::string& s, int i) {
        ShowInterstitial(std::move(cb), p, s, i);
    });
    Subscribe(MDMediation::ShowRV, [this](MDMediation::ShowCallback cb, const std::string& p, const std::string& s, int i) {
        ShowRewarded(std::move(cb), p, s, i);
    });
    const std::pair<MaxSdk::FormatEvents*, eng::Event<const MDAdImpression&>*> revenue[] = {
        {&MaxSdk::Interstitial, &MDMediation::onInterstitialAdRevenuePaid},
        {&MaxSdk::Banner, &MDMediation::onBannerAdRevenuePaid},
        {&MaxSdk::Rewarded, &MDMediation::onRewardedAdRevenuePaid},
        {&MaxSdk::CrossPromo, &MDMediation::onCrossPromoAdRevenuePaid},
        {&MaxSdk::MRec, &MDMediation::onMRecAdRevenuePaid},
        {&MaxSdk::RewardedInterstitial, &MDMediation::onRewardedInterstitialAdRevenuePaid}};
    for (const auto& entry : revenue) {
        // The pointer is copied because `entry` refers to a local table that no longer exists when
        // the event is raised.
        eng::Event<const MDAdImpression&>* facade = entry.second;
        Subscribe(entry.first->OnAdRevenuePaidEvent, [facade](const std::string&, const MaxSdk::AdInfo& info) {
            facade->Raise(MDadInfo(info).Impression());
        });
    }
}

// Consent flags, SDK key and user id are all handed over before InitializeSdk() is called.
void MDMax::Initialize() {
    Log("Initialize started");
    const MDMaxSettings& s = MDMaxSettings::settings();
    interstitialAdUnitId = s.androidInterstitialAdUnitId;
    rewardedAdUnitId = s.androidRewardedAdUnitId;
    bannerAdUnitId = s.androidBannerAdUnitId;
    MaxSdk::SetHasUserConsent(MDTrackingAutorization::HasFullConsent());
    MaxSdk::SetIsAgeRestrictedUser(false);
    MaxSdk::SetDoNotSell(true);
    MaxSdk::SetSdkKey(s.maxSdkKey);
    // The stand-in knows no dialog state of its own (0): the consent stage's answer then stands.
    Subscribe(MaxSdk::OnSdkInitializedEvent, [] {
        // A state of 1 sets the flag to true and any other non-zero state, such as 2, sets it to
        // false.
        if (MaxSdk::consentDialogState != 0) MDTrackingAutorization::isGDPRCompliant = MaxSdk::consentDialogState == 1;
    });
    MaxSdk::SetUserId(eng::Platform::DeviceUniqueId());
    // Comes after the subscription above: an initialized event raised from inside this call would
    // otherwise find no listener.
    MaxSdk::InitializeSdk();
    eng::LogInfo("Initializing MarduneAds");
}

// The route without bids. Each of the three methods subscribes its handlers once per instance, so
// a further call only repeats the load or the banner creation.
void MDMax::InitializeAds() {
    Log("Initialize Ads");
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeBannerAds();
}

// Stores an absolute due time. PumpTimers() must read the same time source, so both prefer `clock`
// when it is set and use unscaled engine time otherwise.
void MDMax::After(double seconds, std::function<void()> fn) {
    const double now = clock ? clock() : eng::Time::UnscaledTime();
    timers.push_back({now + seconds, std::move(fn)});
}

void MDMax::PumpTimers() {
    const double now = clock ? clock() : eng::Time::UnscaledTime();
    // Due timers are moved out before any of them runs. A callback may start a load that fails at
    // once and calls After(), and adding to `timers` during the loop would invalidate its
    // iterator. Such a new timer waits for a later pump. Timers due together run in the order they
    // were added, not by due time.
    std::vector<Timer> due;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& t : due) t.fn();
}

// Answers all waiting requests with one status and does nothing when none wait, so a failed
// background load disturbs nobody.
void MDMax::ResolveRewarded(const std::string& status) {
    std::vector<MDMediation::ShowCallback> pending = std::move(_rewardedCallback);
    // The list is emptied before the first callback runs, so one that requests another video adds
    // to the new list and not to the one being walked. A moved-from vector has no guaranteed
    // content, hence the explicit clear().
    _rewardedCallback.clear();
    for (auto& cb : pending)
        if (cb) cb(status, _rewardedCallbackArgString, _rewardedCallbackArgInt);
}
// Same hand-over as in ResolveRewarded(), for the interstitial's own list and arguments.
void MDMax::ResolveInterstitial(const std::string& status) {
    std::vector<MDMediation::ShowCallback> pending = std::move(_interstitialCallback);
    _interstitialCallback.clear();
    for (auto& cb : pending)
        if (cb) cb(status, _interstitialCallbackArgString, _interstitialCallbackArgInt);
}

void MDMax::InitializeInterstitialAds() {
    try {
        // The flag is per instance. Without it, each further call would add a second set of
        // handlers, and one failed load would then start two retries.
        if (!m_interSubscribed) {
            m_interSubscribed = true;
            auto& ev = MaxSdk::Interstitial;
            Subscribe(ev.OnAdLoadedEvent, [this](const std::string&, const MaxSdk::AdInfo&) {
                isInterLoaded = true;
                _interstitialRetryAttempt = 0;
            });
            Subscribe(ev.OnAdLoadFailedEvent, [this](const std::string&, const MaxSdk::ErrorInfo&) {
                ++_interstitialRetryAttempt;
                // The counter is raised first, so the waits are 2, 4, 8, 16 seconds and so on. A
                // successful load sets it back to 0, and the next failure waits 2 seconds again.
                const double delay = std::pow(2.0, _interstitialRetryAttempt);
                After(delay, [self = eng::Ref<MDMax>(this)] {
                    if (MDMax* m = self.get()) m->LoadInterstitial();
                });
                MDAnalytics::NewAdEvent(AdAction::FailedShow, AdType::Interstitial, "Max", _interstitalPlacementName);
                ResolveInterstitial("fail");
            });
            Subscribe(ev.OnAdDisplayedEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::Show, AdType::Interstitial, info.networkName, _interstitalPlacementName);
                // An interstitial counts as done once it is displayed; a rewarded video is only
                // answered with "success" when the reward arrives.
                ResolveInterstitial("success");
            });
            Subscribe(ev.OnAdDisplayFailedEvent, [this](const std::string&, const MaxSdk::ErrorInfo&, const MaxSdk::AdInfo& info) {
                // The reload clears the loaded flag before the callers are answered, so a callback
                // does not see the failed ad as still available.
                LoadInterstitial();
                MDAnalytics::NewAdEvent(AdAction::FailedShow, AdType::Interstitial, info.networkName, _interstitalPlacementName);
                ResolveInterstitial("fail");
            });
            // No callback is resolved here, because the displayed or display-failed event has
            // already given the answer.
            Subscribe(ev.OnAdHiddenEvent, [this](const std::string&, const MaxSdk::AdInfo&) {
                LoadInterstitial();
                MDAnalytics::NewDesignEvent("Interstitial:Dismissed");
            });
        }
        LoadInterstitial();
    } catch (const std::exception&) {
        LogError("Failed Load Interstitials : Please Check Ad Unit");
    }
}

// Same layout as the interstitial, except that the callers stay pending beyond the display until
// the reward, the close or a failure.
void MDMax::InitializeRewardedAds() {
    try {
        if (!m_rewardedSubscribed) {
            m_rewardedSubscribed = true;
            auto& ev = MaxSdk::Rewarded;
            Subscribe(ev.OnAdLoadedEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                isRewardedLoaded = true;
                _rewardedRetryAttempt = 0;
                MDAnalytics::NewAdEvent(AdAction::Loaded, AdType::RewardedVideo, info.networkName, _rewardedPlacementName);
            });
            Subscribe(ev.OnAdLoadFailedEvent, [this](const std::string&, const MaxSdk::ErrorInfo&) {
                ++_rewardedRetryAttempt;
                // Doubles like the interstitial delay: the third failure in a row waits 8 seconds.
                // The rewarded delays are also recorded in retryDelays.
                const double delay = std::pow(2.0, _rewardedRetryAttempt);
                retryDelays.push_back(delay);
                After(delay, [self = eng::Ref<MDMax>(this)] {
                    if (MDMax* m = self.get()) m->LoadRewardedAd();
                });
                MDAnalytics::NewAdEvent(AdAction::FailedShow, AdType::RewardedVideo, "Max", _rewardedPlacementName);
                ResolveRewarded("fail");
            });
            // Only counted. Resolving here would answer "success" before the video has been
            // watched.
            Subscribe(ev.OnAdDisplayedEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::Show, AdType::RewardedVideo, info.networkName, _rewardedPlacementName);
            });
            Subscribe(ev.OnAdDisplayFailedEvent, [this](const std::string&, const MaxSdk::ErrorInfo&, const MaxSdk::AdInfo& info) {
                LoadRewardedAd();
                MDAnalytics::NewAdEvent(AdAction::FailedShow, AdType::RewardedVideo, info.networkName, _rewardedPlacementName);
                ResolveRewarded("fail");
            });
            Subscribe(ev.OnAdHiddenEvent, [this](const std::string&, const MaxSdk::AdInfo&) {
                // The reload comes first so the next video is on its way; a request still pending
                // here closed before its reward.
                std::vector<MDMediation::ShowCallback> pending = std::move(_rewardedCallback);
                // Emptied before the reload: if that load fails within the call, ResolveRewarded()
                // finds nothing, and these callers still get a single "fail" from the loop below.
                _rewardedCallback.clear();
                LoadRewardedAd();
                for (auto& cb : pending)
                    if (cb) cb("fail", _rewardedCallbackArgString, _rewardedCallbackArgInt);
            });
            Subscribe(ev.OnAdClickedEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::Clicked, AdType::RewardedVideo, info.networkName, _rewardedPlacementName);
            });
            Subscribe(ev.OnAdReceivedRewardEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::RewardReceived, AdType::RewardedVideo, info.networkName, _rewardedPlacementName);
                // Empties the pending list, so the close that follows finds no one left to answer
                // with "fail".
                ResolveRewarded("success");
            });
        }
        LoadRewardedAd();
    } catch (const std::exception&) {
        LogError("Failed Load Rewarded : Please Check Ad Unit");
    }
}

void MDMax::InitializeBannerAds() {
    try {
        if (!m_bannerSubscribed) {
            m_bannerSubscribed = true;
            auto& ev = MaxSdk::Banner;
            Subscribe(ev.OnAdLoadedEvent, [this](const std::string&, const MaxSdk::AdInfo& info) {
                isBannerLoaded = true;
                MDAnalytics::NewAdEvent(AdAction::Loaded, AdType::Banner, info.networkName, "default");
                // A load that arrives while the banner is on screen is a new creative in the same
                // place and is counted as another show.
                if (_isBannerShowing) MDAnalytics::NewAdEvent(AdAction::Show, AdType::Banner, info.networkName, "default");
                // Serves a show request made before the banner was ready; ShowBannerAd() had only
                // noted it in _showBannerAsked.
                if (_showBannerAsked && !_isBannerShowing) ShowBannerAd();
            });
            // Only counted: a banner has no waiting caller to answer, and no retry timer is set
            // here.
            Subscribe(ev.OnAdLoadFailedEvent, [](const std::string&, const MaxSdk::ErrorInfo&) {
                MDAnalytics::NewAdEvent(AdAction::FailedShow, AdType::Banner, "Max", "default");
            });
            Subscribe(ev.OnAdClickedEvent, [](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::Clicked, AdType::Banner, info.networkName, "default");
            });
            Subscribe(ev.OnAdExpandedEvent, [](const std::string&, const MaxSdk::AdInfo& info) {
                MDAnalytics::NewAdEvent(AdAction::Undefined, AdType::Banner, info.networkName, "default");
            });
        }
        MaxSdk::CreateBanner(bannerAdUnitId);
    } catch (const std::exception&) {
        LogError("Failed Create Banner : Please Check Ad Unit");
    }
}

void MDMax::LoadInterstitial() {
    // Cleared before the call, not after: a loaded event raised during the load would set the
    // flag, and a later reset would wipe it out. LoadRewardedAd() keeps the same order.
    isInterLoaded = false;
    MaxSdk::LoadInterstitial(interstitialAdUnitId);
}
void MDMax::LoadRewardedAd() {
    isRewardedLoaded = false;
    MaxSdk::LoadRewardedAd(rewardedAdUnitId);
}

// A caller can hear back twice. "succeeded" means the show was started; the final answer comes
// through the pending list, "success" on the reward and "fail" on a close without one. If no ad is
// ready, the only answer is a direct "fail".
void MDMax::ShowRewarded(MDMediation::ShowCallback callback, const std::string& placement, const std::string& argString, int argInt) {
    Log("Show Rewarded Ad");
    // Stored before the show, so that events raised during the SDK call already find the request.
    // It is a copy, which keeps `callback` usable for the direct answers below.
    _rewardedCallback.push_back(callback);
    _rewardedPlacementName = placement;
    _rewardedCallbackArgString = argString;
    _rewardedCallbackArgInt = argInt;
    try {
        if (MaxSdk::IsRewardedAdReady(rewardedAdUnitId)) {
            MaxSdk::ShowRewardedAd(rewardedAdUnitId, placement);
            MDAnalytics::NewDesignEvent("Rewarded" + argString + ":succeeded");
            if (callback) callback("succeeded", argString, argInt);
        } else {
            // This caller's pending entry goes (a later resolution must not reach it a second
            // time); a video already showing keeps its own callers.
            _rewardedCallback.pop_back();
            if (callback) callback("fail", argString, argInt);
            MDAnalytics::NewDesignEvent("RewardedNoAd" + argString + ":NoAdReady");
        }
    } catch (const std::exception& e) {
        // SDK events may have resolved and emptied the list before the exception arrived, and
        // pop_back() on an empty vector is undefined.
        if (!_rewardedCallback.empty()) _rewardedCallback.pop_back();
        if (callback) callback("fail", argString, argInt);
        MDAnalytics::NewDesignEvent("RewardedError" + argString + ":UserQuitBeforeEndingAd");
        LogError(e.what());
    }
}

// Unlike ShowRewarded(), a started show gives no immediate answer: the caller hears "success" or
// "fail" once, from the displayed or display-failed handler.
void MDMax::ShowInterstitial(MDMediation::ShowCallback callback, const std::string& placement, const std::string& argString, int argInt) {
    Log("Show Interstitial Ad");
    _interstitialCallback.push_back(callback);
    _interstitalPlacementName = placement;
    _interstitialCallbackArgString = argString;
    _interstitialCallbackArgInt = argInt;
    try {
        if (MaxSdk::IsInterstitialReady(interstitialAdUnitId)) {
            MaxSdk::ShowInterstitial(interstitialAdUnitId, placement);
        } else {
            // The entry added above is the last one, so this withdraws this request alone and
            // leaves earlier ones waiting.
            _interstitialCallback.pop_back();
            if (callback) callback("fail", argString, argInt);
        }
    } catch (const std::exception&) {
        if (!_interstitialCallback.empty()) _interstitialCallback.pop_back();
        if (callback) callback("fail", argString, argInt);
        MDAnalytics::NewDesignEvent("Error:UserQuitBeforeEndingAd");
    }
}

// Before the banner has loaded, the wish is only remembered, and the loaded handler calls this
// method again. The early return keeps a repeated request from counting a second show.
void MDMax::ShowBannerAd() {
    Log("Show Banner Ad");
    if (_isBannerShowing) return;
    _showBannerAsked = true;
    if (isBannerLoaded) {
        MaxSdk::ShowBanner(bannerAdUnitId);
        _isBannerShowing = true;
        MDAnalytics::NewAdEvent(AdAction::Show, AdType::Banner, "Max", "default");
    }
}
void MDMax::HideBannerAd() {
    Log("Hide Banner Ad");
    if (!isBannerLoaded) return;
    MaxSdk::HideBanner(bannerAdUnitId);
    // With the request withdrawn, the next loaded event does not bring the banner back.
    // isBannerLoaded stays set, so a later ShowBannerAd() can show it at once.
    _showBannerAsked = false;
    _isBannerShowing = false;
}

// --- bidding provider ----------------------------------------------------------------------------

namespace AmazonSdk {
// One shared list of the bidding calls, in the order they were made, kept until Reset().
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}
void Reset() {
    Calls().clear();
    bidFails = nullptr;
}
}  // namespace AmazonSdk

eng::Color MDAmazonWithMax::LogColor() const { return MDDebugSettings::Colour("Amazon"); }

void MDAmazonWithMax::InitializeCallbacks() {
    Subscribe(MDMediation::Initialisation, [this] { Initialize(); });
    // Created after the MAX provider, so the hook is ours: the bids run before MAX loads.
    MDMediation::InitializeAds = [self = eng::Ref<MDAmazonWithMax>(this)] {
        if (MDAmazonWithMax* a = self.get()) a->InitializeAds();
    };
}

// m_started becomes true only outside the editor and with an app id. In the editor the method ends
// before the slot ids are copied.
void MDAmazonWithMax::Initialize() {
    if (runsInEditor) return;
    Log("Initialization started");
    const MDAmazonSettings& s = MDAmazonSettings::settings();
    _appId = s.androidAppID;
    _bannerSlotId = s.androidBannerSlotId;
    _interstitialSlotId = s.androidInterSlotId;
    _interstitialVideoSlotId = s.androidInterVideoSlotId;
    _rewardedVideoSlotId = s.androidRewardedVideoSlotId;
    if (_appId.empty()) return;
    AmazonSdk::Calls().push_back("Initialize");
    AmazonSdk::Calls().push_back("SetMediationNetwork:MAX");
    AmazonSdk::Calls().push_back(std::string("SetUseGeoLocation:") + (s.useGeoLocation ? "true" : "false"));
    AmazonSdk::Calls().push_back(std::string("EnableTesting:") + (s.enableTesting ? "true" : "false"));
    AmazonSdk::Calls().push_back(std::string("EnableLogging:") + (s.enableLogging ? "true" : "false"));
    m_started = true;
}

// This hook replaces the one MDMax installed, so each request method has to finish by calling the
// matching MDMax initializer; a path that left it out would load no ad of that format.
void MDAmazonWithMax::InitializeAds() {
    RequestBanner();
    RequestInterstitial();
    RequestRewarded();
}

namespace {
// A bid of the stand-in: answers at once, with a response or an error.
bool Bid(const std::string& slot, const char* size, std::string* outstanding) {
    AmazonSdk::Calls().push_back(std::string("Bid:") + size);
    *outstanding = slot;
    // The slot is marked as outstanding only while this question is being answered. Without a
    // bidFails function each bid succeeds.
    const bool fails = AmazonSdk::bidFails && AmazonSdk::bidFails(slot);
    outstanding->clear();
    return !fails;
}
}  // namespace

// Only the first request places a bid; later ones, or a missing slot id, go straight to the MAX
// load. Without a live MDMax there is nothing to load, and the first-request flag is left
// untouched.
void MDAmazonWithMax::RequestRewarded() {
    MDMax* max = Live();
    if (!max) return;
    if (_rewardedVideoSlotId.empty() || !_isFirstRewardedVideoRequest) {
        max->InitializeRewardedAds();
        return;
    }
    // Cleared before the result is known, so a failed bid is not repeated on the next request.
    _isFirstRewardedVideoRequest = false;
    if (Bid(_rewardedVideoSlotId, "320x480", &_rewardedVideoBid)) {
        // The result must be attached to the ad unit before InitializeRewardedAds() below, as that
        // call starts the load. A failed bid is passed on too, under its own key, and the load
        // goes ahead either way.
        MaxSdk::SetRewardedAdLocalExtraParameter(max->rewardedAdUnitId, "amazon_ad_response", "standin-bid");
        Log("Ad Rewarded Request - succeded");
    } else {
        MaxSdk::SetRewardedAdLocalExtraParameter(max->rewardedAdUnitId, "amazon_ad_error", "standin-no-bid");
        Log("Ad Rewarded Request - error");
    }
    max->InitializeRewardedAds();
}

// The video slot takes precedence: when it is set, the plain interstitial slot is never bid on.
// Each slot has its own first-request flag, and with neither slot set MAX loads without a bid.
void MDAmazonWithMax::RequestInterstitial() {
    MDMax* max = Live();
    if (!max) return;
    if (!_interstitialVideoSlotId.empty()) {
        if (!_isFirstInterVideoRequest) return max->InitializeInterstitialAds();
        _isFirstInterVideoRequest = false;
        const bool ok = Bid(_interstitialVideoSlotId, "320x480", &_interstitialVideoBid);
        MaxSdk::SetInterstitialLocalExtraParameter(max->interstitialAdUnitId, ok ? "amazon_ad_response" : "amazon_ad_error",
                                                   ok ? "standin-bid" : "standin-no-bid");
        return max->InitializeInterstitialAds();
    }
    if (!_interstitialSlotId.empty() && _isFirstInterRequest) {
        _isFirstInterRequest = false;
        const bool ok = Bid(_interstitialSlotId, "interstitial", &_interstitialBid);
        MaxSdk::SetInterstitialLocalExtraParameter(max->interstitialAdUnitId, ok ? "amazon_ad_response" : "amazon_ad_error",
                                                   ok ? "standin-bid" : "standin-no-bid");
        Log(ok ? "Ad Interstitial Request - succeeded" : "Ad Interstitial Request - error");
    }
    max->InitializeInterstitialAds();
}

// Has no first-request flag, unlike the two full-screen formats: with a slot id set, each call
// places a new bid and attaches its result before the banner is created.
void MDAmazonWithMax::RequestBanner() {
    MDMax* max = Live();
    if (!max) return;
    if (_bannerSlotId.empty()) return max->InitializeBannerAds();
    _bannerBid.clear();  // a new bid discards the previous fetch
    const bool ok = Bid(_bannerSlotId, "320x50", &_bannerBid);
    MaxSdk::SetBannerLocalExtraParameter(max->bannerAdUnitId, ok ? "amazon_ad_response" : "amazon_ad_error",
                                         ok ? "standin-bid" : "standin-no-bid");
    Log(ok ? "Ad Banner Request - succeeded" : "Ad Banner Request - error");
    max->InitializeBannerAds();
}
