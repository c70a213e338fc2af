#pragma once
// Attribution: the facade MDMMP, its manager and the Adjust stand-in with its retention, session
// and rewarded-video counters kept in the preferences.
#include <string>

#include <engine/Event.h>

#include "services/MDMediation.h"
#include "services/MDModule.h"

class MDMMP {
public:
    static inline eng::Event<> Initialisation;
    static void Init() {
        if (!Initialisation.Empty()) Initialisation.Raise();
    }
};

// Subscribes `fn(format, impression)` to the six revenue events of the mediation facade.
template <class Module, class F>
void MDSubscribeRevenue(Module& m, F fn) {
    const std::pair<eng::Event<const MDAdImpression&>*, const char*> events[] = {
        {&MDMediation::onInterstitialAdRevenuePaid, "INTER"},   {&MDMediation::onBannerAdRevenuePaid, "BANNER"},
        {&MDMediation::onRewardedAdRevenuePaid, "REWARDED"},    {&MDMediation::onCrossPromoAdRevenuePaid, "XPROMO"},
        {&MDMediation::onMRecAdRevenuePaid, "MREC"},            {&MDMediation::onRewardedInterstitialAdRevenuePaid, "REWARDED_INTER"}};
    for (const auto& [ev, format] : events) {
        const std::string f = format;
        m.SubscribeTo(*ev, [fn, f](const MDAdImpression& imp) { fn(f, imp); });
    }
}

class MDMMPManager : public MDModuleMain<MDMMPManager> {
public:
    std::string ModuleName() const override { return "MMP"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("MMP"); }
    void InitializeCallbacks() override;
    void OnStart() override { Initialize(); }
    void Initialize() override { MDMMP::Init(); }
};


class MDAdjust : public MDModuleChild<MDAdjust> {
public:
    int daysSinceFirstConnection = 0;
    int daysSinceLastConnection = 0;
    int nbSessionToday = 0;
    int nbRV = 0;
    static inline bool _subscribed = false;  // the revenue events, once per run

    std::string ModuleName() const override { return "Adjust"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("Adjust"); }
    void InitializeCallbacks() override;
    void OnAwake() override;  // the preference counters
    void Initialize() override;

    // A revenue event of the mediation family; `format` is "INTER", "BANNER", "REWARDED", "XPROMO",
    // "MREC" or "REWARDED_INTER".
    void OnRevenue(const std::string& format, const MDAdImpression& impression);
    // The attribution SDK's attribution-changed callback.
    void OnAttributionChanged(const std::string& network);

private:
    void UpdateCounters();
    void TrackEvent(const std::string& token, double revenue = -1.0);
};
