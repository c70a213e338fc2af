/*
 * Plays races unattended and records how each one ended. The game manager's start hook applies the
 * starting level and attaches a driver component, which listens to the manager's start and end
 * events and polls its state every frame. In the menu the driver swaps in a tournament level if
 * asked and starts the race after a short wait; during the race it feeds the car's angle and spin
 * to the pilot's rule. Each end event adds a record, prints it and rewrites the report. Options
 * and records sit in one shared state, so the run must be configured before the manager starts.
 */
#include "race/RaceRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include <engine/Component.h>
#include <engine/Files.h>
#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Str.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarController.h"
#include "race/car/FlipModule.h"
#include "track/terrain/EnviroSpawner.h"

namespace {

// Kept outside the driver, so the records and the levelApplied mark carry over when another driver
// is created in the same run.
struct RunState {
    bool configured = false;
    bool levelApplied = false;
    RaceRunOptions options;
    std::vector<RaceRecord> records;
};

RunState& Run() {
    static RunState s;
    return s;
}

// A value outside the name table gives "Unknown"; a negative one becomes a huge index in the cast
// and fails the same test.
const char* EnviroName(EnviroType t) {
    const auto& names = EnviroTypeNames();
    const auto i = static_cast<std::size_t>(t);
    return i < names.size() ? names[i].data() : "Unknown";
}

// Brings an angle into (-180, 180], the range AutoplayHold's thresholds rely on. fmod keeps the
// sign of its input, so both corrections are needed: 270 becomes -90, -190 becomes 170, and 725
// becomes 5.
float NormaliseAngle(float a) {
    a = std::fmod(a, 360.f);
    if (a > 180.f) a -= 360.f;
    if (a <= -180.f) a += 360.f;
    return a;
}

// Starts the races, holds the touch, records every race and quits after the last one.
class RaceRunDriver : public eng::Component {
public:
    static constexpr float kStartDelay = 0.5f;     // seconds the built level shows before the tap
    static constexpr double kRaceTimeout = 120.0;  // a race that never ends counts as failed
    static constexpr float kQuitWaitLimit = 20.f;   // seconds the last result flow may take before the run quits

    eng::Ref<GameManager> gm;

    void Awake() override {
        m_startSub = eng::Subscription(GameManager::OnLevelStart, [this] { OnRaceStart(); });
        m_endSub = eng::Subscription(GameManager::OnLevelEnd, [this](bool won) { OnRaceEnd(won); });
    }
    // The simulated hold belongs to the input system, not to this component, so it would stay down
    // after the driver is gone.
    void OnDestroy() override {
        if (Run().options.autoplay) eng::Input::SetSimulatedHold(false);
    }

    void Update() override {
        GameManager* g = gm.get();
        if (!g) return;
        if (m_quitPending) {
            // The last race's result flow runs to its end (the reward collected, back in the menu),
            // so a run never quits with a reward left on the screen.
            m_quitWait += eng::Time::DeltaTime();
            // The time limit covers a result flow that never gets back to the menu. Clearing the
            // pending flag first makes Quit run once.
            if ((g->gameState == GameState::InMenu && !g->loading()) || m_quitWait > kQuitWaitLimit) {
                m_quitPending = false;
                ApplicationManager::Quit();
            }
            return;
        }
        const RaceRunOptions& o = Run().options;
        Level* level = g->currentLevel.get();
        if (g->gameState == GameState::InMenu) {
            // The wait restarts whenever the level is not ready, so the delay counts only unbroken
            // ready time. m_quitting keeps another race from starting once the last one is
            // recorded.
            if (!level || !level->carsSpawned() || g->loading() || m_quitting) {
                m_waited = 0.f;
                return;
            }
            // Comes before the autoplay test, so cups are also swapped in when a person taps to
            // start.
            if (o.tournament >= 0 && SwitchToTournament(*g, *level)) {
                m_waited = 0.f;
                return;
            }
            if (!o.autoplay) {
                m_waited = 0.f;
                return;
            }
            m_waited += eng::Time::DeltaTime();
            if (m_waited >= kStartDelay) {
                m_waited = 0.f;
                g->StartLevel();
            }
            return;
        }
        if (g->gameState != GameState::InGame || !level) return;
        if (eng::Time::TimeSinceStart() - m_startTime > kRaceTimeout) {
            const glm::vec2 at = level->vehicle ? level->vehicle->position() : glm::vec2(0.f);
            eng::LogWarning("Autoplay: the race took longer than ", kRaceTimeout, " s (car at x ", eng::Fixed(at.x, 1),
                            " y ", eng::Fixed(at.y, 1), "); counted as failed");
            // Must be set before the level is failed: DescribeEnd reads it when the end event
            // arrives, and that may happen inside the call below.
            m_timedOut = true;
            level->OnLevelFailed();
            return;
        }
        if (!o.autoplay) return;
        CarController* car = level->vehicle.get();
        if (!car || !car->rigidBody) return;
        // Decided afresh every frame. The body's rotation can add up over several flips, hence the
        // normalising.
        eng::Input::SetSimulatedHold(AutoplayHold(NormaliseAngle(car->rigidBody->rotation()),
                                                  car->rigidBody->angularVelocity(), car->isGrounded));
    }

private:
    // A run of tournament cups: the built campaign level waiting for its tap is swapped for the cup of
    // the next nation (the first race nation N, then N + 1, ...). True while a swap is under way.
    bool SwitchToTournament(GameManager& g, Level& level) {
        if (!ApplicationManager::isInitialized()) return false;
        const GameAssets* a = &ApplicationManager::assets();
        if (a->listNationInfos.empty()) return false;
        const int count = static_cast<int>(a->listNationInfos.size());
        const int first = Run().options.tournament;
        if (first >= count && !m_nationWarned) {
            eng::LogWarning("Autoplay: there are ", count, " nations; --tournament ", first, " wraps round");
            m_nationWarned = true;
        }
        // The nation follows from the number of finished races: with 8 nations and a first nation
        // of 5, the race after 4 records uses (5 + 4) % 8 = 1.
        const int nation = (first + static_cast<int>(Run().records.size())) % count;
        GameDatas& d = ApplicationManager::datas();
        // The right cup is already built, so the caller may go on to its start delay. Without this
        // test the level would be loaded again every frame.
        if (level.levelType() == Level::LevelType::Tournament && d.lastRndOpponentNationIndex() == nation) return false;
        // Stored before loading, so the index is in place while the cup is built and the test
        // above matches on later frames.
        d.SetLastRndOpponentNationIndex(nation);
        g.LoadLevel(LevelTemplate{a->listNationInfos[static_cast<std::size_t>(nation)].level, Level::LevelType::Tournament},
                    GameManager::kTournamentLevelIndex);
        return true;
    }

