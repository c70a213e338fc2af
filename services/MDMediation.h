#pragma once
// Facade of the ad-mediation service: the only way game code reaches rewarded videos.
//
// No mediation provider is linked yet: a local stand-in answers instead. It always has a video
// loaded (unless told otherwise), and a shown "video" is a full-screen placeholder that plays for
// standInVideoSeconds of unscaled time with a close button. The callback hears "succeeded" when the
// placeholder opens, then "success" when it played to the end or "fail" when it was closed early;
// "fail" alone when no video was loaded.
#include <functional>
#include <string>

#include <engine/Event.h>

// One ad impression with revenue, as the mediation SDK reports it.
struct MDAdImpression {
    std::string networkName;
    std::string adUnitIdentifier;
    std::string placement;
    double revenue = 0.0;
};

class MDMediation {
public:
    // Revenue of each ad format, for the analytics and attribution providers.
    static inline eng::Event<const MDAdImpression&> onInterstitialAdRevenuePaid, onBannerAdRevenuePaid,
        onRewardedAdRevenuePaid, onCrossPromoAdRevenuePaid, onMRecAdRevenuePaid, onRewardedInterstitialAdRevenuePaid;

    // (status, argument text, argument integer); the arguments are the caller's, handed back.
    using ShowCallback = std::function<void(const std::string& status, const std::string& argString, int argInt)>;

    // Raised when consent has finished: the ad providers start on it.
    static inline eng::Event<> Initialisation;
    static void Init() { Initialisation.Raise(); }

    static bool IsSdkInitialized();
    static bool IsRewardedVideoLoaded();
    static void ShowRewarded(ShowCallback callback, const std::string& placement, const std::string& argString, int argInt);

    // Stand-in controls (tests, offline demos).
    static inline float standInVideoSeconds = 5.f;
    static void SetStandInVideoLoaded(bool loaded);
    static bool IsShowingVideo();
    // The placeholder's close button: ends the video now (early: "fail").
    static void CloseVideo();
};
