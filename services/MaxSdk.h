#pragma once
// Local stand-in for the mediation SDK: the calls the providers make, recorded one line each, with
// rewarded, interstitial and banner units that "load" at once. A shown rewarded ad is a full-screen
// placeholder of our own (a few seconds of unscaled time, closable). Fill is injectable so tests can
// exercise the retry path deterministically; by default every load fills.
//
// Nothing secret is recorded: the SDK key is kept but the record only says whether one was set.
#include <functional>
#include <string>
#include <vector>

#include <engine/Event.h>

namespace MaxSdk {

// What the SDK reports with an impression or a load.
struct AdInfo {
    std::string adUnitIdentifier, adFormat, networkName, networkPlacement, placement, creativeIdentifier;
    double revenue = 0.0;
    std::string revenuePrecision = "exact";
};
struct ErrorInfo {
    int code = 204;
    std::string message = "No Fill";
};

// One line per call ("InitializeSdk", "LoadRewardedAd", "ShowRewardedAd:<placement>", ...).
std::vector<std::string>& Calls();
int CountCalls(const std::string& prefix);

// Fill: asked on every load with the unit's 0-based load count; null means "always fills".
inline std::function<bool(const std::string& adUnitId, int loadIndex)> fill;
// Length of the placeholder video in unscaled seconds.
inline float videoSeconds = 5.f;

void Reset();  // clears the record, the state and the event subscribers (tests)

// Privacy and start.
void SetHasUserConsent(bool consent);
void SetIsAgeRestrictedUser(bool restricted);
void SetDoNotSell(bool doNotSell);
void SetSdkKey(const std::string& key);
void SetUserId(const std::string& userId);
void InitializeSdk();
bool IsInitialized();
// 1 "applies", 2 "does not apply"; 0: unknown (the stand-in has no dialog of its own).
inline int consentDialogState = 0;
bool HasSdkKey();

// Local extra parameters attached to a unit before loading (bidding responses).
void SetRewardedAdLocalExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value);
void SetInterstitialLocalExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value);
void SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value);
std::string LocalExtraParameter(const std::string& adUnitId, const std::string& key);

void LoadRewardedAd(const std::string& adUnitId);
bool IsRewardedAdReady(const std::string& adUnitId);
void ShowRewardedAd(const std::string& adUnitId, const std::string& placement);
void LoadInterstitial(const std::string& adUnitId);
bool IsInterstitialReady(const std::string& adUnitId);
void ShowInterstitial(const std::string& adUnitId, const std::string& placement);
void CreateBanner(const std::string& adUnitId);  // bottom centre, opaque black, hidden
void ShowBanner(const std::string& adUnitId);
void HideBanner(const std::string& adUnitId);

// The placeholder on screen: whether one shows, and its close button / its natural end.
bool IsShowingAd();
void CloseShownAd();             // closed early: hidden, no reward
void FinishShownAd();            // played to the end: reward, revenue, hidden
float ShownAdElapsedSeconds();

// SDK callbacks.
inline eng::Event<> OnSdkInitializedEvent;
struct FormatEvents {
    eng::Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
    eng::Event<const std::string&, const ErrorInfo&> OnAdLoadFailedEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    eng::Event<const std::string&, const ErrorInfo&, const AdInfo&> OnAdDisplayFailedEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdHiddenEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdClickedEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdReceivedRewardEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdExpandedEvent;
    eng::Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
};
inline FormatEvents Rewarded, Interstitial, Banner, CrossPromo, MRec, RewardedInterstitial;

}  // namespace MaxSdk
