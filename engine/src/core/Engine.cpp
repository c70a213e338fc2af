/*
 * Owns the running game's frame cycle and its clock. The constructor registers the single engine
 * and resets the time state. Frame then advances time, runs due Starts, fixed steps, updates, late
 * updates and rendering, and carries out destruction and scene switches only once those passes are
 * over. Components are reached through lists that are nulled during a frame and compacted at its
 * end, so index loops stay valid while callbacks add or destroy things.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "EngineImpl.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace eng {
namespace {
Engine* g_engine = nullptr;
}

TimeState& TimeData() {
    static TimeState t;
    return t;
}

Engine::Impl& CurrentImpl() {
    if (!g_engine) {
        std::fprintf(stderr, "fatal: no eng::Engine exists; create one before creating objects\n");
        std::abort();
    }
    return g_engine->impl();
}

Engine* Engine::Current() { return g_engine; }

Engine::Engine(EngineConfig cfg) : m_cfg(cfg), m_impl(std::make_unique<Impl>()) {
    if (g_engine) {
        std::fprintf(stderr, "fatal: a second eng::Engine was created\n");
        std::abort();
    }
    g_engine = this;
    m_impl->self = this;
    // The clock is a static that outlives any engine, so a new engine must reset it. Time scale or
    // fixed step set before construction are lost here.
    TimeData() = TimeState{};
}

Engine::~Engine() {
    auto& im = *m_impl;
    // Everything goes, persistent objects included; children before parents is not required since
    // DestroyNow walks the hierarchy.
    for (auto& o : im.objects)
        if (!o->transform().parent() && !o->m_destroyPending) Object::Destroy(o.get());
    // Destroy above only marks and queues, so the object list did not change under that loop; the
    // callbacks and the freeing happen here.
    im.ProcessDestroys();
    for (auto& r : im.routines)
        if (r->top) r->top.destroy();
    // A coroutine handle does not own its frame, which is why the loop above destroys each one by
    // hand before the entries go.
    im.routines.clear();
    // Systems go after the objects, because destroying components and objects calls into them. The
    // global pointer is cleared last, since those callbacks may still need the current engine.
    m_systems.clear();
    m_systemIndex.clear();
    g_engine = nullptr;
}

// Index loop over the entries present when it began: components added meanwhile wait for the next pass.
template <class F> void Engine::Impl::ForEachActive(const std::vector<Component*>& list, F&& f) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // The object's flag is tested as well as the component's, because destroying an object
        // marks only the objects of its tree, not their components.
        if (!c || !c->m_started || !c->m_enabledCalled || c->m_destroyPending || c->m_object->m_destroyPending) continue;
        f(*c);
    }
}

void Engine::Frame(double wallDt) {
    auto& im = *m_impl;
    TimeState& t = TimeData();
    ++t.frame;
    // With fixedDt set, the wall time is ignored and each frame lasts frameDt. Otherwise a
    // negative reading becomes 0 and a long stall is cut to maxDeltaTime, which limits unscaled
    // time too.
    double dt = m_cfg.fixedDt ? m_cfg.frameDt : std::clamp(wallDt, 0.0, m_cfg.maxDeltaTime);
    t.unscaledDelta = static_cast<float>(dt);
    t.unscaledTime += dt;
    const double scaled = dt * t.timeScale;
    t.delta = static_cast<float>(scaled);
    t.time += scaled;

    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->BeginFrame();
    im.StepScenes();
    im.RunStarts();

    t.accumulator += scaled;
    int steps = 0;
    const double step = t.fixedDelta;
    // With a step of 1/90 s and frames of 1/60 s, the first frame runs one step and keeps about
    // 0.0056 s, and the second reaches 0.0222 s and runs two. The 1e-9 keeps rounding from
    // postponing a step that is due.
    while (t.accumulator + 1e-9 >= step && steps < m_cfg.maxFixedStepsPerFrame) {
        // While this is set, Time::DeltaTime returns the fixed step, so shared code works in both
        // FixedUpdate and Update.
        t.inFixed = true;
        im.ForEachActive(im.fixedUpdaters, [](Component& c) { c.FixedUpdate(); });
        for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->FixedStep(t.fixedDelta);
        im.TickRoutines(true);
        t.inFixed = false;
        t.accumulator -= step;
        ++steps;
    }
    if (steps == m_cfg.maxFixedStepsPerFrame && t.accumulator > step) t.accumulator = step;  // drop the backlog
    // The tolerance in the loop test can leave a tiny negative remainder.
    if (t.accumulator < 0) t.accumulator = 0;

    // Second pass: components enabled during the fixed steps get their Start before this frame's
    // Update.
    im.RunStarts();
    im.ForEachActive(im.updaters, [](Component& c) { c.Update(); });
    im.TickRoutines(false);
    im.ForEachActive(im.lateUpdaters, [](Component& c) { c.LateUpdate(); });
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->LateFrame();
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Render();

    // End of frame: delayed and requested destructions, then a pending scene switch.
    for (auto& d : im.delayed)
        if (Object* o = d.obj.get(); o && t.time + 1e-9 >= d.at) { Object::Destroy(o); d.obj = Ref<Object>(); }
    // Removes the entries that just fired and those whose object was already destroyed some other
    // way.
    std::erase_if(im.delayed, [](auto& d) { return !d.obj; });
    im.ProcessDestroys();
    if (im.pendingLoad >= 0) {
        int idx = im.pendingLoad;
        // Cleared before activation, so that a load requested while the scene activates is not
        // wiped afterwards.
        im.pendingLoad = -1;
        im.ActivateScene(idx);
    }
    im.CompactComponents();
}

void Engine::Shutdown() {
    auto& im = *m_impl;
    // The count is fixed up front, so components added by a quit callback are not notified.
    // Destruction follows only after all the quit callbacks have run.
    const size_t n = im.components.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = im.components[i]; c && !c->m_destroyPending && c->m_awoken) c->OnApplicationQuit();
    for (auto& o : im.objects)
        if (!o->transform().parent() && !o->m_destroyPending) Object::Destroy(o.get());
    im.ProcessDestroys();
    im.CompactComponents();
}

void Engine::SetApplicationPaused(bool paused) {
    // A repeated call with the same state sends no second notification.
    if (paused == m_paused) return;
    m_paused = paused;
    auto& im = *m_impl;
    const size_t n = im.components.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = im.components[i]; c && !c->m_destroyPending && c->m_awoken) c->OnApplicationPause(paused);
}

void Engine::Impl::CompactComponents() {
    if (!componentsDirty) return;
    for (auto* list : {&components, &fixedUpdaters, &updaters, &lateUpdaters, &pendingStart}) std::erase(*list, nullptr);
    componentsDirty = false;
}

void Engine::Impl::MarkEnabled(Component& c) {
    if (!c.m_started) startsReady = true;
}

void Engine::Impl::RunStarts() {
    if (!startsReady) return;
    startsReady = false;
    std::vector<Component*> batch;
    // Start may add components, which append to pendingStart; swapping the list out keeps this
    // loop's iterators valid. Newcomers wait for the next RunStarts.
    batch.swap(pendingStart);
    for (Component*& c : batch) {
        if (!c) continue;
        if (c->m_started || c->m_destroyPending) continue;
        if (!c->m_enabledCalled) {  // inactive for now: Start waits for the first enable
            pendingStart.push_back(c);
            continue;
        }
        c->m_started = true;
        c->Start();
    }
}

// ---- Time -----------------------------------------------------------------------------------
namespace Time {
float DeltaTime() { auto& t = TimeData(); return t.inFixed ? t.fixedDelta : t.delta; }
float UnscaledDeltaTime() { auto& t = TimeData(); return t.inFixed ? t.fixedDelta : t.unscaledDelta; }
double TimeSinceStart() { return TimeData().time; }
double UnscaledTime() { return TimeData().unscaledTime; }
float FixedDeltaTime() { return TimeData().fixedDelta; }
// Zero or negative is ignored: a step of 0 would never drain the accumulator in Frame's loop.
void SetFixedDeltaTime(float s) { if (s > 0) TimeData().fixedDelta = s; }
float TimeScale() { return TimeData().timeScale; }
// Negative scales become 0, at which scaled time stands still while Update keeps running with a
// delta of 0.
void SetTimeScale(float s) { TimeData().timeScale = std::max(0.f, s); }
std::uint64_t FrameCount() { return TimeData().frame; }
int TargetFrameRate() { return TimeData().targetFrameRate; }
void SetTargetFrameRate(int fps) { TimeData().targetFrameRate = fps; }
int VSyncCount() { return TimeData().vSync; }
void SetVSyncCount(int c) { TimeData().vSync = c; }
bool InFixedStep() { return TimeData().inFixed; }
}  // namespace Time

}  // namespace eng
