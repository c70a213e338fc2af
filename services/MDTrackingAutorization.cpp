/*
 * Runs the consent stages as a chain of events. The manager's OnStart calls Init, whose event
 * leads to the tracking-permission stage; its answer starts the country lookup, and the lookup's
 * answer starts the GDPR stage. GDPRInitialized or GDPRNotRequired closes that stage, and the
 * manager then raises onInitialized. The static flags of MDTrackingAutorization carry the answers
 * between stages, so they are set before each event that reports them.
 */
#include "services/MDTrackingAutorization.h"

#include <engine/Prefs.h>

namespace {
// A missing key and a stored value other than 1 both read as false.
bool PrefSet(const char* key) { return eng::Prefs::HasKey(key) && eng::Prefs::GetInt(key) == 1; }
const char* TF(bool b) { return b ? "True" : "False"; }
}  // namespace

void MDTrackingAutorization::Init() {
    isGDPRAlreadyAnswered = PrefSet(kAnsweredKey);
    isGDPRCompliant = PrefSet(kConsentKey);
    Initialisation.Raise();
}

void MDTrackingAutorization::Initialized() { onInitialized.Raise(); }
void MDTrackingAutorization::InitializeAtt() { attInitialisation.Raise(); }

void MDTrackingAutorization::AttInitialized(bool answer) {
    isATTCompliant = answer;
    onAttInitialized.Raise(answer);
}

void MDTrackingAutorization::InitializeGDPR() { gdprInitialisation.Raise(); }

void MDTrackingAutorization::GDPRInitialized(bool answer) { GDPRInitialized(answer, answer, answer); }

// Storage and flags come before the event, because the manager's handler reads all the flags
// through HasFullConsent. CCPA and COPPA answers live in memory only.
void MDTrackingAutorization::GDPRInitialized(bool gdpr, bool ccpa, bool coppa) {
    eng::Prefs::SetInt(kAnsweredKey, 1);
    eng::Prefs::SetInt(kConsentKey, gdpr ? 1 : 0);
    eng::Prefs::Save();  // a consent answer must survive a crash right after it
    isGDPRAlreadyAnswered = true;
    isGDPRCompliant = gdpr;
    isCCPACompliant = ccpa;
    isCOPPACompliant = coppa;
    onGdprInitialized.Raise(gdpr);
}

void MDTrackingAutorization::GDPRNotRequired(bool answer) {
    isGDPRCompliant = answer;
    isCCPACompliant = answer;
    isCOPPACompliant = answer;
    onGdprInitialized.Raise(answer);
}

// Only the stored answers change; the flags of the running session stay until the next Init reads
// the zeros.
void MDTrackingAutorization::ResetConsent() {
    eng::Prefs::SetInt(kAnsweredKey, 0);
    eng::Prefs::SetInt(kConsentKey, 0);
    eng::Prefs::Save();
}

// Subscribers are dropped too, so modules must subscribe again before another Init. The
// preferences are left as they are.
void MDTrackingAutorization::ClearConf() {
    isGDPRAlreadyAnswered = isATTCompliant = isGDPRCompliant = isCCPACompliant = isCOPPACompliant = false;
    TcfV2String.clear();
    location = {};
    Initialisation.Clear();
    onInitialized.Clear();
    attInitialisation.Clear();
    onAttInitialized.Clear();
    gdprInitialisation.Clear();
    onGdprInitialized.Clear();
}

void MDTrackingAutorizationManager::InitializeCallbacks() {
    Subscribe(MDTrackingAutorization::Initialisation, [this] {
        Log("Start Initialization");
        Initialize();
    });
    Subscribe(MDTrackingAutorization::onAttInitialized, [this](bool) {
        // The lookup may answer after the manager is gone, so the callback goes through this
        // reference and stops if it is null.
        eng::Ref<MDTrackingAutorizationManager> self(this);
        LocalisationUtils::GetLocalisationCode([self](const Location& loc) {
            MDTrackingAutorizationManager* m = self.get();
            if (!m) return;
            // A failed lookup is only logged: the GDPR stage still starts, with an empty country
            // code in location.
            if (loc.countryCode.empty()) m->LogError("Couldn't retrieve localisation code !");
            else m->Log(eng::Cat("Localisation found : {", loc.countryCode, " ; ", loc.regionCode, "}"));
            MDTrackingAutorization::location = loc;
            MDTrackingAutorization::InitializeGDPR();
        });
    });
    Subscribe(MDTrackingAutorization::onGdprInitialized, [this](bool) {
        using T = MDTrackingAutorization;
        // A refusal is logged as a failure but does not stop the flow, since Initialized() runs in
        // both cases. The IAB state is reported without being part of full consent.
        if (T::HasFullConsent()) {
            Log("Initialization succeded !");
        } else {
            LogError(eng::Cat("Initialization failed with current status :", "\n\tATT Consent : ", TF(T::isATTCompliant),
                              "\n\tGDPR Consent : ", TF(T::isGDPRCompliant), "\n\tCCPA Consent : ", TF(T::isCCPACompliant),
                              "\n\tCOPPA Consent : ", TF(T::isCOPPACompliant), "\n\tIAB Compliant : ", TF(T::isIABCompliant())));
        }
        T::Initialized();
    });
}

void MDTrackingAutorizationManager::OnStart() { MDTrackingAutorization::Init(); }

void MDTrackingAutorizationManager::Initialize() {
    Log("Fetching localization...");
    MDTrackingAutorization::InitializeAtt();
}

void MDDeviceATT::InitializeCallbacks() {
    Subscribe(MDTrackingAutorization::attInitialisation, [this] { Initialize(); });
}

void MDDeviceATT::Initialize() {
    Log("Start Initializing");
    Log("Current platform : Android - No need for ATT");
    // With no prompt to wait for, the stage is answered at once; AttInitialized must still be
    // called, or the country lookup would not start.
    const bool answer = true;
    if (answer) Log("Initialization Completed !");
    else LogError("Initialization Failed !");
    MDTrackingAutorization::AttInitialized(answer);
}
