#pragma once
// A rope bridge: a row of planks, each hinged to the next, the first and last pinned to the banks.
// The planks are drawn as one mesh rebuilt from their poses every frame (one draw for the bridge).
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/Object.h>
#include <engine/render/Mesh.h>

namespace eng {
class Rigidbody2D;
class HingeJoint2D;
}  // namespace eng

namespace sandbox {

class SandboxBridge : public eng::Component {
public:
    // Planks span from `left` to `right` (the tops of the banks), their top faces flush with them.
    static SandboxBridge* Create(glm::vec2 left, glm::vec2 right, int plankCount);

    const std::vector<eng::Ref<eng::Rigidbody2D>>& planks() const { return m_planks; }
    float plankSpacing() const { return m_spacing; }
    float plankThickness() const { return m_thickness; }
    glm::vec2 leftAnchor() const { return m_left; }
    glm::vec2 rightAnchor() const { return m_right; }
    // World points of the hinges: left bank, between planks, right bank (plankCount + 1 points), as
    // seen from the plank on each hinge's right (the last from the last plank).
    std::vector<glm::vec2> HingePoints() const;

    void LateUpdate() override;

private:
    void Rebuild();
    std::vector<eng::Ref<eng::Rigidbody2D>> m_planks;
    std::shared_ptr<eng::Mesh> m_mesh;
    glm::vec2 m_left{0.f}, m_right{0.f};
    float m_spacing = 1.f;
    float m_thickness = 0.24f;
};

}  // namespace sandbox
