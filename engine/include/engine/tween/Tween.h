#pragma once
// Tweens: values animated over time with an ease, delays, loops and callbacks.
//
//   Tweens::Scale(icon->transform(), 1.3f, 0.3f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   auto seq = Tweens::NewSequence();
//   seq.Append(Tweens::Move(t, {0, 10, 0}, 1.f)).AppendInterval(0.2f).AppendCallback([] { ... });
//
// Tweens start playing when created and are advanced once per frame by the TweenManager system
// (after LateUpdate), by game time unless SetUpdate(true) asks for unscaled time. A finished tween is
// killed unless SetAutoKill(false). Tweens of a transform are tied to its object: they die silently
// when it is destroyed; SetLink ties any tween to an object or component the same way.
// Start values are read when the tween starts (after its delay), not when it is created.
// The default ease is OutQuad (Linear for punches); a sequence's own ease is not used.
// Sequence callbacks fire when the play head passes them, in either direction (yoyo loops).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/Engine.h"
#include "engine/math/KeyedCurve.h"
#include "engine/tween/Ease.h"

namespace eng {

class Transform;
class Object;
class Component;

namespace tween_detail { struct Core; struct SequenceCore; }

enum class LoopType { Restart, Yoyo };
// Fast: each angle turns the short way to the target; FastBeyond360: the given angles are followed
// literally (720 turns twice).
enum class RotateMode { Fast, FastBeyond360 };

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<tween_detail::Core> c) : m_core(std::move(c)) {}

    // A handle to a killed tween stays valid to call but does nothing.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    Tween& SetEase(Ease e, float overshootOrAmplitude = -1.f, float period = 0.f);
    Tween& SetEase(KeyedCurve curve);  // curve over normalised time 0..1
    Tween& SetDelay(float seconds);
    // loops -1 = forever. Yoyo plays every other loop backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // The target is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // true: advance by unscaled time (runs while the game is paused at time scale 0).
    Tween& SetUpdate(bool independentUpdate);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetTimeScale(float scale);
    // Key for Tweens::Kill(target); transform tweens use the Transform's address.
    Tween& SetTarget(const void* target);
    // Dies (without callbacks) when the object or component is freed.
    Tween& SetLink(const Object* o);
    Tween& SetLink(const Component* c);

    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnStepComplete(std::function<void()> fn);  // end of each loop
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);

    void Play();
    void Pause();
    bool IsPlaying() const;
    bool IsComplete() const;
    // Back to the start (start values kept) and playing.
    void Restart();
    // Back to the start, paused.
    void Rewind();
    // Jumps to a time (seconds since creation, delay included).
    void Goto(float seconds, bool andPlay = false);
    // Kills it; with complete, first jumps to the end firing the completion callbacks.
    void Kill(bool complete = false);
    // Jumps to the end (the end of the current loop for endless loops).
    void Complete(bool withCallbacks = true);

    float Duration(bool includeLoops = true) const;  // without the delay; -1 for endless loops
    float Elapsed() const;                           // seconds played, delay excluded
    int CompletedLoops() const;

    const std::shared_ptr<tween_detail::Core>& core() const { return m_core; }

protected:
    std::shared_ptr<tween_detail::Core> m_core;
};

class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<tween_detail::Core> c) : Tween(std::move(c)) {}

    // Places the tween after everything so far. A tween can belong to one sequence only; it is
    // driven by the sequence from then on (its own endless loops are cut to one).
    Sequence& Append(const Tween& t);
    // Starts with the tween appended or joined last.
    Sequence& Join(const Tween& t);
    Sequence& Insert(float atTime, const Tween& t);
    Sequence& Prepend(const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atTime, std::function<void()> fn);

    // The chain setters return the sequence type.
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
    Sequence& SetUpdate(bool independent) { Tween::SetUpdate(independent); return *this; }
    Sequence& SetDelay(float s) { Tween::SetDelay(s); return *this; }
    Sequence& SetLink(const Object* o) { Tween::SetLink(o); return *this; }
    Sequence& SetLink(const Component* c) { Tween::SetLink(c); return *this; }
    Sequence& SetTarget(const void* t) { Tween::SetTarget(t); return *this; }
    Sequence& SetAutoKill(bool k) { Tween::SetAutoKill(k); return *this; }
    Sequence& OnComplete(std::function<void()> fn) { Tween::OnComplete(std::move(fn)); return *this; }
    Sequence& OnStart(std::function<void()> fn) { Tween::OnStart(std::move(fn)); return *this; }
};

namespace Tweens {

// World position, local position and single axes.
Tween Move(Transform& t, glm::vec3 to, float duration);
Tween MoveX(Transform& t, float to, float duration);
Tween MoveY(Transform& t, float to, float duration);
Tween MoveZ(Transform& t, float to, float duration);
Tween LocalMove(Transform& t, glm::vec3 to, float duration);
Tween LocalMoveX(Transform& t, float to, float duration);
Tween LocalMoveY(Transform& t, float to, float duration);
// Euler angles in degrees (world / local).
Tween Rotate(Transform& t, glm::vec3 toEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Transform& t, glm::vec3 toEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween Scale(Transform& t, glm::vec3 to, float duration);
Tween Scale(Transform& t, float uniform, float duration);
Tween ScaleX(Transform& t, float to, float duration);
Tween ScaleY(Transform& t, float to, float duration);

// Shakes away from the start value along `punch` and back, ending where it started. `vibrato` is the
// number of swings per second; elasticity (0..1) how far each swing goes past the start on the way
// back (0: never past it).
Tween PunchPosition(Transform& t, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween PunchScale(Transform& t, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween PunchRotation(Transform& t, glm::vec3 punchEuler, float duration, int vibrato = 10, float elasticity = 1.f);

// Any property through a getter and a setter.
Tween To(std::function<float()> get, std::function<void(float)> set, float to, float duration);
Tween To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 to, float duration);
Tween To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 to, float duration);
Tween To(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, glm::vec4 to, float duration);
// A float property, typically an alpha or a volume.
Tween Fade(std::function<float()> get, std::function<void(float)> set, float to, float duration);
// A free value from `from` to `to`, handed to onValue every update.
Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
Tween Value(glm::vec4 from, glm::vec4 to, float duration, std::function<void(glm::vec4)> onValue);
// Calls fn after `delay` seconds.
Tween DelayedCall(float delay, std::function<void()> fn);
Sequence NewSequence();

// Tweens whose target (SetTarget, or the Transform for transform tweens) is `target`.
int Kill(const void* target, bool complete = false);
int Complete(const void* target);
bool IsTweening(const void* target);
int KillAll(bool complete = false);
int PlayingCount();

}  // namespace Tweens

// Advances every tween once per frame, after LateUpdate (System::LateFrame), so values set by
// tweens are final for the frame's rendering.
class TweenManager : public System {
public:
    TweenManager();
    ~TweenManager() override;
    // The running engine's manager, added to it on first use.
    static TweenManager* Current();

    void LateFrame() override;
    // One update with explicit frame times (tests, tools).
    void Update(float deltaTime, float unscaledDeltaTime);

    int activeCount() const;
    void Add(std::shared_ptr<tween_detail::Core> c);
    template <class F> void ForEach(F&& f) const { for (auto& c : m_tweens) f(c); }

private:
    std::vector<std::shared_ptr<tween_detail::Core>> m_tweens;
    bool m_updating = false;
};

}  // namespace eng
