#pragma once
// The analytics family: its manager and the providers Firebase, GameAnalytics and the publisher's
// tracking API. The outside SDKs are not linked: each provider is a stand-in that accepts the calls
// its SDK would receive and writes them to the event log (MDEventLog). The tracking API provider is
// real: it signs and POSTs every event to the publisher API.
#include <string>

#include "services/MDAnalytics.h"
#include "services/MDMediation.h"
#include "services/MDModule.h"

std::string MDFieldsText(const MDAnalytics::Fields& fields);

template <class T>
class MDAnalyticsAbstract : public MDModuleChild<T> {
public:
    static inline bool isInit = false;

    virtual void ProgressionEvent(LevelStatus status, const std::string& level, const std::string& subLevel, int score) = 0;
    virtual void DesignEventSimple(const std::string& eventId, float value) = 0;
    virtual void DesignEventDictio(const std::string& eventId, const MDAnalytics::Fields& fields, float value) = 0;
    virtual void AdEvent(AdAction action, AdType type, const std::string& sdk, const std::string& placement) = 0;

    void InitializeCallbacks() override {
        this->Subscribe(MDAnalytics::Initialisation, [this] { this->Log("Initialization started"); });
        this->Subscribe(MDAnalytics::Initialisation, [this] { this->Initialize(); });
        this->Subscribe(MDAnalytics::ProgressionEvent, [this](LevelStatus s, const std::string& l, const std::string& sub, int score) {
            this->Log(eng::Cat("Progression Event triggered : { ", ToString(s), " ; ", l, " ; ", sub, " ; ", score, "}"));
            ProgressionEvent(s, l, sub, score);
        });
        this->Subscribe(MDAnalytics::DesignEventSimple, [this](const std::string& id, float v) {
            this->Log(eng::Cat("Design Event triggered : {", id, " ; ", v, "}"));
            DesignEventSimple(id, v);
        });
        this->Subscribe(MDAnalytics::DesignEventDictio, [this](const std::string& id, const MDAnalytics::Fields& f, float v) {
            this->Log(eng::Cat("Design Event triggered : {", id, " ; ", MDFieldsText(f), " ; ", v, "}"));
            DesignEventDictio(id, f, v);
        });
        this->Subscribe(MDAnalytics::AdEvent, [this](AdAction a, AdType t, const std::string& sdk, const std::string& p) {
            AdEvent(a, t, sdk, p);
        });
    }
};

class MDAnalyticsManager : public MDModuleMain<MDAnalyticsManager> {
public:
    std::string ModuleName() const override { return "Analytics"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("Analytics"); }
    void InitializeCallbacks() override;
    void OnStart() override { Initialize(); }
    void Initialize() override { MDAnalytics::Init(); }
};

class MDFireBase : public MDAnalyticsAbstract<MDFireBase> {
public:
    std::string ModuleName() const override { return "FireBase"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("Firebase"); }
    static inline bool _revenueSubscribed = false;  // once per run
    void InitializeCallbacks() override;
    void Initialize() override;
    void ProgressionEvent(LevelStatus, const std::string&, const std::string&, int) override;
    void DesignEventSimple(const std::string&, float) override;
    void DesignEventDictio(const std::string&, const MDAnalytics::Fields&, float) override;
    void AdEvent(AdAction, AdType, const std::string&, const std::string&) override;
    void OnRevenue(const std::string& format, const MDAdImpression& impression);

private:
    bool Ready() const;
};

class MDGameAnalytics : public MDAnalyticsAbstract<MDGameAnalytics> {
public:
    std::string ModuleName() const override { return "GameAnalytics"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("GameAnalytics"); }
    void Initialize() override;
    void ProgressionEvent(LevelStatus, const std::string&, const std::string&, int) override;
    void DesignEventSimple(const std::string&, float) override;
    void DesignEventDictio(const std::string&, const MDAnalytics::Fields&, float) override;
    void AdEvent(AdAction, AdType, const std::string&, const std::string&) override;

private:
    bool Ready() const;
};

// The publisher's tracking API: one signed POST "/v1/tracking" per event.
class MDAPIManager : public MDAnalyticsAbstract<MDAPIManager> {
public:
    std::string ModuleName() const override { return "APIManager"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("API"); }
    void Initialize() override;
    void ProgressionEvent(LevelStatus, const std::string&, const std::string&, int) override;
    void DesignEventSimple(const std::string&, float) override;
    void DesignEventDictio(const std::string&, const MDAnalytics::Fields&, float) override;
    void AdEvent(AdAction, AdType, const std::string&, const std::string&) override;

    // The tracking record of one metric, keys in the fixed order (idfa, bundle_id, session_id, os,
    // build, metrics[{evt, value, ts}]).
    static std::string TrackingBody(const std::string& evt, const std::string& value, std::uint32_t ts);
    static const std::string& SessionId();
    static inline std::string advertisingId = "00000000-0000-0000-0000-000000000000";  // none on desktop
    static inline std::string operatingSystem = "Linux";
    static inline std::string deviceModel = "Desktop";

private:
    void Send(const std::string& evt, const std::string& value);
};
