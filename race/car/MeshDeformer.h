#pragma once
// Dents a mesh where the ground comes close, with spring physics: rays around the object find the
// ground, push the nearby vertices away with a force that falls off with distance, and every vertex
// springs back to its rest place with damping. Which objects carry it is up to their templates.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/physics/Physics2D.h>

namespace eng {
class Mesh;
}

class MeshDeformer : public eng::Component {
public:
    float m_uniformScale = 1.f;
    float m_springForce = 20.f;
    float m_damping = 5.f;
    float m_forceOffset = 0.1f;
    float m_forceOnCollision = 10.f;
    int numRay = 8;

    // The ground layers the rays hit; the running configuration's groundLayerMask when unset.
    void SetGroundMask(eng::LayerMask mask) { m_mask = mask; m_maskSet = true; }

    void Start() override;
    void FixedUpdate() override;
    void Update() override;

    // Pushes vertices away from a world point; `force` is already scaled by the step.
    void AddDeformingForce(const glm::vec3& worldPoint, float force);

    const std::vector<glm::vec3>& displacedVertices() const { return m_displaced; }
    const std::vector<glm::vec3>& originalVertices() const { return m_original; }

private:
    std::shared_ptr<eng::Mesh> m_mesh;
    std::vector<glm::vec3> m_original, m_displaced, m_velocities;
    eng::LayerMask m_mask = 0;
    bool m_maskSet = false;
};
