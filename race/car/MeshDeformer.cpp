/*
 * Pushes mesh vertices away from nearby ground and lets them spring back. Start copies the mesh's
 * vertices into a rest array and a working array; the fixed step casts rays and adds to per-vertex
 * velocities; Update turns those velocities into movement and writes the working array to the
 * mesh. The arrays run in parallel, index for index, so they must keep the same length.
 */
#include "race/car/MeshDeformer.h"

#include <cmath>

#include <glm/geometric.hpp>

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/Time.h>
#include <engine/math/Mathf.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "core/ApplicationManager.h"
#include "core/config/GameConfig.h"
#include "race/car/CarLayers.h"

void MeshDeformer::Start() {
    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer || !renderer->mesh) {
        eng::LogWarning("MeshDeformer: '", object().name(), "' has no mesh to deform");
        return;
    }
    m_mesh = renderer->mesh;
    m_uniformScale = transform().localScale().x;
    // The negated comparison also catches NaN, and zero must not get through because Update
    // divides by the scale.
    if (!(std::fabs(m_uniformScale) > 1e-6f) || !std::isfinite(m_uniformScale)) {
        eng::LogWarning("MeshDeformer: '", object().name(), "' has scale ", m_uniformScale, "; deforming at scale 1");
        m_uniformScale = 1.f;
    }
    m_original = m_mesh->vertices();
    m_displaced = m_original;
    m_velocities.assign(m_original.size(), glm::vec3(0.f));
    if (!m_maskSet) {
        const std::uint32_t configured =
            ApplicationManager::isInitialized() ? ApplicationManager::config().game.groundLayerMask : 0u;
        m_mask = car_layers::GroundMaskOr9(configured, "MeshDeformer");
    }
}

void MeshDeformer::FixedUpdate() {
    if (!m_mesh || numRay <= 0) return;
    const glm::vec3 pos = transform().position();
    // Integer division: 8 rays stand 45 degrees apart, while 7 stand 51 apart and leave a last gap
    // of 54.
    const int stepDegrees = 360 / numRay;
    const float f = m_forceOnCollision * eng::Time::FixedDeltaTime();
    for (int i = 0; i < numRay; ++i) {
        const glm::vec2 dir = eng::Mathf::Rotate({1.f, 0.f}, static_cast<float>(stepDegrees * i));
        eng::RaycastHit2D hit = eng::Physics2D::Raycast({pos.x, pos.y}, dir, 1.5f, m_mask);
        if (!hit) continue;
        const glm::vec2 p = hit.point + hit.normal * m_forceOffset;
        AddDeformingForce({p.x, p.y, pos.z}, f);
        AddDeformingForce({p.x, p.y, pos.z + 0.5f}, f);
        AddDeformingForce({p.x, p.y, pos.z - 0.5f}, f);
    }
}

void MeshDeformer::AddDeformingForce(const glm::vec3& worldPoint, float force) {
    if (!m_mesh) return;
    const glm::vec3 local = transform().InverseTransformPoint(worldPoint);
    const float dt = eng::Time::DeltaTime();
    for (size_t i = 0; i < m_displaced.size(); ++i) {
        const glm::vec3 v = (m_displaced[i] - local) * m_uniformScale;
        const float len = glm::length(v);
        if (len <= 1e-5f) continue;  // a vertex on the point has no direction to go
        // v / len is the direction, and the force falls with squared distance: at length 1 half of
        // it arrives, at length 3 a tenth.
        m_velocities[i] += v / len * (force / (1.f + len * len)) * dt;
    }
}

void MeshDeformer::Update() {
    if (!m_mesh || m_displaced.size() != m_mesh->vertices().size()) return;
    const float dt = eng::Time::DeltaTime();
    for (size_t i = 0; i < m_displaced.size(); ++i) {
        glm::vec3& vel = m_velocities[i];
        vel -= (m_displaced[i] - m_original[i]) * m_uniformScale * m_springForce * dt;
        vel *= 1.f - m_damping * dt;
        // Velocities are kept in scaled units, so dividing by the scale turns the step back into
        // mesh space.
        m_displaced[i] += vel * (dt / m_uniformScale);
    }
    auto& out = m_mesh->EditVertices();
    std::copy(m_displaced.begin(), m_displaced.end(), out.begin());
    m_mesh->RecalculateNormals();
}
