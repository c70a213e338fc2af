#pragma once
// Routines: timed sequences written as C++20 coroutines that resume on later frames.
//
//   eng::Routine Blink(Light* l) {
//       for (;;) { l->on = !l->on; co_await eng::WaitSeconds(0.5f); }
//   }
//   m_blink = StartRoutine(Blink(light));   // inside a Component
//
// A routine belongs to the component that started it: it stops when that component is destroyed or
// its object is deactivated, or through StopRoutine(handle). Started routines run at once up to their
// first wait. Awaiting another Routine runs it inline and continues when it ends.
// Waits resume in the frame's routine phase, after Update and before LateUpdate.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

class Component;

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
struct RoutineWait;
void SuspendOn(const RoutineWait& w, std::coroutine_handle<> h);
void OnRoutineFinished(std::coroutine_handle<> continuation);
void OnRoutineException();
}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        bool awaitedInline = false;  // the parent's await_suspend is running this child right now
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // No symmetric transfer (returning a handle needs tail calls, which not every browser's
        // WebAssembly has): a child that ends inline returns to its parent's await_suspend, one that
        // ends after a wait resumes its parent by a plain call. Nothing here touches the frame after
        // that call: the parent may destroy this child.
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (!p.awaitedInline) detail::OnRoutineFinished(p.continuation);
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { detail::OnRoutineException(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_h(h) {}
    Routine(Routine&& o) noexcept : m_h(std::exchange(o.m_h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); m_h = std::exchange(o.m_h, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(m_h, {}); }
    bool Valid() const { return static_cast<bool>(m_h); }

    // co_await child: runs child inline, resumes here when it finishes.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        bool await_suspend(std::coroutine_handle<> parent) noexcept {
            promise_type& p = child.promise();
            p.continuation = parent;
            p.awaitedInline = true;
            child.resume();
            p.awaitedInline = false;
            return !child.done();  // a child that already ended lets the parent go on at once
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() & noexcept { return Awaiter{m_h}; }
    // A temporary child is owned by the awaiter, which lives in the parent's frame until resumed.
    struct OwningAwaiter : Awaiter {
        explicit OwningAwaiter(Handle h) : Awaiter{h} {}
        OwningAwaiter(OwningAwaiter&& o) noexcept : Awaiter{std::exchange(o.child, {})} {}
        OwningAwaiter(const OwningAwaiter&) = delete;
        ~OwningAwaiter() { if (child) child.destroy(); }
    };
    OwningAwaiter operator co_await() && noexcept { return OwningAwaiter(Release()); }

private:
    void Reset() { if (m_h) { m_h.destroy(); m_h = {}; } }
    Handle m_h;
};

namespace detail {
enum class WaitKind { Frame, Seconds, Unscaled, Until, FixedStep };
struct RoutineWait {
    WaitKind kind = WaitKind::Frame;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return kind == WaitKind::Until && until && until(); }
    void await_suspend(std::coroutine_handle<> h) const { SuspendOn(*this, h); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the next frame.
inline detail::RoutineWait NextFrame() { return {detail::WaitKind::Frame, 0, {}}; }
// Resume once this many seconds of game time have passed (stands still at time scale 0).
inline detail::RoutineWait WaitSeconds(double s) { return {detail::WaitKind::Seconds, s, {}}; }
// Resume once this many real seconds have passed, whatever the time scale.
inline detail::RoutineWait WaitUnscaled(double s) { return {detail::WaitKind::Unscaled, s, {}}; }
// Resume in the first routine phase where the condition holds (checked at once, then every frame).
inline detail::RoutineWait WaitUntil(std::function<bool()> cond) { return {detail::WaitKind::Until, 0, std::move(cond)}; }
// Resume right after the next physics step.
inline detail::RoutineWait WaitFixedStep() { return {detail::WaitKind::FixedStep, 0, {}}; }

}  // namespace eng
