#pragma once
// Base of everything attached to an Object. The engine calls, in order:
//   Awake       once, when added to an active object (or when the object first becomes active)
//   OnEnable    each time the component becomes enabled and its object active
//   Start       once, before the component's first FixedUpdate/Update
//   FixedUpdate every physics step (1/90 s by default), then the physics contact callbacks
//   Update      every frame;  routines resume after it;  LateUpdate every frame after that
//   OnDisable   when disabled or its object deactivated (also before OnDestroy)
//   OnDestroy   at the end of the frame in which it (or its object) was destroyed
//   OnApplicationPause(bool) / OnApplicationQuit  on app life-cycle changes, to every live component
// Hooks run only while the component is enabled and its object active in the hierarchy.
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace eng {

class Collider;
struct Collision;

namespace detail {
// The per-frame hooks a component type overrides: the frame loop calls only those. Decided from the
// type at AddComponent: `&T::Update` names Component's own only when no class between them declares it.
// A hook that cannot be named from here (a private override, an overload set) counts as overridden.
enum FrameHook : std::uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4 };
template <class T> constexpr bool OverridesFixedUpdate() {
    if constexpr (requires { &T::FixedUpdate; })
        return !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    else
        return true;
}
template <class T> constexpr bool OverridesUpdate() {
    if constexpr (requires { &T::Update; })
        return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    else
        return true;
}
template <class T> constexpr bool OverridesLateUpdate() {
    if constexpr (requires { &T::LateUpdate; })
        return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    else
        return true;
}
template <class T> constexpr std::uint8_t FrameHooksOf() {
    return static_cast<std::uint8_t>((OverridesFixedUpdate<T>() ? kFixedUpdateHook : 0) |
                                     (OverridesUpdate<T>() ? kUpdateHook : 0) |
                                     (OverridesLateUpdate<T>() ? kLateUpdateHook : 0));
}
}  // namespace detail

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Object& object() const { return *m_object; }
    Transform& transform() const { return m_object->transform(); }
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool IsDestroyed() const { return m_destroyPending || m_object->IsDestroyed(); }

    template <class T> T* GetComponent() const { return m_object->GetComponent<T>(); }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        return m_object->GetComponentInChildren<T>(includeInactive);
    }
    template <class T> T* GetComponentInParent() const { return m_object->GetComponentInParent<T>(); }

    // Starts a routine owned by this component; it runs at once up to its first wait.
    // Returns an empty handle if the routine finished without waiting or the component is inactive.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle& h);  // clears h; stopping a finished routine does nothing
    void StopAllRoutines();
    bool IsRunning(RoutineHandle h) const;

    std::weak_ptr<const void> lifeToken() const { return m_life; }

    // Life cycle, see the top of this file.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Physics notifications (delivered after the step in which they happened).
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

private:
    friend class Object;
    friend class Engine;
    Object* m_object = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enabledCalled = false;  // OnEnable delivered and OnDisable not yet
    bool m_destroyPending = false;
    std::uint8_t m_frameHooks = 0;  // detail::FrameHook bits, set when attached
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

}  // namespace eng
