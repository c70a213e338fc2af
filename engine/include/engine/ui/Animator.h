#pragma once
// Animation controller: states that each play a keyframed clip of properties of the object and its
// children, and transitions between states fired by triggers, booleans or the end of a clip.
//
//   AnimationClip hide{"Hide", 0.4f};
//   hide.tracks.push_back({"", AnimProperty::GroupAlpha, KeyedCurve::Linear(0, 1, 0.4f, 0)});
//   hide.events.push_back({0.4f, "OnHideAnimationFinishedAE"});
//   animator->AddClip(idle);  animator->AddClip(hide);           // the first clip is the entry state
//   animator->AddTransition({"", "Hide", TransitionCondition::Trigger, "Hide"});
//   animator->SetEventHandler("OnHideAnimationFinishedAE", [this] { ... });
//   animator->SetTrigger("Hide");
//
// Every frame (Update): transitions are checked (a trigger stays set until a transition uses it),
// the state's time advances (game time, or unscaled), the clip is sampled and the events whose time
// was passed are raised in order. A clip that reaches its end raises onClipEnd once, holds its last
// pose unless it loops, and takes its ClipEnd transitions. Entering a state samples its first frame
// and raises events placed at time 0.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/math/KeyedCurve.h"

namespace eng {

enum class AnimProperty {
    AnchoredPositionX, AnchoredPositionY,  // RectTransform
    SizeDeltaX, SizeDeltaY,                // RectTransform
    LocalPositionX, LocalPositionY,        // Transform
    ScaleX, ScaleY, Scale,                 // Transform (Scale: x and y together, z kept)
    RotationZ,                             // Transform, degrees
    GroupAlpha,                            // CanvasGroup
    ColorR, ColorG, ColorB, ColorA,        // Graphic
    Active,                                // object shown while the value is >= 0.5
};

struct AnimationTrack {
    std::string path;  // child path from the animator's object ("Panel/Title"); empty = the object itself
    AnimProperty property = AnimProperty::Scale;
    KeyedCurve curve;
};

struct AnimationEvent {
    float time = 0.f;
    std::string name;
};

struct AnimationClip {
    std::string name;
    float length = 0.f;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

enum class TransitionCondition { Trigger, BoolTrue, BoolFalse, ClipEnd };

struct AnimatorTransition {
    std::string from;  // state name; empty = from any state (never into the state it is already in)
    std::string to;
    TransitionCondition condition = TransitionCondition::Trigger;
    std::string parameter;  // trigger or boolean name (unused for ClipEnd)
};

class Animator : public Component {
public:
    bool unscaledTime = false;
    float speed = 1.f;

    // Adds a state playing `clip` under the clip's name; the first state added is the entry state.
    void AddClip(AnimationClip clip);
    void AddTransition(AnimatorTransition t);
    bool HasState(const std::string& name) const;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    // Jumps into a state at once. An unknown name logs and changes nothing.
    void Play(const std::string& state, float normalizedTime = 0.f);
    const std::string& currentState() const { return m_state; }
    float stateTime() const { return m_time; }
    float normalizedTime() const;

    // Every event of every clip, by name; and named handlers (the scene binds its event methods).
    Event<const std::string&> onAnimationEvent;
    // A non-looping clip reached its end, with the state's name.
    Event<const std::string&> onClipEnd;
    void SetEventHandler(const std::string& eventName, std::function<void()> fn);

    // Advances by dt seconds (Update calls it with the frame time).
    void Advance(float dt);

    void OnEnable() override;
    void Update() override;

private:
    struct State { AnimationClip clip; };
    void Enter(const std::string& state, float time);
    bool TakeTransition(bool clipEnded);
    void Sample();
    void RaiseEvents(float from, float to, bool includeFrom);
    void Raise(const std::string& name);

    std::map<std::string, State> m_states;
    std::string m_entry;
    std::vector<AnimatorTransition> m_transitions;
    std::unordered_map<std::string, bool> m_triggers, m_bools;
    std::unordered_map<std::string, std::function<void()>> m_handlers;
    std::string m_state;
    float m_time = 0.f;
    bool m_ended = false;
};

}  // namespace eng
