#pragma once
// The game's tuning record: shipped as data/config/game_config.json, overridden once at start by the
// remote keys. Every other part of the game reads these numbers and never writes them.
// The initialisers below are the values of a newly created record; the shipped file sets its own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Event.h>

class DataReport;
class Random;

struct ApplicationConfig {
    std::string version = "1.0";
    int targetFrameRate = 60;            // also sets the physics step: 1 / (rate x 1.5)
    bool enableRemoteSettings = false;   // also listen to the engine's remote-settings service
    bool enableAds = false;              // rewarded videos may be offered
    int GDPR = 1;                        // consent mode; remote key "GDPR"
    int splashScreenDuration = 0;
    bool enableOfflineEarning = false;
    std::string amplitudeAPIKey;
};

// Field order follows the shipped record.
struct GameSettings {
    int onBoardingLevelToSkipCount = 4;
    float randomVariationScale = 0.15f;
    int levelCountToUnlockBonus = 4;
    float distanceBetweenAds = 30.f;
    int hoursBeforeLongLevels = 96;
    glm::vec3 cameraOffset{-12.37f, 4.37f, -15.52f};
    float fadeTransitionDuration = 0.5f;
    float loseItBtnDelay = 3.f;
    float normalCollectBtnDelay = 3.f;
    std::uint32_t groundLayerMask = 0;    // bit n = physics layer n
    std::uint32_t aIGroundLayerMask = 0;
    int softGainByCollectible = 0;
    std::uint64_t softGainByMoneyRV = 0;
    int firstBuyPrice = 0;
    int classicBuyPrice = 0;
    int rankToUnlockGarage = 3;
    int carUpgradeCount = 2;
    std::vector<int> upgradePricesArray;  // price of the next upgrade, by the car's current level
    float gaugeRVLoopDuration = 1.f;
    bool bonusCardAppearOnlyAfterSimpleCollect = false;
    float bonusCardItemDropRate = 0.1f;
    float bonusCardGemBestGemDropRate = 0.5f;
    std::vector<int> bonusCardGemSmallRewardAvailableArray;
    std::vector<int> bonusCardGemBigRewardAvailableArray;
    std::string bonusCardsShuffle = "0";
    bool areBonusCardsShuffled = false;
    int opponentsCount = 1;
    glm::vec3 opponentsOffset{10.f, 0.f, 5.f};
    float iOStartZoneSize = 100.f;
    float opponentSaturation = 0.5f;
    float opponentOpacity = 0.6f;
    std::uint32_t tournamentCooldown = 28800;  // seconds (8 hours)
    int rankToUnlockTournament = 8;
    int gemDoneTournamentReward = 500;
    int gemTournamentReward = 550;
    int gemTournamentRewardIncrease = 200;
    int cohortLevelSize = 0;        // 1: long level list
    int cohortFakeMulti = 0;        // "FakeMulti"
    int cohortRandomLevels = 0;     // "RandomLevels"
    int cohortNewAI = 1;            // "NewAI"
    int cohortPlayerFlip = 0;       // "PlayerFlip"
    int cohortButtonSkin = 0;       // "ButtonSkin"
    int cohortNewWinPanel = 0;      // "NewWinPanel"
    int cohortUseIngameAds = 0;
    int cohortIngameAdsFormat = 0;  // "IngameAdsFormat"
    std::string ingameAdsRotation = "0";
    bool areIngameAdsRotated = false;
    std::string crossPromoStartLevel = "0";
    std::string crossPromoEndLevel = "0";
    std::string crossPromoCombo = "0";
    bool useCrossPromoStartLevel = false;
    bool useCrossPromoEndLevel = false;
    bool useCrossPromoCombo = false;
    bool useLeaderboard = false;
    std::string leaderboard = "0";  // "Leaderboard"
};

struct RandomGeneratorSettings {
    int pointCount = 0;
    float maxDiffBetweenPoints = 0.f;
};

// Raised by the engine's own remote-settings service when it has new values. Nothing on this
// platform provides such a service; the hook is kept so a platform that does can raise it.
eng::Event<>& EngineRemoteSettingsUpdated();

class GameConfig {
public:
    // The remote keys in registration order, with their registered defaults.
    struct RemoteKey {
        const char* key;
        int registeredDefault;
        bool text = false;  // compared as text ("1"); the others are read as whole numbers
    };
    static const std::vector<RemoteKey>& RemoteKeys();
    // A local override of a remote key: a key read as a whole number needs one (a value the game
    // would silently replace by the default is refused). Other keys take any text.
    static bool CheckRemoteOverride(std::string_view key, std::string_view value, std::string* error);

    GameConfig() = default;
    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;
    ~GameConfig();

    ApplicationConfig application;
    GameSettings game;
    RandomGeneratorSettings randomGenerator;

    bool isInitialized = false;
    eng::Event<> onInitialized;  // called once when the remote values are applied, then emptied

    // UTC second of the saved first launch; the application manager points it at the saved record.
    // Unset or 0 means this is the first launch.
    std::function<std::uint32_t()> firstApplicationLaunchTime;

    // Loads data/config/game_config.json below `dataDir`. Every problem is logged naming the file
    // and the field; returns false (with the errors in *error) when the values cannot run the game.
    bool Load(const std::string& dataDir, std::string* error = nullptr);
    // Same from JSON text (tests, tools). `fileName` names the source in messages.
    bool LoadFromText(const std::string& text, const std::string& fileName, DataReport& report);
    // Range checks on the loaded values: the limits the rest of the game relies on.
    void Validate(const std::string& fileName, DataReport& report) const;

    // Registers the remote keys with their defaults and starts the remote fetch.
    void Inititialize();
    // Applies the remote values, once per run.
    void OnRemoteSettingsUpdate();
    // The configuration object is disabled: stop listening to the engine's remote settings.
    void OnDisable();

    // Source of the cohort draw of OnRemoteSettingsUpdate; Random::Shared() unless set (tests).
    Random* random = nullptr;

private:
    eng::ListenerId m_engineRemoteListener = 0;
};
