#pragma once
// Consent: the tracking-permission stage, the country lookup and the GDPR stage, run once per
// launch before any advertising service starts. When the flow ends, onInitialized is raised and the
// mediation and cross-promotion families start.
#include <functional>
#include <string>

#include <engine/Event.h>

#include "services/LocalisationUtils.h"
#include "services/MDModule.h"

class MDTrackingAutorization {
public:
    static inline bool isGDPRAlreadyAnswered = false;
    static inline bool isATTCompliant = false;
    static inline bool isGDPRCompliant = false;
    static inline bool isCCPACompliant = false;
    static inline bool isCOPPACompliant = false;
    static inline std::string TcfV2String;
    static inline Location location;

    static inline eng::Event<> Initialisation;
    static inline eng::Event<> onInitialized;
    static inline eng::Event<> attInitialisation;
    static inline eng::Event<bool> onAttInitialized;
    static inline eng::Event<> gdprInitialisation;
    static inline eng::Event<bool> onGdprInitialized;

    static constexpr const char* kAnsweredKey = "isGdrpAnswered";
    static constexpr const char* kConsentKey = "hasGdprConsent";

    static bool HasFullConsent() { return isATTCompliant && isGDPRCompliant && isCCPACompliant && isCOPPACompliant; }
    static bool isIABCompliant() { return !TcfV2String.empty(); }

    // Reads the two preferences, then raises Initialisation.
    static void Init();
    static void Initialized();
    static void InitializeAtt();
    static void AttInitialized(bool answer);
    static void InitializeGDPR();
    // One answer for the three consents.
    static void GDPRInitialized(bool answer);
    // The player's answer: stored in the preferences ("isGdrpAnswered" 1, "hasGdprConsent" = gdpr).
    static void GDPRInitialized(bool gdpr, bool ccpa, bool coppa);
    // An answer that needed no question (outside the GDPR area, or answered before): sets the flags
    // and raises onGdprInitialized without storing anything.
    static void GDPRNotRequired(bool answer);
    static void ResetConsent();  // stores both keys as 0
    static void ClearConf();     // flags cleared, every event emptied
};

class MDTrackingAutorizationManager : public MDModuleMain<MDTrackingAutorizationManager> {
public:
    std::string ModuleName() const override { return "TrackingAuthorization"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("TrackingAuthorization"); }
    void InitializeCallbacks() override;
    void OnStart() override;
    void Initialize() override;
};

// Tracking permission: on this platform there is nothing to ask.
class MDDeviceATT : public MDModuleChild<MDDeviceATT> {
public:
    std::string ModuleName() const override { return "ATT"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("ATT"); }
    void InitializeCallbacks() override;
    void Initialize() override;
};
