#pragma once
// Remote config over the publisher API: the manager and the provider that fetches
// GET "/v1/abtests/" + application id, keeps the answer in "remoteConfig.json" (so values and the
// player's A/B cohort survive offline runs) and overwrites the registered defaults.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/MDModule.h"
#include "services/MDRemoteConfig.h"

class MDRemoteConfigManager : public MDModuleMain<MDRemoteConfigManager> {
public:
    std::string ModuleName() const override { return "Remote Config"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("RemoteConfig"); }
    void InitializeCallbacks() override;
    void OnStart() override { Initialize(); }
    void Initialize() override { MDRemoteConfig::Init(); }
};

class MDVelloriaRC : public MDModuleChild<MDVelloriaRC> {
public:
    using Node = nlohmann::ordered_json;

    static inline bool isInit = false;
    std::string _remoteConfigApi;
    Node _cache;
    std::optional<Node> _cacheAbtest, _responseAbtest;
    std::vector<Node> _cacheConfigs, _responseConfigs;
    std::string _requestInfo, _responseInfo;

    std::string ModuleName() const override { return "VL RemoteConfig"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("VelloriaRemoteConfig"); }
    void InitializeCallbacks() override;
    void OnDestroy() override;
    void Initialize() override;

    void SetDefaultValues(const MDRemoteValues& defaults);
    void FetchVariables(MDRemoteConfig::FetchCallback callback);

    static std::string CachePath();
    // The steps of a fetch, public for tests.
    void ReadCache();
    // False when the answer is not a JSON collection of nodes.
    bool ReadAnswer(const std::string& body);
    void RefreshConfigs();
    void RefreshAbTest();
    void ApplyCache();
    bool WriteCache();
    static bool IsExpired(const Node& abtest);

private:
    void OnAnswer(const std::string& body, MDRemoteConfig::FetchCallback& callback);
    void OnFailure(const std::string& why, MDRemoteConfig::FetchCallback& callback);
};
