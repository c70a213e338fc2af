#pragma once
// Scene objects: a name, tag, layer, active flag, a transform in a parent/child hierarchy and a list of
// components. Objects belong to the scene that was active when they were created, unless marked to
// survive scene changes. Destroy() takes effect at the end of the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Transform.h"

namespace eng {

class Component;
namespace detail {
template <class T> constexpr std::uint8_t FrameHooksOf();  // engine/Component.h

// Whether `c` can be cast to the type `target` names, remembered per (target, dynamic type of c): a
// failed dynamic_cast walks the whole class hierarchy comparing type names, and most components a
// search looks at are not what it looks for. `test` makes the cast the first time.
bool MayCast(const std::type_info& target, const Component& c, bool (*test)(const Component&));
template <class T, class C> T* CastTo(C* c) {
    const bool may = MayCast(typeid(T), *c, [](const Component& x) { return dynamic_cast<const T*>(&x) != nullptr; });
    return may ? dynamic_cast<T*>(c) : nullptr;
}
}  // namespace detail

class Object {
public:
    // Creates an active object in the active scene, optionally under a parent.
    static Object* Create(std::string name = "Object", Transform* parent = nullptr);
    // Marks the object, its children and their components for destruction at the end of the frame
    // (or once `delaySeconds` of game time have passed). Null is ignored.
    static void Destroy(Object* o, float delaySeconds = 0.f);
    static void Destroy(Component* c);
    // Keeps a root object (and its children) alive across scene loads.
    static void DontDestroyOnLoad(Object* o);
    // Active objects only unless includeInactive; components must be enabled unless includeInactive.
    template <class T> static T* FindObjectOfType(bool includeInactive = false);
    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    static Object* Find(std::string_view name);  // first active object with this name
    static std::vector<Object*> FindWithTag(std::string_view tag);

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    std::uint64_t id() const { return m_id; }
    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string t) { m_tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return m_tag == t; }
    int layer() const { return m_layer; }
    void SetLayer(int layer);  // 0..31
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroyed() const { return m_destroyPending; }
    bool persistent() const { return m_persistent; }
    int sceneIndex() const { return m_scene; }  // build index of the owning scene, -1 when persistent

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    template <class T, class... A> T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c), detail::FrameHooksOf<T>());
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = detail::CastTo<T>(c.get()); t && !IsPendingRemoval(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (auto* t = detail::CastTo<T>(c.get()); t && !IsPendingRemoval(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first. Inactive children are skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : m_transform.children())
            if (auto* t = ch->object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &m_transform; t; t = t->parent())
            if (auto* c = t->object().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Life token for weak references (see Ref<T>): expires when the object is freed.
    std::weak_ptr<const void> lifeToken() const { return m_life; }

private:
    friend class Engine;
    friend class Transform;
    Object(std::uint64_t id, std::string name, int scene);
    void Attach(std::unique_ptr<Component> c, std::uint8_t frameHooks);
    void OnParentChanged();  // persistence follows the root; active state may change
    static bool IsPendingRemoval(const Component* c);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : m_components)  // straight into `out`: no list per object
            if (auto* t = detail::CastTo<T>(c.get()); t && !IsPendingRemoval(c.get())) out.push_back(t);
        for (Transform* ch : m_transform.children()) ch->object().CollectInChildren<T>(out, includeInactive);
    }
    static std::vector<Object*> AllObjects();

    std::uint64_t m_id;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_destroyPending = false;
    bool m_unlinked = false;  // destroyed and out of the hierarchy; freed at the engine's next sweep
    bool m_persistent = false;
    int m_scene = -1;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

// Weak reference to an Object or Component: null once the target was freed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : m_p(p), m_life(p ? p->lifeToken() : std::weak_ptr<const void>{}) {}
    T* get() const { return m_life.expired() ? nullptr : m_p; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }

private:
    T* m_p = nullptr;
    std::weak_ptr<const void> m_life;
};

template <class T> T* Object::FindObjectOfType(bool includeInactive) {
    for (Object* o : AllObjects()) {
        if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}
template <class T> std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Object* o : AllObjects()) {
        if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (auto* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace eng
