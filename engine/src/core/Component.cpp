/*
 * Turns changes of the enabled flag into Awake, OnEnable and OnDisable calls, and caches cast
 * tests by type. m_enabledCalled records that OnEnable has no matching OnDisable yet, so
 * SetEnabled repeats neither.
 */
#include "engine/Component.h"

#include <typeinfo>
#include <unordered_map>

#include "EngineImpl.h"

namespace eng {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_object) return;
    auto& im = CurrentImpl();
    const bool should = enabled && m_object->activeInHierarchy() && !IsDestroyed();
    if (should && !m_enabledCalled) {
        if (!m_awoken) { m_awoken = true; Awake(); }
        im.MarkEnabled(*this);
        // Set before the callback, so a component that disables itself inside OnEnable still gets
        // its OnDisable.
        m_enabledCalled = true;
        OnEnable();
    } else if (!should && m_enabledCalled) {
        m_enabledCalled = false;
        OnDisable();
    }
}

namespace detail {
bool MayCast(const std::type_info& target, const Component& c, bool (*test)(const Component&)) {
    struct Key {
        const std::type_info* target;
        const std::type_info* type;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.target) * 31u ^ std::hash<const void*>()(k.type);
        }
    };
    // Holds one answer per pair of target and dynamic type, so test must depend on the type alone,
    // not on the object's state; thread_local spares a lock.
    thread_local std::unordered_map<Key, bool, Hash> known;
    const auto [it, fresh] = known.try_emplace(Key{&target, &typeid(c)}, false);
    if (fresh) it->second = test(c);
    return it->second;
}
}  // namespace detail

bool Component::isActiveAndEnabled() const { return m_enabledCalled && !IsDestroyed(); }

}  // namespace eng
