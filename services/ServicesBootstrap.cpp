#include "services/ServicesBootstrap.h"

#include <cstdlib>
#include <string>

#include <engine/Files.h>
#include <engine/Object.h>

#include "services/MDAnalytics.h"
#include "services/MDAnalyticsModules.h"
#include "services/MDCrosspromo.h"
#include "services/MDGDPR.h"
#include "services/MDHttp.h"
#include "services/MDMMP.h"
#include "services/MDMediation.h"
#include "services/MDNotification.h"
#include "services/MDTrackingAutorization.h"
#include "services/MDVelloriaRC.h"

namespace {

// Hands finished web requests back to their callers on the main thread.
class MDHttpPump : public eng::Component {
public:
    void Update() override { MDHttp::Pump(); }
};

template <class T>
T* Module(const char* name) {
    return eng::Object::Create(name)->AddComponent<T>();
}

}  // namespace

void InstallPublisherModules(const PublisherModulesOptions& options) {
    // RIDGE_SERVICES=0 starts the game without them (start-up comparisons); the facades' built-in
    // stand-ins answer instead.
    if (const char* off = std::getenv("RIDGE_SERVICES"); off && std::string(off) == "0") return;
    MDGDPRMode::provider = options.gdprMode;
    // The providers write the event log from now on; the facade's own recorder steps aside.
    MDAnalytics::SetRecorderEnabled(false);

    Module<MDHttpPump>("MDHttpPump");
    eng::Object::DontDestroyOnLoad(eng::Object::Find("MDHttpPump"));
    eng::Object::DontDestroyOnLoad(eng::Object::Create("GameAnalytics"));  // the GameAnalytics host object

    Module<MDTrackingAutorizationManager>("MDTrackingAutorizationManager");
    Module<MDDeviceATT>("MDDeviceATT");
    Module<NewGDPR>("NewGDPR");  // the one popup provider: exactly one GDPR answer per launch
    Module<MDMediationManager>("MDMediationManager");
    Module<MDMax>("ApplovinMax");
    Module<MDAmazonWithMax>("Amazon");  // after MAX: it must hold the ads hook
    Module<MDAnalyticsManager>("MDAnalyticsManager");
    Module<MDFireBase>("MDFireBase");
    Module<MDGameAnalytics>("MDGameAnalytics");
    Module<MDAPIManager>("MDAPIManager");
    Module<MDMMPManager>("MDMMPManager");
    Module<MDAdjust>("MDAdjust");
    Module<MDRemoteConfigManager>("MDRemoteConfigManager");
    Module<MDVelloriaRC>("MDVelloriaRC");
    Module<MDCrosspromoManager>("MDCrosspromoManager");
    Module<MDVLCrosspromoManager>("MDVLCrosspromoManager");
    Module<MDNotificationManager>("MDNotificationManager");

    eng::Object* notifications = eng::Object::Create("MDNotificationCSV");
    eng::Object::DontDestroyOnLoad(notifications);
    notifications->AddComponent<MDDesktopNotifications>();
    auto* csv = notifications->AddComponent<MDNotificationCSV>();
    if (auto text = eng::Files::ReadAll(eng::Files::Asset("services/notifications.csv"))) csv->table = *text;
}

void ResetPublisherServices() {
    MDHttp::WaitIdle(5.0);
    MDTrackingAutorization::ClearConf();
    MDAnalytics::Initialisation.Clear();
    MDMMP::Initialisation.Clear();
    MDMediation::Reset();
    MDCrosspromo::Reset();
    MDNotification::Reset();
    MDRemoteConfig::Reset();
    MDFireBase::isInit = false;
    MDFireBase::_revenueSubscribed = false;
    MDAdjust::_subscribed = false;
    MDGameAnalytics::isInit = false;
    MDAPIManager::isInit = false;
    MDVelloriaRC::isInit = false;
    MDGDPRMode::provider = nullptr;
    MDUrlOpener::open = nullptr;
    MDDebugSettings::Reset();
    MDPublisherSettings::Reset();
    MDGameAnalyticsSettings::Reset();
    MDAdjustSettings::Reset();
    MDAnalytics::SetRecorderEnabled(true);
}
