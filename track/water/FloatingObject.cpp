/*
 * Applies buoyancy and drag to a body as it passes through water triggers. Entering the first
 * trigger switches to water drag, each stay callback computes and adds the lift, and leaving the
 * last one restores air drag. The contact count m_inWater links these steps, so pools that overlap
 * or touch do not reset the drag early.
 */
#include "track/water/FloatingObject.h"

#include <algorithm>
#include <cmath>

#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

namespace {
constexpr float kMinExtent = 1e-4f;
}

void FloatingObject::Awake() {
    if (m_applyLocalScale) {
        const glm::vec3 s = transform().localScale();
        // The volume is scaled in place, so running this twice would apply the scale twice.
        m_volume = {m_volume.x * s.x, m_volume.y * s.y};
    }
    if (!m_rigidbody2D) m_rigidbody2D = GetComponent<eng::Rigidbody2D>();
}

void FloatingObject::Init(float d, glm::vec3 s) {
    m_applyLocalScale = true;
    m_rigidbody2D = GetComponent<eng::Rigidbody2D>();
    m_waterDensityMultiplier = d;
    if (auto* col = GetComponent<eng::Collider>()) {
        // World bounds hold the object's own scale already; the group's scale comes through `s`.
        const glm::vec2 size = col->bounds().size();
        m_volume = size * s.x;
    }
}

eng::Rigidbody2D* FloatingObject::Body() {
    // Looked up again while still null, which covers a rigidbody added after Awake.
    if (!m_rigidbody2D) m_rigidbody2D = GetComponent<eng::Rigidbody2D>();
    return m_rigidbody2D;
}

WaterBox FloatingObject::BoxOf(const eng::Collider& water) {
    const eng::Bounds2D b = water.bounds();
    return {b.min().x, b.max().x, b.min().y, b.max().y};
}

glm::vec2 FloatingObject::BuoyancyForce(const WaterBox& water, glm::vec2 pos, float rotationDeg, glm::vec2 volume,
                                        float density, glm::vec2 gravity) {
    // Extent of the turned rectangle: a bare rotation of the (width, height) vector can have a zero
    // component (a square at 45 degrees) and would divide by zero below.
    const float a = glm::radians(rotationDeg);
    const float c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    const float w = std::abs(volume.x) * c + std::abs(volume.y) * s;
    const float h = std::abs(volume.x) * s + std::abs(volume.y) * c;
    // Written as negated comparisons so that NaN is rejected as well.
    if (!(w > kMinExtent) || !(h > kMinExtent) || !std::isfinite(w) || !std::isfinite(h)) return {0.f, 0.f};

    // Sums how far the box sticks out on either side. A box 2 wide centred at 0 in water starting
    // at -0.5 sticks out by 0.5, so fx becomes 0.75.
    const float outX = std::max(water.left - (pos.x - w * 0.5f), 0.f) + std::max((pos.x + w * 0.5f) - water.right, 0.f);
    const float outY = std::max(water.bottom - (pos.y - h * 0.5f), 0.f) + std::max((pos.y + h * 0.5f) - water.top, 0.f);
    const float fx = std::clamp(1.f - outX / w, 0.f, 1.f);
    const float fy = std::clamp(1.f - outY / h, 0.f, 1.f);
    // Turning does not change the area, so the unturned sides are used. A 1 by 1 box half under
    // water, with density 2 and gravity -10, gets a lift of 10.
    const float up = -volume.x * fx * volume.y * fy * density * gravity.y;
    if (!std::isfinite(up)) return {0.f, 0.f};
    return {0.f, up};
}

void FloatingObject::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().CompareTag("Water")) return;
    if (m_inWater++ > 0) return;
    if (auto* rb = Body()) {
        rb->SetLinearDrag(kWaterLinearDrag);
        rb->SetAngularDrag(kWaterAngularDrag);
    }
}

void FloatingObject::OnTriggerExit(eng::Collider& other) {
    // The zero test keeps an exit without a counted entry from driving the count negative.
    if (!other.object().CompareTag("Water") || m_inWater == 0) return;
    if (--m_inWater > 0) return;
    m_lastForce = {0.f, 0.f};
    // Out over an end of the water (not just bobbing up through its surface): a stray.
    const WaterBox box = BoxOf(other);
    const float x = transform().position().x;
    if (m_strayLayer >= 0 && !m_strayed && (x < box.left || x > box.right)) {
        m_strayed = true;
        object().SetLayer(m_strayLayer);
    }
    if (auto* rb = Body()) {
        rb->SetLinearDrag(kAirLinearDrag);
        rb->SetAngularDrag(kAirAngularDrag);
    }
}

void FloatingObject::OnTriggerStay(eng::Collider& other) {
    if (!other.object().CompareTag("Water")) return;
    eng::Rigidbody2D* rb = Body();
    if (!rb) return;
    const glm::vec3 p = transform().position();
    // Runs once per overlapped trigger: the forces add up on the body, while m_lastForce holds
    // just the latest.
    m_lastForce = BuoyancyForce(BoxOf(other), {p.x, p.y}, rb->rotation(), m_volume, m_waterDensityMultiplier,
                                eng::Physics2D::gravity());
    if (m_lastForce.y != 0.f) rb->AddForce(m_lastForce, eng::ForceMode2D::Force);
}
