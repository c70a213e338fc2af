#pragma once
// The ad-mediation family: the facade the game talks to (rewarded videos only: the game shows no
// interstitial, banner or billboard), the MAX provider, the bidding provider that runs once before
// MAX loads each format, their settings and the impression record. The SDKs themselves are the local
// stand-in of services/MaxSdk.h.
//
// A shown rewarded video reaches the caller's callback twice: "succeeded" right after the show, then
// "success" when the reward is received or "fail" when the ad closed first. No ad ready: "fail" once.
// Only "success" is a reward.
#include <functional>
#include <string>
#include <vector>

#include <engine/Event.h>

#include "services/MDModule.h"
#include "services/MaxSdk.h"

// One ad impression with revenue, as the analytics and attribution providers read it.
struct MDAdImpression {
    std::string networkName;
    std::string adUnitIdentifier;
    std::string placement;
    double revenue = 0.0;
};

// The impression record built from the SDK's impression data.
class MDadInfo {
public:
    std::string AdUnitIdentifier, AdFormat, NetworkName, NetworkPlacement, Placement, CreativeIdentifier;
    double Revenue = 0.0;
    std::string RevenuePrecision;

    MDadInfo() = default;
    explicit MDadInfo(const MaxSdk::AdInfo& i);
    std::string ToString() const;
    MDAdImpression Impression() const { return {NetworkName, AdUnitIdentifier, Placement, Revenue}; }
};

class MDMediation {
public:
    // (status, argument text, argument integer); the arguments are the caller's, handed back.
    using ShowCallback = std::function<void(const std::string& status, const std::string& argString, int argInt)>;

    static inline eng::Event<> Initialisation;
    static inline std::function<void()> InitializeAds;  // single slot: the last provider to set it holds it
    static inline eng::Event<ShowCallback, const std::string&, const std::string&, int> ShowInter, ShowRV;
    static inline eng::Event<> ShowBan, HideBan;
    // Revenue of each ad format ("INTER", "BANNER", "REWARDED", "XPROMO", "MREC", "REWARDED_INTER").
    static inline eng::Event<const MDAdImpression&> onInterstitialAdRevenuePaid, onBannerAdRevenuePaid,
        onRewardedAdRevenuePaid, onCrossPromoAdRevenuePaid, onMRecAdRevenuePaid, onRewardedInterstitialAdRevenuePaid;

    // Consent has finished: the providers start, then every format loads.
    static void Initialize();
    static void Init() { Initialize(); }
    static void ShowRewarded(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt);
    static void ShowInterstial(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt);
    static void ShowBanner() { ShowBan.Raise(); }
    static void HideBanner() { HideBan.Raise(); }

    // Read by the application's ad-availability checks.
    static bool IsSdkInitialized();
    static bool IsRewardedVideoLoaded();

    // Stand-in controls (tests, offline demos). Without the publisher modules (RIDGE_SERVICES=0, unit
    // tests of the menus) the first use starts a provider of its own, as if consent had finished.
    static inline float& standInVideoSeconds = MaxSdk::videoSeconds;
    // false: every load fails from now on (the retry path); true: loads fill again. Reloads at once.
    static void SetStandInVideoLoaded(bool loaded);
    static bool IsShowingVideo();
    static void CloseVideo();  // the placeholder's close button: ends the video now (early: "fail")
    static void Reset();       // subscribers and SDK state (tests)
};

// Settings asset "Mardune/MDMaxSettings". The SDK key has no value in the code.
struct MDMaxSettings {
    std::string maxSdkKey;
    std::string iOSInterstitialAdUnitId, iOSRewardedAdUnitId, iOSBannerAdUnitId;
    std::string androidInterstitialAdUnitId, androidRewardedAdUnitId, androidBannerAdUnitId;
    static const MDMaxSettings& settings();
    static void Reset();
    // 86 characters of letters, digits, "-" and "_".
    static bool IsWellFormedKey(const std::string& key);
};

