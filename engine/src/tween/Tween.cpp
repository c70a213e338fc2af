/*
 * Animates values over time. A Tween is a handle sharing a Core, and TweenManager::Update moves
 * the cores forward through Core::Goto. Goto turns a time into a loop number and a time within
 * that loop, runs Startup once when the delay has passed, then calls Seek, which writes the eased
 * value. SequenceCore is a Core whose Seek passes the time on to its children's Goto; children are
 * marked inSequence and leave the manager's list. Callbacks may kill the tween they belong to, so
 * Dead is checked again after them.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/math/Mathf.h"
#include "tween/TweenCore.h"

namespace eng {

using tween_detail::Core;
using tween_detail::SequenceCore;

namespace tween_detail {

// The delay counts once, not per loop: delay 1, duration 2 and 3 loops make 7.
double Core::TotalTime() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return delay + Dur() * Loops();
}

// A zero duration counts as finished at once. The clamp covers the input; the eased result may
// still overshoot.
float Core::Eased(double local) const {
    const double d = Dur();
    float t = d > 0 ? static_cast<float>(local / d) : 1.f;
    t = std::clamp(t, 0.f, 1.f);
    if (ease == Ease::Custom && curve) return curve->Evaluate(t);
    return Easing::Evaluate(ease, t, easeParam, easePeriod);
}

// Moves to an absolute time counted from the start of the delay, firing the callbacks for what is
// crossed on the way. pos is stored first because CallCore::Seek reads it.
void Core::Goto(double t) {
    if (Dead()) return;
    pos = std::max(0.0, t);
    const double te = pos - delay;
    const double D = Dur();
    // Odd Yoyo loops run backwards: with D = 2, x = 0.5 in loop 1 becomes 1.5.
    auto localFor = [&](int k, double x) { return (loopType == LoopType::Yoyo && (k % 2) == 1) ? D - x : x; };
    // Back inside the delay, a tween that had begun returns to its first value. started stays
    // true, so Startup and onStart do not run again when the delay ends.
    if (te < 0) {
        if (started) {
            loop = 0;
            completed = false;
            Seek(0, true);
        }
        return;
    }
    // Start values are read here, when the delay is over, and not at creation, so a tween picks up
    // wherever its target is by then. The flag is set first so that a Goto from onStart does not
    // start it twice.
    if (!started) {
        started = true;
        Startup();
        Fire(onStart);
        if (Dead()) return;
    }
    const int L = Loops();
    bool done;
    int k;
    double x;
    // With no length there is nothing to divide by: a finite tween goes straight to the end of its
    // last loop, an endless one stays in loop 0 and does not complete.
    if (D <= 0) {
        done = L > 0;
        k = L > 0 ? L - 1 : 0;
        x = 0;
    } else {
        const double total = L < 0 ? std::numeric_limits<double>::infinity() : D * L;
        done = te >= total;
        // At the end the last loop is held at its full length instead of opening the next. With D
        // = 2 and 3 loops, te = 4.5 gives loop 2 at 0.5, and te = 6.5 gives loop 2 at 2.
        if (done) { k = L - 1; x = D; }
        else {
            k = static_cast<int>(std::floor(te / D));
            x = te - k * D;
        }
    }
    // Also taken when a completed tween moves back within its last loop. The jump is made in one
    // Seek, with no step callbacks for the loops passed over.
    if (k < loop || (completed && !done)) {  // moved back in time
        completed = false;
        loop = k;
        Seek(localFor(k, x), true);
        Fire(onUpdate);
        return;
    }
    // One long step can cross several loops. Each is brought to its end and reported before the
    // next begins: with D = 1, going from 0.5 to 2.3 seeks 1, fires, seeks 1, fires, then
    // continues at 0.3.
    while (loop < k) {
        Seek(localFor(loop, D), false);
        Fire(onStepComplete);
        if (Dead()) return;
        ++loop;
        // The jump back to 0 lets a sequence rewind its children and re-arm its callbacks without
        // calling them.
        if (loopType == LoopType::Restart) Seek(localFor(loop, 0), true);
    }
    Seek(localFor(k, x), false);
    Fire(onUpdate);
    if (Dead()) return;
    // The loop above stops short of the last one, so its step callback is fired here. completed is
    // set first, which makes a CompleteNow call from either callback return at once.
    if (done && !completed) {
        completed = true;
        Fire(onStepComplete);
        if (Dead()) return;
        Fire(onComplete);
    }
}

// Ends the tween through the same path as normal play. suppress holds for the length of the jump
// and then gets its earlier value back, so nested calls do not disturb each other.
void Core::CompleteNow(bool withCallbacks) {
    if (Dead() || completed) return;
    const bool old = suppress;
    suppress = !withCallbacks;
    // An endless tween has no total time. Goto stops 1e-9 short of the loop's end, as the end
    // itself would already count as the next loop; the Seek after it lands on the exact end value,
    // which for an odd Yoyo loop is local time 0.
    if (loops < 0) {
        // Endless: finish the loop in progress.
        Goto(delay + Dur() * (loop + 1) - 1e-9);
        double D = Dur();
        Seek((loopType == LoopType::Yoyo && loop % 2 == 1) ? 0 : D, false);
        completed = true;
        if (!Dead()) Fire(onComplete);
    } else {
        Goto(TotalTime());
    }
    suppress = old;
}

// Once the linked object is gone, neither the completion nor onKill runs, since both could touch
// it.
void Core::KillNow(bool complete) {
    if (killed) return;
    if (complete && !(hasLink && link.expired())) CompleteNow(true);
    // onComplete may have killed the tween during the call above, and then onKill has already run.
    if (killed) return;
    // Set before onKill, so a kill from inside it returns at once. The function is moved out
    // first, which also releases what it captured once it has run.
    killed = true;
    if (!(hasLink && link.expired())) {
        auto fn = std::move(onKill);
        if (fn) fn();
    }
}

// Goes back to the first value and to before the delay, which is then waited out again. The start
// value is kept from the first run, as started is not cleared.
void Core::Reset(bool play) {
    if (Dead()) return;
    if (started) {
        loop = 0;
        completed = false;
        Seek(0, true);
    }
    pos = 0;
    playing = play;
}

// ---------------------------------------------------------------------------------------------------

void SequenceCore::Add(double at, const std::shared_ptr<Core>& t) {
    if (!t || t.get() == this) return;
    // A tween has one parent at most; with two, both would write its time.
    if (t->inSequence) {
        LogWarning("Tween: a tween is already in a sequence; not added again");
        return;
    }
    if (t->loops < 0) {
        LogWarning("Tween: endless loops inside a sequence are played once");
        t->loops = 1;
    }
    t->inSequence = true;
    t->playing = true;
    items.push_back({at, t, {}, false});
    // Join reads this to start the next tween beside this one.
    lastStart = at;
    // The child's delay and loops count: a tween at 1 with delay 0.5 and duration 3 stretches a
    // length of 2 to 4.5.
    length = std::max(length, at + t->TotalTime());
}

void SequenceCore::Seek(double x, bool jump) {
    const double prev = cursor;
    cursor = x;
    // Forward, items are met in list order. A child not yet reached is left alone, so it reads its
    // start value when its turn comes; one already started is still passed the time, so it reaches
    // its end even if a step jumps past it.
    if (x >= prev) {
        for (size_t i = 0; i < items.size() && !Dead(); ++i) {
            Item& it = items[i];
            if (it.tween) {
                if (x >= it.at || it.tween->started) it.tween->Goto(x - it.at);
            } else if (!it.fired && it.at <= x) {
                // Marked even on a jump, so a callback that was jumped over does not go off later.
                it.fired = true;
                if (!jump) Fire(it.callback);
            }
        }
    } else {
        // Backward, items are undone last to first, so where two children move the same value the
        // earlier one writes last. A time before the child's start is negative in its Goto, which
        // puts it back to its first value.
        for (size_t i = items.size(); i-- > 0 && !Dead();) {
            Item& it = items[i];
            if (it.tween) {
                if (it.tween->started) it.tween->Goto(x - it.at);
            } else if (it.fired && (it.at > x || x <= 0.0)) {  // back at 0 everything is re-armed
                it.fired = false;
                // Playing backwards, as in an odd Yoyo loop, calls it again on the way past.
                if (!jump) Fire(it.callback);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Value tweens

template <class T>
struct ValueCore final : Core {
    std::function<T()> get;
    std::function<void(T)> set;
    T from{}, to{}, start{}, end{};
    bool fixedFrom = false;
    // With relative set, to is an offset: start 5 and to 3 end at 8. Without a getter the start is
    // a default value.
    void Startup() override {
        start = fixedFrom ? from : (get ? get() : T{});
        end = relative ? start + to : to;
    }
    // The value depends on the time alone, so jumps need no special care. An eased value above 1
    // goes past the end: from 0 to 10, 1.125 gives 11.25.
    void Seek(double local, bool) override {
        float e = Eased(local);
        if (set) set(start + (end - start) * e);
    }
};

// Euler angles; Fast turns each component the short way.
struct RotateCore final : Core {
    std::function<glm::vec3()> get;
    std::function<void(glm::vec3)> set;
    glm::vec3 to{0.f}, start{0.f}, end{0.f};
    RotateMode mode = RotateMode::Fast;
    // In Fast mode the end may leave 0..360: from 350 to 10 it becomes 370, so the turn is 20
    // degrees forward and not 340 back.
    void Startup() override {
        start = get();
        if (relative) end = start + to;
        else if (mode == RotateMode::Fast)
            for (int i = 0; i < 3; ++i) end[i] = start[i] + Mathf::DeltaAngle(start[i], to[i]);
        else end = to;
    }
    void Seek(double local, bool) override { set(start + (end - start) * Eased(local)); }
};

// Swings around the start value on a sine that shrinks to nothing, so it ends where it began.
// elasticity scales the swings against the punch direction. With 3 half waves and elasticity 0.5,
// t = 0.5 gives a sine of -1, scaled to -0.5, then halved by the decay: a quarter of the punch
// backwards.
struct PunchCore final : Core {
    std::function<glm::vec3()> get;
    std::function<void(glm::vec3)> set;
    glm::vec3 punch{0.f}, start{0.f};
    int halfWaves = 1;
    float elasticity = 1.f;
    void Startup() override { start = get(); }
    void Seek(double local, bool) override {
        float t = Eased(local);
        float w = std::sin(Mathf::PI * static_cast<float>(halfWaves) * t);
        if (w < 0.f) w *= elasticity;
        set(start + punch * (w * (1.f - t)));
    }
};

struct CallCore final : Core {
    std::function<void()> fn;
    // Goto gets here once the delay has passed. Rewinding jumps do not call fn, and completedCall
    // limits it to one call in the core's life.
    void Seek(double, bool jump) override {
        if (!jump && completedCall == false && pos >= delay) {
            completedCall = true;
            Fire(fn);
        }
    }
    bool completedCall = false;
};

// Without an engine the core is still returned, so the handle works and can be moved by hand with
// Goto or Complete, but nothing advances it.
std::shared_ptr<Core> Register(std::shared_ptr<Core> c) {
    if (TweenManager* m = TweenManager::Current()) m->Add(c);
    else LogWarning("Tween: no running engine; the tween will not play");
    return c;
}

// Sets neither target nor link. Whatever the two functions capture must outlive the tween, or be
// tied to it with SetLink.
template <class T>
Tween MakeValue(std::function<T()> get, std::function<void(T)> set, T to, float duration) {
    auto c = std::make_shared<ValueCore<T>>();
    c->get = std::move(get);
    c->set = std::move(set);
    c->to = to;
    c->duration = std::max(0.f, duration);
    return Tween(Register(c));
}

// The getters and setters hold a plain pointer to the transform, so the life token is what ties
// the tween to its object. The target is the transform's own address, which is what Tweens::Kill
// must be given to find it.
Tween OnTransform(Transform& t, std::shared_ptr<Core> c) {
    c->target = &t;
    c->hasLink = true;
    c->link = t.object().lifeToken();
    return Tween(Register(std::move(c)));
}

template <class T>
Tween TransformValue(Transform& t, std::function<T()> get, std::function<void(T)> set, T to, float duration) {
    auto c = std::make_shared<ValueCore<T>>();
    c->get = std::move(get);
    c->set = std::move(set);
    c->to = to;
    c->duration = std::max(0.f, duration);
    return OnTransform(t, c);
}

Tween MakePunch(Transform& t, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 punch,
                float duration, int vibrato, float elasticity) {
    auto c = std::make_shared<PunchCore>();
    c->get = std::move(get);
    c->set = std::move(set);
    c->punch = punch;
    c->duration = std::max(0.f, duration);
    // vibrato is half waves per second, cut to a whole number and at least one: 10 over 0.25
    // seconds gives 2.
    c->halfWaves = std::max(1, static_cast<int>(static_cast<float>(std::max(vibrato, 0)) * duration));
    c->elasticity = Mathf::Clamp01(elasticity);
    // Linear, so that the swings and their decay run evenly in time.
    c->ease = Ease::Linear;
    return OnTransform(t, c);
}

}  // namespace tween_detail

using namespace tween_detail;

// ---------------------------------------------------------------------------------------------------
// Handle

bool Tween::IsActive() const { return m_core && !m_core->Dead(); }

// Setters on an empty or dead handle do nothing and still return the handle, so a chain needs no
// checks.
#define TW_SET(body)                                   \
    if (m_core && !m_core->Dead()) { auto& c = *m_core; body; } \
    return *this

Tween& Tween::SetEase(Ease e, float p, float period) { TW_SET(c.ease = e; c.easeParam = p; c.easePeriod = period); }
// Eased uses the curve only under Ease::Custom, so both are set together.
Tween& Tween::SetEase(KeyedCurve curve) { TW_SET(c.ease = Ease::Custom; c.curve = std::move(curve)); }
Tween& Tween::SetDelay(float s) { TW_SET(c.delay = std::max(0.f, s)); }
// Any negative count becomes -1, for endless.
Tween& Tween::SetLoops(int loops, LoopType type) { TW_SET(c.loops = loops < 0 ? -1 : loops; c.loopType = type); }
Tween& Tween::SetRelative(bool r) { TW_SET(c.relative = r); }
Tween& Tween::SetUpdate(bool independent) { TW_SET(c.independent = independent); }
Tween& Tween::SetAutoKill(bool k) { TW_SET(c.autoKill = k); }
Tween& Tween::SetTimeScale(float s) { TW_SET(c.timeScale = std::max(0.f, s)); }
Tween& Tween::SetTarget(const void* t) { TW_SET(c.target = t); }
// The link ties the tween to the object's life. It also becomes the target, unless one was set
// before.
Tween& Tween::SetLink(const Object* o) {
    TW_SET(if (o) { c.hasLink = true; c.link = o->lifeToken(); if (!c.target) c.target = o; });
}
Tween& Tween::SetLink(const Component* comp) {
    TW_SET(if (comp) { c.hasLink = true; c.link = comp->lifeToken(); if (!c.target) c.target = comp; });
}
Tween& Tween::OnStart(std::function<void()> fn) { TW_SET(c.onStart = std::move(fn)); }
Tween& Tween::OnUpdate(std::function<void()> fn) { TW_SET(c.onUpdate = std::move(fn)); }
Tween& Tween::OnStepComplete(std::function<void()> fn) { TW_SET(c.onStepComplete = std::move(fn)); }
Tween& Tween::OnComplete(std::function<void()> fn) { TW_SET(c.onComplete = std::move(fn)); }
Tween& Tween::OnKill(std::function<void()> fn) { TW_SET(c.onKill = std::move(fn)); }
#undef TW_SET

void Tween::Play() { if (IsActive()) m_core->playing = true; }
void Tween::Pause() { if (IsActive()) m_core->playing = false; }
bool Tween::IsPlaying() const { return IsActive() && m_core->playing && !m_core->completed; }
// Dead is not checked, so this stays true after a completed tween has been killed, for as long as
// the handle is kept.
bool Tween::IsComplete() const { return m_core && m_core->completed; }
// Restart and Rewind make the same jump back; they differ in whether the tween then plays.
void Tween::Restart() { if (IsActive()) m_core->Reset(true); }
void Tween::Rewind() { if (IsActive()) m_core->Reset(false); }
// s includes the delay, unlike Elapsed. With andPlay false a running tween keeps running from the
// new time.
void Tween::Goto(float s, bool andPlay) {
    if (!IsActive()) return;
    m_core->Goto(s);
    if (andPlay) m_core->playing = true;
}
void Tween::Kill(bool complete) { if (m_core) m_core->KillNow(complete); }
void Tween::Complete(bool withCallbacks) {
    if (!IsActive()) return;
    m_core->CompleteNow(withCallbacks);
    // Update skips completed tweens, so the automatic kill has to happen here. Children stay
    // alive, because their sequence may still play them again.
    if (m_core->autoKill && !m_core->inSequence) m_core->KillNow(false);
}
// The delay is left out, and an endless tween reports -1 when loops are included.
float Tween::Duration(bool includeLoops) const {
    if (!m_core) return 0.f;
    if (!includeLoops) return static_cast<float>(m_core->Dur());
    return m_core->loops < 0 ? -1.f : static_cast<float>(m_core->Dur() * m_core->Loops());
}
float Tween::Elapsed() const { return m_core ? static_cast<float>(std::max(0.0, m_core->pos - m_core->delay)) : 0.f; }
// loop stops at the last index, so the finished final loop is added: 3 loops done are 2 + 1.
int Tween::CompletedLoops() const { return m_core ? m_core->loop + (m_core->completed ? 1 : 0) : 0; }

// ---------------------------------------------------------------------------------------------------
// Sequence

namespace {
// The cast relies on a Sequence handle holding a SequenceCore, as NewSequence makes it. Null or
// dead gives null, which turns the builder calls below into no-ops.
SequenceCore* Seq(const std::shared_ptr<Core>& c) {
    return c && !c->Dead() ? static_cast<SequenceCore*>(c.get()) : nullptr;
}
}  // namespace

Sequence& Sequence::Append(const Tween& t) {
    if (auto* s = Seq(m_core)) s->Add(s->length, t.core());
    return *this;
}
// Starts together with the tween added last by Append or Join. After tweens of 2 and 1 seconds are
// appended, a joined one starts at 2.
Sequence& Sequence::Join(const Tween& t) {
    if (auto* s = Seq(m_core)) {
        double at = s->lastStart;
        s->Add(at, t.core());
        s->lastStart = at;
    }
    return *this;
}
// lastStart is put back, so a later Join still pairs with the appended tween and not with the
// inserted one.
Sequence& Sequence::Insert(float atTime, const Tween& t) {
    if (auto* s = Seq(m_core)) {
        double last = s->lastStart;
        s->Add(std::max(0.f, atTime), t.core());
        s->lastStart = last;
    }
    return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
    // inSequence is checked here because Add would refuse such a tween after everything had
    // already been shifted, leaving a gap.
    if (auto* s = Seq(m_core); s && t.core() && !t.core()->inSequence) {
        double d = t.core()->TotalTime();
        // Add cuts an endless tween down to one loop, so room for one loop is made.
        if (!std::isfinite(d)) d = t.core()->delay + t.core()->Dur();
        for (auto& it : s->items) it.at += d;
        s->length += d;
        s->Add(0, t.core());
        // Keep items in time order so seeking meets them in order.
        std::stable_sort(s->items.begin(), s->items.end(), [](auto& a, auto& b) { return a.at < b.at; });
    }
    return *this;
}
// Adds length but no item, and leaves lastStart where it was.
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* s = Seq(m_core)) s->length += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = Seq(m_core)) {
        double d = std::max(0.f, seconds);
        for (auto& it : s->items) it.at += d;
        s->length += d;
        // Shifted with the items, so a later Join still lines up with the same tween.
        s->lastStart += d;
    }
    return *this;
}
// Takes no time: the length stays as it is, and a tween appended next starts at the same moment. A
// null tween marks the item as a callback.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (auto* s = Seq(m_core)) s->items.push_back({s->length, nullptr, std::move(fn), false});
    return *this;
}
Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
    if (auto* s = Seq(m_core)) {
        s->items.push_back({std::max(0.f, atTime), nullptr, std::move(fn), false});
        // Stretches the sequence so that a callback placed past its end is still reached.
        s->length = std::max(s->length, static_cast<double>(std::max(0.f, atTime)));
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// Factories

namespace Tweens {

// One coordinate of the position, world or local, the others left as they are at each step.
static Tween MoveAxis(Transform& t, int axis, bool local, float to, float d) {
    // The other two coordinates are read afresh at each write, which lets MoveX and MoveY run on
    // one transform at the same time.
    Transform* p = &t;
    return TransformValue<float>(
        t, [p, axis, local] { return (local ? p->localPosition() : p->position())[axis]; },
        [p, axis, local](float v) {
            glm::vec3 q = local ? p->localPosition() : p->position();
            q[axis] = v;
            if (local) p->SetLocalPosition(q);
            else p->SetPosition(q);
        },
        to, d);
}

Tween Move(Transform& t, glm::vec3 to, float d) {
    Transform* p = &t;
    return TransformValue<glm::vec3>(t, [p] { return p->position(); }, [p](glm::vec3 v) { p->SetPosition(v); }, to, d);
}
Tween MoveX(Transform& t, float to, float d) { return MoveAxis(t, 0, false, to, d); }
Tween MoveY(Transform& t, float to, float d) { return MoveAxis(t, 1, false, to, d); }
Tween MoveZ(Transform& t, float to, float d) { return MoveAxis(t, 2, false, to, d); }
Tween LocalMove(Transform& t, glm::vec3 to, float d) {
    Transform* p = &t;
    return TransformValue<glm::vec3>(t, [p] { return p->localPosition(); }, [p](glm::vec3 v) { p->SetLocalPosition(v); }, to, d);
}
Tween LocalMoveX(Transform& t, float to, float d) { return MoveAxis(t, 0, true, to, d); }
Tween LocalMoveY(Transform& t, float to, float d) { return MoveAxis(t, 1, true, to, d); }

static Tween MakeRotate(Transform& t, glm::vec3 to, float d, RotateMode mode, bool local) {
    auto c = std::make_shared<RotateCore>();
    Transform* p = &t;
    // Both functions must be set in either branch, as RotateCore calls them without a check.
    if (local) {
        c->get = [p] { return p->localEulerAngles(); };
        c->set = [p](glm::vec3 v) { p->SetLocalEulerAngles(v); };
    } else {
        c->get = [p] { return p->eulerAngles(); };
        c->set = [p](glm::vec3 v) { p->SetEulerAngles(v); };
    }
    c->to = to;
    c->mode = mode;
    c->duration = std::max(0.f, d);
    return OnTransform(t, c);
}
Tween Rotate(Transform& t, glm::vec3 to, float d, RotateMode mode) { return MakeRotate(t, to, d, mode, false); }
Tween LocalRotate(Transform& t, glm::vec3 to, float d, RotateMode mode) { return MakeRotate(t, to, d, mode, true); }

Tween Scale(Transform& t, glm::vec3 to, float d) {
    Transform* p = &t;
    return TransformValue<glm::vec3>(t, [p] { return p->localScale(); }, [p](glm::vec3 v) { p->SetLocalScale(v); }, to, d);
}
Tween Scale(Transform& t, float uniform, float d) { return Scale(t, glm::vec3(uniform), d); }
Tween ScaleX(Transform& t, float to, float d) {
    Transform* p = &t;
    return TransformValue<float>(t, [p] { return p->localScale().x; },
                                 [p](float v) { auto s = p->localScale(); s.x = v; p->SetLocalScale(s); }, to, d);
}
Tween ScaleY(Transform& t, float to, float d) {
    Transform* p = &t;
    return TransformValue<float>(t, [p] { return p->localScale().y; },
                                 [p](float v) { auto s = p->localScale(); s.y = v; p->SetLocalScale(s); }, to, d);
}

// The punches work on local values, so a moving parent does not disturb them.
Tween PunchPosition(Transform& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
    Transform* p = &t;
    return MakePunch(t, [p] { return p->localPosition(); }, [p](glm::vec3 v) { p->SetLocalPosition(v); }, punch, d,
                     vibrato, elasticity);
}
Tween PunchScale(Transform& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
    Transform* p = &t;
    return MakePunch(t, [p] { return p->localScale(); }, [p](glm::vec3 v) { p->SetLocalScale(v); }, punch, d, vibrato,
                     elasticity);
}
Tween PunchRotation(Transform& t, glm::vec3 punch, float d, int vibrato, float elasticity) {
    Transform* p = &t;
    return MakePunch(t, [p] { return p->localEulerAngles(); }, [p](glm::vec3 v) { p->SetLocalEulerAngles(v); }, punch,
                     d, vibrato, elasticity);
}

// These have no target, so Kill, Complete and IsTweening by target find them only after SetTarget
// or SetLink.
Tween To(std::function<float()> g, std::function<void(float)> s, float to, float d) { return MakeValue<float>(std::move(g), std::move(s), to, d); }
Tween To(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, glm::vec2 to, float d) { return MakeValue<glm::vec2>(std::move(g), std::move(s), to, d); }
Tween To(std::function<glm::vec3()> g, std::function<void(glm::vec3)> s, glm::vec3 to, float d) { return MakeValue<glm::vec3>(std::move(g), std::move(s), to, d); }
Tween To(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 to, float d) { return MakeValue<glm::vec4>(std::move(g), std::move(s), to, d); }
Tween Fade(std::function<float()> g, std::function<void(float)> s, float to, float d) { return To(std::move(g), std::move(s), to, d); }

Tween Value(float from, float to, float d, std::function<void(float)> onValue) {
    auto c = std::make_shared<ValueCore<float>>();
    // Startup then takes from as the start value, so no getter is needed.
    c->fixedFrom = true;
    c->from = from;
    c->to = to;
    c->set = std::move(onValue);
    c->duration = std::max(0.f, d);
    return Tween(Register(c));
}
Tween Value(glm::vec4 from, glm::vec4 to, float d, std::function<void(glm::vec4)> onValue) {
    auto c = std::make_shared<ValueCore<glm::vec4>>();
    c->fixedFrom = true;
    c->from = from;
    c->to = to;
    c->set = std::move(onValue);
    c->duration = std::max(0.f, d);
    return Tween(Register(c));
}

Tween DelayedCall(float delay, std::function<void()> fn) {
    auto c = std::make_shared<CallCore>();
    c->fn = std::move(fn);
    c->delay = std::max(0.f, delay);
    // With no length, the first step past the delay both calls fn and completes the tween.
    c->duration = 0;
    c->ease = Ease::Linear;
    return Tween(Register(c));
}

Sequence NewSequence() {
    auto c = std::make_shared<SequenceCore>();
    c->ease = Ease::Linear;
    // Joins the manager at once, so the items should be added before its next update.
    Register(c);
    return Sequence(c);
}

namespace {
template <class F> int ForTarget(const void* target, F&& f) {
    TweenManager* m = TweenManager::Current();
    if (!m || !target) return 0;
    // The matches are collected first, since f can run callbacks that add tweens to the list being
    // walked; the shared pointers also keep them alive meanwhile. Children are left to their
    // sequence.
    std::vector<std::shared_ptr<Core>> hits;
    m->ForEach([&](const std::shared_ptr<Core>& c) {
        if (!c->Dead() && !c->inSequence && c->target == target) hits.push_back(c);
    });
    for (auto& c : hits) f(*c);
    return static_cast<int>(hits.size());
}
}  // namespace

int Kill(const void* target, bool complete) {
    return ForTarget(target, [&](Core& c) { c.KillNow(complete); });
}
int Complete(const void* target) {
    return ForTarget(target, [](Core& c) {
        c.CompleteNow(true);
        if (c.autoKill) c.KillNow(false);
    });
}
// Paused tweens count too, as do completed ones that were not killed.
bool IsTweening(const void* target) {
    return ForTarget(target, [](Core&) {}) > 0;
}
int KillAll(bool complete) {
    TweenManager* m = TweenManager::Current();
    if (!m) return 0;
    // Copied for the same reason as in ForTarget: onKill and onComplete may create tweens.
    std::vector<std::shared_ptr<Core>> all;
    m->ForEach([&](const std::shared_ptr<Core>& c) { if (!c->Dead() && !c->inSequence) all.push_back(c); });
    for (auto& c : all) c->KillNow(complete);
    return static_cast<int>(all.size());
}
int PlayingCount() {
    TweenManager* m = TweenManager::Current();
    if (!m) return 0;
    int n = 0;
    m->ForEach([&](const std::shared_ptr<Core>& c) { if (!c->Dead() && !c->inSequence && c->playing && !c->completed) ++n; });
    return n;
}

}  // namespace Tweens

// ---------------------------------------------------------------------------------------------------
// Manager

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// Creates the manager on first use within the running engine, and returns null when there is none.
TweenManager* TweenManager::Current() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* m = e->GetSystem<TweenManager>()) return m;
    return e->AddSystem(std::make_unique<TweenManager>());
}

void TweenManager::Add(std::shared_ptr<Core> c) { m_tweens.push_back(std::move(c)); }

int TweenManager::activeCount() const {
    int n = 0;
    for (auto& c : m_tweens) if (!c->Dead() && !c->inSequence) ++n;
    return n;
}

// Passes both clocks on, so that independent tweens can run on unscaled time.
void TweenManager::LateFrame() { Update(Time::DeltaTime(), Time::UnscaledDeltaTime()); }

void TweenManager::Update(float dt, float udt) {
    // Tweens created by callbacks join the list and are first advanced next update.
    const size_t n = m_tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy, because a callback may add a tween and move the vector's storage. It also keeps
        // the core alive through its own callbacks.
        std::shared_ptr<Core> c = m_tweens[i];
        if (c->inSequence || c->Dead()) continue;
        if (!c->playing || c->completed) continue;
        // A time scale of 0.5 turns a frame of 0.02 seconds into a step of 0.01.
        const double step = static_cast<double>(c->independent ? udt : dt) * c->timeScale;
        c->Goto(c->pos + step);
        if (c->completed && c->autoKill) c->KillNow(false);
    }
    // Removal waits until the loop is over, so its indexes stay valid. Children go because their
    // sequence holds them; completed tweens without autoKill stay and can be restarted.
    std::erase_if(m_tweens, [](const std::shared_ptr<Core>& c) { return c->inSequence || c->Dead(); });
}

}  // namespace eng