    void OnRaceStart() {
        m_startTime = eng::Time::TimeSinceStart();
        m_flips = 0;
        m_timedOut = false;
        // Drops the handle to the previous race's car first, so a car without a flip module does
        // not leave the old one in place.
        m_flipSub = eng::Subscription();
        if (GameManager* g = gm.get())
            if (Level* level = g->currentLevel.get())
                if (CarController* car = level->vehicle.get())
                    if (auto* flip = car->object().GetComponent<FlipModule>())
                        m_flipSub = eng::Subscription(flip->onFlipCounted, [this](int) { ++m_flips; });
        // Holds from the very start; from its next in-game frame Update decides.
        if (Run().options.autoplay) eng::Input::SetSimulatedHold(true);
    }

    void OnRaceEnd(bool won) {
        GameManager* g = gm.get();
        if (!g) return;
        m_flipSub = eng::Subscription();
        if (Run().options.autoplay) eng::Input::SetSimulatedHold(false);
        RaceRecord r;
        // Numbered before the record is added, so the first race is 1.
        r.race = static_cast<int>(Run().records.size()) + 1;
        r.level = g->currentLevelIndex();
        Level* level = g->currentLevel.get();
        r.environment = EnviroName(level ? level->GetEnviroType() : EnviroType::Green);
        r.won = won;
        r.seconds = eng::Time::TimeSinceStart() - m_startTime;
        r.coins = level ? level->currencyCount : 0;
        r.flips = m_flips;
        DescribeEnd(level, won, r);
        Run().records.push_back(r);
        std::printf("%s\n", FormatRaceLine(r).c_str());
        std::fflush(stdout);
        const RaceRunOptions& o = Run().options;
        if (!o.reportPath.empty()) {
            // The whole report is rewritten after each race, so a run stopped midway still leaves
            // its finished races on disk. A failed write is logged and the run goes on.
            if (!eng::Files::WriteAtomic(o.reportPath, RaceReportJson(Run().records)))
                eng::LogError("Race report: cannot write ", o.reportPath);
        }
        if (o.races > 0 && static_cast<int>(Run().records.size()) >= o.races) {
            m_quitting = true;
            m_quitPending = true;
            m_quitWait = 0.f;
        }
    }

    // Fills in the position, pattern, gap and cause. Without a level or a car the position fields
    // keep their defaults, but a cause is still set.
    void DescribeEnd(Level* level, bool won, RaceRecord& r) const {
        CarController* player = level ? level->vehicle.get() : nullptr;
        // Stands for "no opponent found"; the gap is recorded only when some car has raised it. A
        // player at 400 with the best opponent at 396.5 gives 3.5.
        float best = -1e30f;
        if (level)
            for (CarController* c : level->automatedCars())
                if (c) best = std::max(best, c->position().x);
        if (player && best > -1e30f) {
            r.hasGap = true;
            r.gap = static_cast<double>(player->position().x - best);
        }
        if (player) {
            r.x = static_cast<double>(player->position().x);
            r.share = static_cast<double>(Level::Progress(player->position().x, level->baseXPos(), level->finishX()));
            if (const EnviroSpawner* sp = level->track().spawner)
                if (const auto* span = sp->PatternNear(player->position().x)) {
                    r.pattern = span->name;
                    r.intoPattern = static_cast<double>(player->position().x - span->x0);
                }
        }
        // The order matters: a timeout also ends through the level's failure path, so it is tested
        // before the other losses. "stuck" is what remains when no other cause matches.
        if (won) r.cause = "finish";
        else if (m_timedOut) r.cause = "timeout";
        else if (level && level->lostToOpponent()) r.cause = "opponent";
        else if (player && player->stalled()) r.cause = "stalled";
        else r.cause = "stuck";
    }

