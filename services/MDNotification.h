#pragma once
// Local notifications: the facade with its single-slot hooks, the manager, the CSV-driven scheduler
// and the desktop scheduler, which records what a phone would schedule in "notifications.json".
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <engine/Event.h>

#include "services/MDModule.h"

class MDNotification {
public:
    static inline eng::Event<> Initialisation;
    static inline std::function<void()> RemoveAllNotifs_;
    static inline std::function<void()> GetNotifUserOpenAppWith_;
    static inline std::function<void(const std::string& title, const std::string& text, const std::string& channelId, int id,
                                     int hours, int minutes, int seconds)>
        TimeIntervalNotifs_;

    static void Init() { Initialisation.Raise(); }
    static void RemoveAllNotifs() {
        if (RemoveAllNotifs_) RemoveAllNotifs_();
    }
    static void GetNotifUserOpenAppWith() {
        if (GetNotifUserOpenAppWith_) GetNotifUserOpenAppWith_();
    }
    static void CreateTimeIntervalNotifs(const std::string& title, const std::string& text, const std::string& channelId, int id,
                                         int hours, int minutes, int seconds) {
        if (TimeIntervalNotifs_) TimeIntervalNotifs_(title, text, channelId, id, hours, minutes, seconds);
    }
    static void Reset();
};

class MDNotificationManager : public MDModuleMain<MDNotificationManager> {
public:
    std::string ModuleName() const override { return "Notification"; }
    eng::Color LogColor() const override { return MDDebugSettings::Colour("Notifications"); }
    void InitializeCallbacks() override;
    void OnStart() override { Initialize(); }
    void Initialize() override { MDNotification::Init(); }
};

struct NotificationMD {
    int id = 0;
    std::string title, body;
    int hours = 0, minutes = 0, seconds = 0;
    std::string category;
};

class MDNotificationCSV : public eng::Component {
public:
    std::string table;  // the notification table's text
    char lineSeperator = '\r';
    char fieldSeperator = ',';
    bool isOnAGO = false;
    std::map<std::string, std::vector<NotificationMD>> listNotif;
    std::mt19937 random{std::random_device{}()};

    void Start() override;
    // Parses `table` into listNotif; malformed rows are logged and skipped.
    void Parse();
    // Clears the scheduled notifications and schedules one random row of every category.
    void SendAbtestNotification();
    void InitCallback();
    // Leaving the game is when the reminders are due to be (re)scheduled.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

// The desktop stand-in of the device scheduler: fills the facade's hooks and keeps the list of
// pending notifications in "notifications.json" in the persistent data folder.
class MDDesktopNotifications : public eng::Component {
public:
    struct Scheduled {
        std::string title, text, channelId;
        int id = 0, hours = 0, minutes = 0, seconds = 0;
    };
    std::vector<Scheduled> scheduled;
    void Awake() override;
    void OnDestroy() override;
    static std::string FilePath();

private:
    void Write() const;
};
