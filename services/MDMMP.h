#pragma once
// Attribution: the facade MDMMP, its manager and the Adjust stand-in with its retention, session
// and rewarded-video counters kept in the preferences.
#include <string>

#include <engine/Event.h>

#include "services/MDModule.h"

class MDMMP {
public:
    static inline eng::Event<> Initialisation;
    static void Init() {
        if (!Initialisation.Empty()) Initialisation.Raise();
    }
};

class MDMMPManager : public MDModuleMain<MDMMPManager> {
public:
    std::string ModuleName() const override { return "MMP"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("MMP"); }
    void InitializeCallbacks() override;
    void OnStart() override { Initialize(); }
    void Initialize() override { MDMMP::Init(); }
};

// One ad impression with revenue, as the mediation SDK reports it.
struct MDAdImpression {
    std::string networkName;
    std::string adUnitIdentifier;
    std::string placement;
    double revenue = 0.0;
};

class MDAdjust : public MDModuleChild<MDAdjust> {
public:
    int daysSinceFirstConnection = 0;
    int daysSinceLastConnection = 0;
    int nbSessionToday = 0;
    int nbRV = 0;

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