    eng::Subscription m_startSub, m_endSub, m_flipSub;
    double m_startTime = 0.0;
    bool m_timedOut = false;
    bool m_nationWarned = false;
    float m_waited = 0.f;
    int m_flips = 0;
    // Stays set once the last race is over, while m_quitPending is cleared when Quit is called.
    bool m_quitting = false;
    bool m_quitPending = false;
    float m_quitWait = 0.f;
};

}  // namespace

// Replaces the whole state, so records and the levelApplied mark of an earlier run do not leak
// into this one.
void ConfigureRaceRun(const RaceRunOptions& options) {
    RunState& s = Run();
    s = RunState{};
    s.configured = true;
    s.options = options;
}

void ResetRaceRun() {
    // The touch is released before the state is cleared, because the autoplay option is lost with
    // it.
    if (Run().options.autoplay) eng::Input::SetSimulatedHold(false);
    Run() = RunState{};
}

bool RaceRunConfigured() { return Run().configured; }
const RaceRunOptions& CurrentRaceRun() { return Run().options; }
const std::vector<RaceRecord>& RaceRunRecords() { return Run().records; }

std::string FormatRaceLine(const RaceRecord& r) {
    char buf[160];
    // snprintf cuts a line that would not fit the buffer instead of overrunning it.
    std::snprintf(buf, sizeof buf, "race %d level %d %s %s %.1fs coins %d flips %d", r.race, r.level, r.environment.c_str(),
                  r.won ? "won" : "failed", r.seconds, r.coins, r.flips);
    return buf;
}

// Rounds for reading: 41.26 seconds becomes 41.3 and a share of 0.98765 becomes 0.988. The pattern
// and gap keys are left out when unset, so readers must treat them as optional.
std::string RaceReportJson(const std::vector<RaceRecord>& records) {
    nlohmann::json races = nlohmann::json::array();
    for (const RaceRecord& r : records) {
        races.push_back({{"race", r.race},
                         {"level", r.level},
                         {"environment", r.environment},
                         {"result", r.won ? "won" : "failed"},
                         {"seconds", std::round(r.seconds * 10.0) / 10.0},
                         {"coins", r.coins},
                         {"flips", r.flips},
                         {"cause", r.cause},
                         {"x", std::round(r.x * 10.0) / 10.0},
                         {"at", std::round(r.share * 1000.0) / 1000.0}});
        if (!r.pattern.empty()) {
            races.back()["pattern"] = r.pattern;
            races.back()["intoPattern"] = std::round(r.intoPattern * 10.0) / 10.0;
        }
        if (r.hasGap) races.back()["gap"] = std::round(r.gap * 10.0) / 10.0;
    }
    return nlohmann::json{{"races", races}}.dump(2) + "\n";
}

bool AutoplayHold(float angle, float angularVelocity, bool grounded) {
    // On the ground: a wheelie steeper than 70 degrees tips the car over backwards, so let go; lying
    // on its back, hold: that rocks it back onto its wheels before the stuck rule ends the race.
    if (grounded) return angle < 70.f || std::abs(angle) > 110.f;
    // In the air the held touch turns the car nose up (counter-clockwise). It rights a nose-down car
    // and finishes a backflip that is already past upside down; it must not push a rising nose over.
    if (angle <= -10.f) return true;
    // Near level, hold only while the nose rises slower than 90 degrees per second: at 10 degrees
    // and 120 per second it lets go.
    if (angle <= 25.f) return angularVelocity < 90.f;
    if (angle < 150.f) return false;
    // From 150 up to 180, hold only if the car is still turning nose up. Past 180 the normalised
    // angle is negative (190 arrives as -170), so the first test in the air already holds.
    return angularVelocity > 0.f;
}

void race_run::OnGameManagerStart(GameManager& gm) {
    RunState& s = Run();
    if (!s.configured) return;
    // Applied once per run, so a later manager start does not throw the campaign back to the
    // starting level. If the application is not initialised yet, the mark stays unset and the next
    // start tries again.
    if (s.options.level >= 0 && !s.levelApplied && ApplicationManager::isInitialized()) {
        ApplicationManager::datas().SetLevelProgression(s.options.level);
        s.levelApplied = true;
    }
    // A second driver on the same object would record every race twice.
    if (!gm.object().GetComponent<RaceRunDriver>()) gm.object().AddComponent<RaceRunDriver>()->gm = &gm;
}
