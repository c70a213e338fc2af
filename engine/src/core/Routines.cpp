/*
 * Runs coroutines as routines owned by components. StartRoutine wraps a coroutine in a
 * heap-allocated RoutineEntry and runs it to its first wait; SuspendOn records what it waits for,
 * and TickRoutines resumes the entries whose wait is over. g_resuming links the two sides: Resume
 * sets it around each run, so the detail hooks know which entry they act on. Stopping a routine
 * that is running only flags it, and Resume finishes it once control comes back.
 */
#include <exception>

#include "EngineImpl.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace eng {
namespace {
RoutineEntry* g_resuming = nullptr;  // the routine whose frame is running now
}

namespace detail {
void SuspendOn(const RoutineWait& w, std::coroutine_handle<> h) {
    RoutineEntry* e = g_resuming;
    if (!e) {
        LogError("A routine waited outside the scheduler; start it with Component::StartRoutine");
        return;
    }
    // The suspended frame may be a nested child, so the next Resume continues at the innermost
    // wait and not at the top frame.
    e->current = h;
    e->kind = w.kind;
    e->until = nullptr;
    switch (w.kind) {
        case WaitKind::Frame: e->readyFrame = Time::FrameCount() + 1; break;
        case WaitKind::Seconds: e->target = Time::TimeSinceStart() + w.seconds; break;
        case WaitKind::Unscaled: e->target = Time::UnscaledTime() + w.seconds; break;
        case WaitKind::Until: e->until = w.until; break;
        case WaitKind::FixedStep: break;
    }
}

void OnRoutineFinished(std::coroutine_handle<> continuation) {
    // A nested child passes control back to the frame awaiting it; only a routine with no
    // continuation ends the whole entry.
    if (continuation) continuation.resume();
    else if (g_resuming) g_resuming->done = true;
}

void OnRoutineException() {
    try {
        throw;
    } catch (const std::exception& ex) {
        LogError("Routine stopped by an exception: ", ex.what());
    } catch (...) {
        LogError("Routine stopped by an unknown exception");
    }
}
}  // namespace detail

void Engine::Impl::Resume(RoutineEntry& e) {
    // Saved because a routine may itself call StartRoutine, which enters Resume again before the
    // outer run has returned.
    RoutineEntry* prev = g_resuming;
    g_resuming = &e;
    e.running = true;
    e.current.resume();
    e.running = false;
    g_resuming = prev;
    if (e.done || e.stopRequested) FinishRoutine(e);
}

void Engine::Impl::FinishRoutine(RoutineEntry& e) {
    if (e.top) {
        e.top.destroy();  // frees nested children held by the awaiting frames
        e.top = {};
    }
    e.done = true;
}

void Engine::Impl::StopRoutinesOf(Component* c) {
    for (auto& r : routines) {
        if (r->owner != c || r->done) continue;
        // Destroying a coroutine that is not suspended is undefined behaviour, hence the flag.
        if (r->running) r->stopRequested = true;  // destroyed when it next suspends
        else FinishRoutine(*r);
    }
}

void Engine::Impl::TickRoutines(bool fixedPhase) {
    // Count taken once: routines started during this pass have already run to their first wait and
    // are not looked at until the next pass.
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines[i];
        if (e.done || e.running) continue;
        bool ready = false;
        if (fixedPhase) {
            ready = e.kind == detail::WaitKind::FixedStep;
        } else {
            switch (e.kind) {
                case detail::WaitKind::Frame: ready = Time::FrameCount() >= e.readyFrame; break;
                // The small margin absorbs rounding in the added times, which could otherwise cost
                // the routine an extra frame.
                case detail::WaitKind::Seconds: ready = Time::TimeSinceStart() + 1e-9 >= e.target; break;
                case detail::WaitKind::Unscaled: ready = Time::UnscaledTime() + 1e-9 >= e.target; break;
                case detail::WaitKind::Until: ready = !e.until || e.until(); break;
                case detail::WaitKind::FixedStep: break;
            }
        }
        if (ready) Resume(*routines[i]);  // re-index: Resume may grow the vector
    }
    // Finished entries are removed only after the loop, so indices stay valid while routines stop
    // one another.
    std::erase_if(routines, [](const std::unique_ptr<RoutineEntry>& r) { return r->done && !r->running; });
}

RoutineHandle Component::StartRoutine(Routine r) {
    if (!r.Valid()) return {};
    if (!m_enabledCalled || IsDestroyed()) {
        LogWarning("Routine not started: ", m_object ? m_object->name() : std::string("?"), " is inactive");
        return {};  // the Routine's destructor frees the frame
    }
    auto& im = CurrentImpl();
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++im.nextRoutineId;
    entry->owner = this;
    entry->top = r.Release();
    entry->current = entry->top;
    RoutineEntry* raw = entry.get();
    im.routines.push_back(std::move(entry));
    im.Resume(*raw);  // runs to the first wait; `raw` stays valid: entries are heap-allocated
    // A routine that ended before its first wait has nothing left to stop, so the caller gets an
    // empty handle.
    if (raw->done) return {};
    return RoutineHandle{raw->id};
}

void Component::StopRoutine(RoutineHandle& h) {
    if (!h) return;
    auto& im = CurrentImpl();
    for (auto& r : im.routines) {
        if (r->id != h.id || r->done) continue;
        if (r->running) r->stopRequested = true;
        else im.FinishRoutine(*r);
    }
    h = {};
}

void Component::StopAllRoutines() { CurrentImpl().StopRoutinesOf(this); }

bool Component::IsRunning(RoutineHandle h) const {
    if (!h) return false;
    // A requested stop reads as not running at once, even while the routine's frame is still
    // executing.
    for (auto& r : CurrentImpl().routines)
        if (r->id == h.id) return !r->done && !r->stopRequested;
    return false;
}

}  // namespace eng
