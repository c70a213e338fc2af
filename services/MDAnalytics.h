#pragma once
// Facade of the analytics services: the only way game code sends progression, design and ad events.
// Each operation raises its event when it has a subscriber. The analytics modules (MDAnalyticsModules.h)
// are the providers of a game run; without them (tests, RIDGE_SERVICES=0) a recording provider
// subscribes on first use: it writes every event to the log and appends it as one JSON line to
// "analytics.jsonl" in the persistent data folder.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <engine/Event.h>

enum class LevelStatus { Start = 1, Complete = 2, Fail = 3 };
enum class AdAction { Clicked = 1, FailedShow = 2, Loaded = 3, Request = 4, RewardReceived = 5, Show = 6, Undefined = 7 };
enum class AdType { Banner = 1, Interstitial = 2, OfferWall = 3, Playable = 4, RewardedVideo = 5, Video = 6, Undefined = 7 };

const char* ToString(LevelStatus s);
const char* ToString(AdAction a);
const char* ToString(AdType t);

class MDAnalytics {
public:
    using Fields = std::map<std::string, std::string>;

    static inline eng::Event<> Initialisation;
    static inline eng::Event<LevelStatus, const std::string&, const std::string&, int> ProgressionEvent;
    static inline eng::Event<const std::string&, float> DesignEventSimple;
    static inline eng::Event<const std::string&, const Fields&, float> DesignEventDictio;
    static inline eng::Event<AdAction, AdType, const std::string&, const std::string&> AdEvent;

    static void Init();
    static void NewProgressionEvent(LevelStatus status, const std::string& level, const std::string& subLevel, int score);
    static void NewDesignEvent(const std::string& eventId, float eventValue = 0.f);
    static void NewDesignEvent(const std::string& eventId, const Fields& customFields, float eventValue);
    static void NewAdEvent(AdAction adAction, AdType adType, const std::string& adSdkName, const std::string& adPlacement);

    // The recording provider. Disabled, it unsubscribes and nothing is recorded.
    struct Recorded {
        std::string kind;  // "progression", "design", "ad"
        std::string id;    // status name, event id, or action-type
        std::string json;  // the line written to the file
    };
    static void SetRecorderEnabled(bool enabled);
    // The events recorded in this run, oldest first (the last 256).
    static const std::vector<Recorded>& recorded();
    static void ClearRecorded();
    static std::string RecordFilePath();
};
