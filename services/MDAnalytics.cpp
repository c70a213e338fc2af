/*
 * Passes analytics calls on to listeners through static events, and records them with a listener
 * of its own. Each New... method first calls EnsureRecorder, then raises its event; the recorder's
 * handlers turn the arguments into JSON and give it to Write, which logs it, keeps it in memory
 * and appends it to a file. The recorder's state sits in the single Recorder returned by R().
 */
#include "services/MDAnalytics.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Platform.h>

// These names are written into the recorded lines, so changing one changes the recorded data.
const char* ToString(LevelStatus s) {
    switch (s) {
    case LevelStatus::Start: return "Start";
    case LevelStatus::Complete: return "Complete";
    case LevelStatus::Fail: return "Fail";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "Undefined";
}

const char* ToString(AdAction a) {
    switch (a) {
    case AdAction::Clicked: return "Clicked";
    case AdAction::FailedShow: return "FailedShow";
    case AdAction::Loaded: return "Loaded";
    case AdAction::Request: return "Request";
    case AdAction::RewardReceived: return "RewardReceived";
    case AdAction::Show: return "Show";
    case AdAction::Undefined: return "Undefined";
    }
    return "Undefined";
}

const char* ToString(AdType t) {
    switch (t) {
    case AdType::Banner: return "Banner";
    case AdType::Interstitial: return "Interstitial";
    case AdType::OfferWall: return "OfferWall";
    case AdType::Playable: return "Playable";
    case AdType::RewardedVideo: return "RewardedVideo";
    case AdType::Video: return "Video";
    case AdType::Undefined: return "Undefined";
    }
    return "Undefined";
}

namespace {
// Limits the list in memory only; the file keeps growing.
constexpr std::size_t kKept = 256;

struct Recorder {
    bool enabled = true;
    bool subscribed = false;
    // Listener ids in the order EnsureRecorder adds them: progression, simple design, design with
    // fields, ad. SetRecorderEnabled removes them by index, so both must change together.
    std::vector<eng::ListenerId> ids;
    std::vector<MDAnalytics::Recorded> events;
};

// Created on first use, so it does not depend on the initialisation order of statics in other
// files.
Recorder& R() {
    static Recorder r;
    return r;
}

// Takes `j` by value because it adds the common keys to it. A design event "x" with value 1
// becomes a line with id "x", kind "design", the time in ts and value 1.0.
void Write(const std::string& kind, const std::string& id, nlohmann::json j, const std::string& logLine) {
    eng::LogInfo("[MD Analytics] ", logLine);
    j["kind"] = kind;
    j["ts"] = eng::Platform::UtcNowSeconds();
    const std::string line = j.dump();
    Recorder& r = R();
    r.events.push_back({kind, id, line});
    // Runs after the push, so the 257th event pushes out the oldest one.
    if (r.events.size() > kKept) r.events.erase(r.events.begin());
    const std::string path = MDAnalytics::RecordFilePath();
    // An ofstream creates a missing file but not a missing folder.
    eng::Files::MakeDirs(eng::Files::PersistentDataPath());
    std::ofstream out(path, std::ios::app);
    // The event is already in memory here, so recorded() still shows it when the file cannot be
    // written.
    if (!out) {
        static bool reported = false;  // once per run: a read-only folder must not flood the log
        if (!reported) eng::LogWarning("[MD Analytics] cannot append to ", path);
        reported = true;
        return;
    }
    out << line << '\n';
}

std::string FieldsText(const MDAnalytics::Fields& f) {
    std::string s = "{";
    // The text starts as "{", so a size above 1 means a field was already written and a comma is
    // due: {a: 1, b: 2}. No fields gives {}.
    for (const auto& [k, v] : f) s += (s.size() > 1 ? ", " : "") + k + ": " + v;
    return s + "}";
}

// Safe to call before every event: the subscribed flag stops a second set of listeners, which
// would record each event twice.
void EnsureRecorder() {
    Recorder& r = R();
    if (!r.enabled || r.subscribed) return;
    r.subscribed = true;
    r.ids.push_back(MDAnalytics::ProgressionEvent.Add([](LevelStatus s, const std::string& level, const std::string& sub, int score) {
        Write("progression", ToString(s), {{"status", ToString(s)}, {"level", level}, {"subLevel", sub}, {"score", score}},
              eng::Cat("Progression Event triggered : { ", ToString(s), " ; ", level, " ; ", sub, " ; ", score, "}"));
    }));
    r.ids.push_back(MDAnalytics::DesignEventSimple.Add([](const std::string& id, float value) {
        Write("design", id, {{"id", id}, {"value", value}}, eng::Cat("Design Event triggered : {", id, " ; ", value, "}"));
    }));
    r.ids.push_back(MDAnalytics::DesignEventDictio.Add([](const std::string& id, const MDAnalytics::Fields& f, float value) {
        Write("design", id, {{"id", id}, {"fields", f}, {"value", value}},
              eng::Cat("Design Event triggered : {", id, " ; ", FieldsText(f), " ; ", value, "}"));
    }));
    r.ids.push_back(MDAnalytics::AdEvent.Add([](AdAction a, AdType t, const std::string& sdk, const std::string& placement) {
        // The std::string comes first because two C strings cannot be joined with +. Show and
        // Banner give "Show-Banner".
        const std::string id = std::string(ToString(a)) + "-" + ToString(t);
        Write("ad", id, {{"action", ToString(a)}, {"type", ToString(t)}, {"sdk", sdk}, {"placement", placement}},
              eng::Cat("Ad Event triggered : {", id, " ; ", sdk, " ; ", placement, "}"));
    }));
}
}  // namespace

std::string MDAnalytics::RecordFilePath() { return eng::Files::PersistentDataPath() + "/analytics.jsonl"; }

// Enabling only sets the flag; the listeners are added by the next Init or New... call. Disabling
// removes them at once, and other listeners stay.
void MDAnalytics::SetRecorderEnabled(bool enabled) {
    Recorder& r = R();
    r.enabled = enabled;
    // Past this check all four ids exist, so the indexing below is valid.
    if (enabled || !r.subscribed) return;
    ProgressionEvent.Remove(r.ids[0]);
    DesignEventSimple.Remove(r.ids[1]);
    DesignEventDictio.Remove(r.ids[2]);
    AdEvent.Remove(r.ids[3]);
    r.ids.clear();
    r.subscribed = false;
}

// Returns the live list, so later events and ClearRecorded change what the caller sees; copy it to
// keep a snapshot.
const std::vector<MDAnalytics::Recorded>& MDAnalytics::recorded() { return R().events; }
// Empties the memory only; lines already in the file remain.
void MDAnalytics::ClearRecorded() { R().events.clear(); }

void MDAnalytics::Init() {
    // Subscribes before anything is raised, so the recorder also catches events sent by
    // Initialisation listeners.
    EnsureRecorder();
    if (!Initialisation.Empty()) Initialisation.Raise();
}

void MDAnalytics::NewProgressionEvent(LevelStatus status, const std::string& level, const std::string& subLevel, int score) {
    EnsureRecorder();
    if (!ProgressionEvent.Empty()) ProgressionEvent.Raise(status, level, subLevel, score);
}

void MDAnalytics::NewDesignEvent(const std::string& eventId, float eventValue) {
    EnsureRecorder();
    if (!DesignEventSimple.Empty()) DesignEventSimple.Raise(eventId, eventValue);
}

// Raises only DesignEventDictio, so a listener that wants every design event must subscribe to
// DesignEventSimple as well.
void MDAnalytics::NewDesignEvent(const std::string& eventId, const Fields& customFields, float eventValue) {
    EnsureRecorder();
    if (!DesignEventDictio.Empty()) DesignEventDictio.Raise(eventId, customFields, eventValue);
}

void MDAnalytics::NewAdEvent(AdAction adAction, AdType adType, const std::string& adSdkName, const std::string& adPlacement) {
    EnsureRecorder();
    if (!AdEvent.Empty()) AdEvent.Raise(adAction, adType, adSdkName, adPlacement);
}
