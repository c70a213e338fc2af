/*
 * Turns a text table of reminders into scheduled local notifications. The table is parsed once at
 * start into rows grouped by category; on pause or quit the old schedule is dropped and one random
 * row of each category goes out through the MDNotification facade. The desktop component fills the
 * facade's hooks when it awakes and rewrites its file after every change. A facade call with an
 * empty hook does nothing, so that component has to be awake before reminders are sent.
 */
#include "services/MDNotification.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>

void MDNotification::Reset() {
    Initialisation.Clear();
    RemoveAllNotifs_ = nullptr;
    GetNotifUserOpenAppWith_ = nullptr;
    TimeIntervalNotifs_ = nullptr;
}

void MDNotificationManager::InitializeCallbacks() {
    // Subscribed during Awake, ahead of the OnStart that raises this event, so the line gets
    // logged.
    Subscribe(MDNotification::Initialisation, [this] { Log("Initialization started"); });
}

namespace {
std::vector<std::string> Split(const std::string& s, char sep) {
    // Starting with one empty piece gives one piece more than there are separators: "a,,b" becomes
    // "a", "" and "b", and empty text becomes one empty piece.
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

bool ToInt(const std::string& s, int* out) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\n')) --e;
    auto r = std::from_chars(b, e, *out);
    // The number must fill the whole trimmed text: " 12 " passes, "12a" and blank text fail. After
    // a failure *out may still have been written.
    return r.ec == std::errc() && r.ptr == e && b != e;
}

std::string Unquote(std::string s) {
    std::erase(s, '"');
    return s;
}
}  // namespace

void MDNotificationCSV::Start() {
    isOnAGO = true;
    MDNotification::GetNotifUserOpenAppWith();
    Parse();
}

void MDNotificationCSV::Parse() {
    listNotif.clear();
    for (std::string line : Split(table, lineSeperator)) {
        // With "\r\n" line ends, splitting at '\r' leaves the '\n' at the head of the next line.
        // After the last row only that '\n' remains, which the empty check then drops.
        if (!line.empty() && line.front() == '\n') line.erase(0, 1);
        if (line.empty()) continue;
        const auto f = Split(line, fieldSeperator);
        NotificationMD n;
        // A row such as 3,"Hi","Play",1,30,0,daily has exactly seven fields. Quotes do not shield
        // a separator, so a comma inside a title makes eight fields and the row is skipped.
        if (f.size() != 7 || !ToInt(f[0], &n.id) || !ToInt(f[3], &n.hours) || !ToInt(f[4], &n.minutes) || !ToInt(f[5], &n.seconds)) {
            eng::LogWarning("[MD Notification] Skipped a malformed notification row: ", line);
            continue;
        }
        n.title = Unquote(f[1]);
        n.body = Unquote(f[2]);
        n.category = Unquote(f[6]);
        eng::LogDebug("id = ", n.id, " Title = ", n.title, " Body = ", n.body, " hours = ", n.hours, " minutes = ", n.minutes,
                     " seconds = ", n.seconds, " category = ", n.category);
        // The map copies the category as its key before push_back moves the row away.
        listNotif[n.category].push_back(std::move(n));
    }
}

void MDNotificationCSV::SendAbtestNotification() { InitCallback(); }

void MDNotificationCSV::InitCallback() {
    // Clearing first keeps repeated calls, such as a pause followed by a quit, from piling up
    // reminders.
    MDNotification::RemoveAllNotifs();
    for (const auto& [category, rows] : listNotif) {
        if (rows.empty()) continue;
        // The upper bound is inclusive, so three rows draw 0 to 2. An empty list would wrap the
        // bound around, hence the check above.
        std::uniform_int_distribution<std::size_t> pick(0, rows.size() - 1);
        const NotificationMD& n = rows[pick(random)];
        MDNotification::CreateTimeIntervalNotifs(n.title, n.body, "channel_id", n.id, n.hours, n.minutes, n.seconds);
    }
}

void MDNotificationCSV::OnApplicationPause(bool paused) {
    if (paused) SendAbtestNotification();
}

void MDNotificationCSV::OnApplicationQuit() { SendAbtestNotification(); }

std::string MDDesktopNotifications::FilePath() { return eng::Files::PersistentDataPath() + "/notifications.json"; }

void MDDesktopNotifications::Awake() {
    MDNotification::RemoveAllNotifs_ = [this] {
        scheduled.clear();
        Write();
    };
    MDNotification::GetNotifUserOpenAppWith_ = [] { eng::LogInfo("[MD Notification] Opened without a notification"); };
    MDNotification::TimeIntervalNotifs_ = [this](const std::string& title, const std::string& text, const std::string& channel, int id,
                                                 int h, int m, int s) {
        scheduled.push_back({title, text, channel, id, h, m, s});
        eng::LogInfo("[MD Notification] Scheduled ", id, " \"", title, "\" in ", h, "h ", m, "m ", s, "s");
        Write();
    };
}

void MDDesktopNotifications::OnDestroy() {
    // The hooks capture this component, so they must not outlive it.
    MDNotification::RemoveAllNotifs_ = nullptr;
    MDNotification::GetNotifUserOpenAppWith_ = nullptr;
    MDNotification::TimeIntervalNotifs_ = nullptr;
}

void MDDesktopNotifications::Write() const {
    // The ordered variant keeps the keys in the order written below. The whole list is written
    // each time, and an empty one leaves an empty array in the file.
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& n : scheduled)
        a.push_back({{"id", n.id}, {"title", n.title}, {"text", n.text}, {"channel", n.channelId}, {"hours", n.hours},
                     {"minutes", n.minutes}, {"seconds", n.seconds}});
    eng::Files::WriteAtomic(FilePath(), a.dump(2));
}
