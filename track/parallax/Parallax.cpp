/*
 * Shifts an object against its parent's movement, measured from positions captured once at setup.
 */
#include "track/parallax/Parallax.h"

void ParallaxElement::SetupParallax() {
    m_baseLocalPos = transform().localPosition();
    const eng::Transform* parent = transform().parent();
    m_parentBasePos = parent ? parent->position() : glm::vec3(0.f);
    m_parallaxSetup = true;
}

// At speed 0.25, a parent moving 10 shifts the local position by -2.5; speed 0 keeps it fixed to
// the parent.
void ParallaxElement::Follow() {
    const eng::Transform* parent = transform().parent();
    const glm::vec3 now = parent ? parent->position() : glm::vec3(0.f);
    transform().SetLocalPosition(m_baseLocalPos + (m_parentBasePos - now) * m_speedParallax);
}

void ParallaxElement::Update() {
    // Setup waits for canInput when one is set; following starts an update later.
    if (!m_parallaxSetup) {
        if (!canInput || canInput()) SetupParallax();
        return;
    }
    Follow();
}

void ParallaxManager::Awake() { SetGlobalSpeed(1.f); }

void ParallaxManager::SetGlobalSpeed(float v) {
    m_globalSpeed = v;
    for (auto& e : m_parallaxElements)
        if (auto* p = e.get()) p->MultiplySpeed(v);
}
