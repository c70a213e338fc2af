#pragma once
// Facade of the ad-mediation service: the only way game code reaches rewarded videos.
// No mediation provider is linked yet, so no video is ever reported loaded.
class MDMediation {
public:
    static bool IsSdkInitialized();
    static bool IsRewardedVideoLoaded();
};
