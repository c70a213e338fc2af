/*
 * Prepares the rocks under two optional parents to float, handing each one the same density
 * multiplier and the group's local scale; only rocks under the single parent are also announced
 * through the callback.
 */
#include "track/obstacles/PhysicsRocks.h"

#include <engine/Object.h>

#include "track/water/FloatingObject.h"

namespace {
// Reuses a component already present, so repeating Init adds no second one.
FloatingObject* FloatingOf(eng::Object& o) {
    auto* f = o.GetComponent<FloatingObject>();
    return f ? f : o.AddComponent<FloatingObject>();
}
}  // namespace

void PhysicsRocks::Init() {
    const glm::vec3 scale = transform().localScale();
    if (m_singleTransform) {
        for (eng::Transform* child : m_singleTransform->children()) {
            FloatingOf(child->object())->Init(m_waterDensityMultiplier, scale);
            if (onSingleRockPrepared) onSingleRockPrepared(child->object());
        }
    }
    if (m_multiTransofrm) {
        for (eng::Transform* child : m_multiTransofrm->children())
            FloatingOf(child->object())->Init(m_waterDensityMultiplier, scale);
    }
}