// Settings asset "Mardune/MDAmazonSettings".
struct MDAmazonSettings {
    std::string iosAppID, iosBannerSlotId, iosInterSlotId, iosInterVideoSlotId, iosRewardedVideoSlotId;
    std::string androidAppID, androidBannerSlotId, androidInterSlotId, androidInterVideoSlotId, androidRewardedVideoSlotId;
    bool enableTesting = false, enableLogging = false, useGeoLocation = false;
    static const MDAmazonSettings& settings();
    static void Reset();
};

class MDMediationManager : public MDModuleMain<MDMediationManager> {
public:
    std::string ModuleName() const override { return "Mediation"; }
    eng::Color LogColor() const override;
    void InitializeCallbacks() override;
    void Initialize() override { MDMediation::Initialize(); }
};

class MDMax : public MDModuleChild<MDMax> {
public:
    std::string ModuleName() const override { return "ApplovinMax"; }
    eng::Color LogColor() const override;

    std::string interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;
    std::string _interstitalPlacementName, _rewardedPlacementName;
    int _interstitialRetryAttempt = 0, _rewardedRetryAttempt = 0, _bannerRetryAttempt = 0;
    std::vector<MDMediation::ShowCallback> _rewardedCallback;
    std::string _rewardedCallbackArgString;
    int _rewardedCallbackArgInt = 0;
    std::vector<MDMediation::ShowCallback> _interstitialCallback;
    std::string _interstitialCallbackArgString;
    int _interstitialCallbackArgInt = 0;
    bool _showBannerAsked = false, _isBannerShowing = false;
    bool isInterLoaded = false, isRewardedLoaded = false, isBannerLoaded = false;

    // Retry timers run on this clock (unscaled seconds); tests put a fake one in and call PumpTimers.
    static inline std::function<double()> clock;
    struct Timer {
        double due;
        std::function<void()> fn;
    };
    std::vector<Timer> timers;
    void PumpTimers();
    // The delays handed to the retry timers, in order (what the retry tests check).
    std::vector<double> retryDelays;

    void InitializeCallbacks() override;
    void Update() override { PumpTimers(); }
    void Initialize() override;
    void InitializeAds();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeBannerAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void ShowRewarded(MDMediation::ShowCallback callback, const std::string& placement, const std::string& argString, int argInt);
    void ShowInterstitial(MDMediation::ShowCallback callback, const std::string& placement, const std::string& argString, int argInt);
    void ShowBannerAd();
    void HideBannerAd();

private:
    void After(double seconds, std::function<void()> fn);
    void ResolveRewarded(const std::string& status);
    void ResolveInterstitial(const std::string& status);
    bool m_rewardedSubscribed = false, m_interSubscribed = false, m_bannerSubscribed = false;
};

// The bidding SDK stand-in: a bid answers at once unless `bidFails` says otherwise.
namespace AmazonSdk {
std::vector<std::string>& Calls();
inline std::function<bool(const std::string& slotId)> bidFails;
void Reset();
}  // namespace AmazonSdk

class MDAmazonWithMax : public MDModuleChild<MDAmazonWithMax> {
public:
    std::string ModuleName() const override { return "Amazon"; }
    eng::Color LogColor() const override;

    bool _isFirstInterRequest = true, _isFirstInterVideoRequest = true, _isFirstRewardedVideoRequest = true;
    std::string _bannerBid, _interstitialBid, _interstitialVideoBid, _rewardedVideoBid;  // outstanding requests
    std::string _appId, _bannerSlotId, _interstitialSlotId, _interstitialVideoSlotId, _rewardedVideoSlotId;
    // The desktop build counts as a device: tests and runs exercise the bids.
    static inline bool runsInEditor = false;

    void InitializeCallbacks() override;
    void Initialize() override;
    void InitializeAds();
    void RequestRewarded();
    void RequestInterstitial();
    void RequestBanner();

private:
    bool m_started = false;
};
