#include "engine/Component.h"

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
        m_enabledCalled = true;
        OnEnable();
    } else if (!should && m_enabledCalled) {
        m_enabledCalled = false;
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const { return m_enabledCalled && !IsDestroyed(); }

}  // namespace eng
