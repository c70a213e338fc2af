/*
 * Records where an object has been, as points that expire with age and are added once it has moved
 * far enough.
 */
#include "engine/render/TrailRenderer.h"

#include <glm/geometric.hpp>

#include "RenderWorld.h"
#include "engine/Time.h"

namespace eng {

void TrailRenderer::OnEnable() {
    RenderWorld::Add(World().trails, this);
    Clear();  // no streak from where the object was when it was switched off
}

void TrailRenderer::OnDisable() { RenderWorld::Remove(World().trails, this); }

void TrailRenderer::Clear() { m_points.clear(); }

void TrailRenderer::LateUpdate() { Sample(Time::TimeSinceStart()); }

void TrailRenderer::Sample(double now) {
    m_now = now;
    const double life = std::max(0.f, time);
    // Points are stored oldest first, so the expired ones form a run at the front.
    size_t drop = 0;
    while (drop < m_points.size() && now - m_points[drop].born > life) ++drop;
    if (drop) m_points.erase(m_points.begin(), m_points.begin() + static_cast<long>(drop));
    // Comes after the expiry, so a trail that stops emitting still fades out.
    if (!emitting) return;
    const glm::vec3 p = transform().position();
    if (m_points.empty() || glm::length(p - m_points.back().pos) >= minVertexDistance) m_points.push_back({p, now});
}

}  // namespace eng
