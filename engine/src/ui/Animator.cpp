/*
 * Plays animation clips on an object tree as a small state machine: one named state is current,
 * and its clip's curves are written into transforms, rect transforms, graphics and canvas groups.
 * Update first lets triggers and bools move the state, then advances the clock, samples the curves
 * and raises the events that the step crossed. Event handlers may switch the state in the middle
 * of this, so Advance and RaiseEvents compare the state name with the one they began with before
 * they go on.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace eng {
namespace {
// Looks up one slash-separated name per round: "a/b" finds "a" under the root, then "b" under
// that. An empty path gives the root itself, and a missing child ends the walk with null.
Object* FindPath(Object& root, const std::string& path) {
    Object* o = &root;
    size_t start = 0;
    while (o && start < path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* t = o->transform().Find(part);
        o = t ? &t->object() : nullptr;
        start = slash == std::string::npos ? path.size() : slash + 1;
    }
    return o;
}

// Vector properties are read, changed in one axis and written back, so tracks for x and y can run
// side by side. If the object lacks the needed component, the value is dropped silently.
void Apply(Object& o, AnimProperty p, float v) {
    Transform& t = o.transform();
    switch (p) {
    case AnimProperty::AnchoredPositionX: if (auto* r = o.GetComponent<RectTransform>()) r->anchoredPosition.x = v; break;
    case AnimProperty::AnchoredPositionY: if (auto* r = o.GetComponent<RectTransform>()) r->anchoredPosition.y = v; break;
    case AnimProperty::SizeDeltaX: if (auto* r = o.GetComponent<RectTransform>()) r->sizeDelta.x = v; break;
    case AnimProperty::SizeDeltaY: if (auto* r = o.GetComponent<RectTransform>()) r->sizeDelta.y = v; break;
    case AnimProperty::LocalPositionX: { glm::vec3 lp = t.localPosition(); lp.x = v; t.SetLocalPosition(lp); break; }
    case AnimProperty::LocalPositionY: { glm::vec3 lp = t.localPosition(); lp.y = v; t.SetLocalPosition(lp); break; }
    case AnimProperty::ScaleX: { glm::vec3 s = t.localScale(); s.x = v; t.SetLocalScale(s); break; }
    case AnimProperty::ScaleY: { glm::vec3 s = t.localScale(); s.y = v; t.SetLocalScale(s); break; }
    case AnimProperty::Scale: { glm::vec3 s = t.localScale(); s.x = s.y = v; t.SetLocalScale(s); break; }
    case AnimProperty::RotationZ: { glm::vec3 e = t.localEulerAngles(); e.z = v; t.SetLocalEulerAngles(e); break; }
    case AnimProperty::GroupAlpha: if (auto* g = o.GetComponent<CanvasGroup>()) g->alpha = v; break;
    case AnimProperty::ColorR: if (auto* g = o.GetComponent<Graphic>()) g->color.r = v; break;
    case AnimProperty::ColorG: if (auto* g = o.GetComponent<Graphic>()) g->color.g = v; break;
    case AnimProperty::ColorB: if (auto* g = o.GetComponent<Graphic>()) g->color.b = v; break;
    case AnimProperty::ColorA: if (auto* g = o.GetComponent<Graphic>()) g->color.a = v; break;
    // Curves hold floats, so a switch needs a threshold: 0.5 activates the object, 0.49
    // deactivates it.
    case AnimProperty::Active: o.SetActive(v >= 0.5f); break;
    }
}
}  // namespace

void Animator::AddClip(AnimationClip clip) {
    // Copied because the clip is moved into the table below while its name is still needed as the
    // key.
    const std::string name = clip.name;
    if (m_states.empty()) m_entry = name;
    m_states[name] = State{std::move(clip)};
    if (m_state.empty() && isActiveAndEnabled()) Enter(m_entry, 0.f);  // clips added after the component woke
}

void Animator::AddTransition(AnimatorTransition t) { m_transitions.push_back(std::move(t)); }
bool Animator::HasState(const std::string& name) const { return m_states.count(name) > 0; }

// A trigger stays set until a transition consumes it or ResetTrigger clears it; setting it twice
// before that counts once.
void Animator::SetTrigger(const std::string& name) { m_triggers[name] = true; }
void Animator::ResetTrigger(const std::string& name) { m_triggers[name] = false; }
bool Animator::IsTriggerSet(const std::string& name) const {
    auto it = m_triggers.find(name);
    return it != m_triggers.end() && it->second;
}
void Animator::SetBool(const std::string& name, bool value) { m_bools[name] = value; }
// A name that was never set reads as false, so a BoolFalse transition on it can fire straight
// away.
bool Animator::GetBool(const std::string& name) const {
    auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}

void Animator::SetEventHandler(const std::string& name, std::function<void()> fn) { m_handlers[name] = std::move(fn); }

float Animator::normalizedTime() const {
    auto it = m_states.find(m_state);
    if (it == m_states.end() || it->second.clip.length <= 0.f) return 1.f;
    return m_time / it->second.clip.length;
}

// Converts the fraction to seconds: 0.5 of a 2 second clip enters at 1 second. Naming the current
// state restarts it.
void Animator::Play(const std::string& state, float normalizedTime) {
    auto it = m_states.find(state);
    if (it == m_states.end()) {
        LogError("Animator on ", object().name(), ": no state named ", state);
        return;
    }
    Enter(state, std::max(0.f, normalizedTime) * it->second.clip.length);
}

// Poses the objects at once instead of waiting for the next Update, then raises events lying
// exactly at the start time. Advance's ranges leave out their start, so those events would
// otherwise be lost.
void Animator::Enter(const std::string& state, float time) {
    m_state = state;
    m_time = time;
    m_ended = false;
    Sample();
    RaiseEvents(time, time, true);
}

void Animator::OnEnable() {
    if (m_state.empty() && !m_entry.empty()) Enter(m_entry, 0.f);
}

// The first match in the order of adding wins, and at most one is taken per call. An empty `from`
// matches any state.
bool Animator::TakeTransition(bool clipEnded) {
    for (const AnimatorTransition& t : m_transitions) {
        if (!t.from.empty() && t.from != m_state) continue;
        // Without this, an any-state transition on a bool would re-enter its own target on each
        // update while the bool holds. A trigger may do so, since it is used up by the restart.
        if (t.from.empty() && t.to == m_state && t.condition != TransitionCondition::Trigger) continue;
        bool go = false;
        switch (t.condition) {
        case TransitionCondition::Trigger: go = IsTriggerSet(t.parameter); break;
        case TransitionCondition::BoolTrue: go = GetBool(t.parameter); break;
        case TransitionCondition::BoolFalse: go = !GetBool(t.parameter); break;
        case TransitionCondition::ClipEnd: go = clipEnded && !t.from.empty(); break;
        }
        // An unknown target is passed over before the trigger is cleared, which leaves the trigger
        // for a later transition in the list.
        if (!go || !m_states.count(t.to)) continue;
        // Cleared before Enter, because a handler run from there may set the same trigger again
        // and that must survive.
        if (t.condition == TransitionCondition::Trigger) m_triggers[t.parameter] = false;
        Enter(t.to, 0.f);
        return true;
    }
    return false;
}

void Animator::Update() { Advance(unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

void Animator::Advance(float dt) {
    if (m_state.empty()) {
        if (m_entry.empty()) return;
        Enter(m_entry, 0.f);
    }
    TakeTransition(false);
    // Looked up only now, since the transition above may have changed the state.
    auto it = m_states.find(m_state);
    if (it == m_states.end()) return;
    const AnimationClip& clip = it->second.clip;
    // Negative speed stops the clip rather than playing it backwards.
    const float step = std::max(0.f, dt * speed);
    if (m_ended || step <= 0.f) return;
    const float from = m_time;
    float to = m_time + step;
    const std::string stateBefore = m_state;
    if (clip.loop && clip.length > 0.f) {
        float passStart = from;
        // With length 1, time 0.9 and step 1.3, `to` starts at 2.2: events in 0.9 to 1 are raised,
        // then those at 0, then 0 to 1, then 0 again, and 0.2 remains for the final sample.
        while (to >= clip.length) {  // events of each pass through the clip, in order
            RaiseEvents(passStart, clip.length, false);
            if (m_state != stateBefore) return;  // a handler moved the state
            to -= clip.length;
            passStart = 0.f;
            m_time = 0.f;
            RaiseEvents(0.f, 0.f, true);
            if (m_state != stateBefore) return;
        }
        m_time = to;
        Sample();
        RaiseEvents(passStart, to, false);
        return;
    }
    m_time = std::min(to, clip.length);
    Sample();
    RaiseEvents(from, m_time, false);
    if (m_state != stateBefore) return;
    if (m_time >= clip.length) {
        // Set before the listeners run: if one enters another state, Enter clears the flag and it
        // must stay cleared.
        m_ended = true;
        onClipEnd.Raise(m_state);
        if (m_state == stateBefore) TakeTransition(true);
    }
}

void Animator::Sample() {
    auto it = m_states.find(m_state);
    if (it == m_states.end()) return;
    for (const AnimationTrack& tr : it->second.clip.tracks)
        if (Object* o = FindPath(object(), tr.path)) Apply(*o, tr.property, tr.curve.Evaluate(m_time));
}

void Animator::RaiseEvents(float from, float to, bool includeFrom) {
    auto it = m_states.find(m_state);
    if (it == m_states.end()) return;
    const std::string state = m_state;
    // Copy: a handler may replace the clip table.
    const std::vector<AnimationEvent> events = it->second.clip.events;
    for (const AnimationEvent& e : events) {
        const bool hit = includeFrom ? (e.time >= from && e.time <= to) : (e.time > from && e.time <= to);
        if (!hit || (includeFrom && from == to && e.time != from)) continue;
        Raise(e.name);
        if (m_state != state) return;  // a handler moved the state: the rest belongs to the old clip
    }
}

void Animator::Raise(const std::string& name) {
    onAnimationEvent.Raise(name);
    auto it = m_handlers.find(name);
    if (it != m_handlers.end() && it->second) {
        // Copied so that a handler may replace itself through SetEventHandler while it runs.
        std::function<void()> fn = it->second;
        fn();
    }
}

}  // namespace eng
