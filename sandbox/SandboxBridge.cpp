/*
 * Builds a deck of hinged planks as a chain of rigid bodies and draws it, ropes included, as a
 * single mesh. Create lays the planks along the straight line between the banks, joins each to its
 * left neighbour and builds the first mesh. After that physics moves the planks, and LateUpdate
 * regenerates the vertices from their poses. Joints, hinge points and drawing all use the same
 * spacing and thickness, which keeps them aligned.
 */
#include "sandbox/SandboxBridge.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/Str.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Joint2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>

#include "sandbox/SandboxMeshes.h"

namespace sandbox {

using namespace eng;

namespace {
constexpr int kBridgeLayer = 10;   // bridge planks
constexpr float kPlankMass = 4.f;
constexpr float kDeckDepth = 2.7f;  // along z, a little wider than the road
// Half of kDeckDepth, which puts the ropes right on the deck's edges.
constexpr float kRopeZ = 1.35f;    // hand ropes run between the posts on both sides
constexpr float kRopeHeight = 0.95f;
}  // namespace

SandboxBridge* SandboxBridge::Create(glm::vec2 left, glm::vec2 right, int plankCount) {
    // At least one plank, since the spacing divides by the count.
    plankCount = std::max(1, plankCount);
    Object* root = Object::Create("Bridge");
    auto* bridge = root->AddComponent<SandboxBridge>();
    bridge->m_left = left;
    bridge->m_right = right;
    // Measured along x, not along the slope: banks 12 apart with 8 planks give 1.5. `right` has to
    // lie to the right of `left`.
    bridge->m_spacing = (right.x - left.x) / static_cast<float>(plankCount);
    const float s = bridge->m_spacing, th = bridge->m_thickness;
    const float slope = (right.y - left.y) / (right.x - left.x);

    Rigidbody2D* previous = nullptr;
    for (int i = 0; i < plankCount; ++i) {
        // Plank centres sit half a spacing in from their hinges: with left.x = 0 and a spacing of
        // 1.5 they are at 0.75, 2.25 and so on. The height is lowered by half the thickness so
        // that the top faces, not the centres, lie on the bank line.
        const float x = left.x + s * (static_cast<float>(i) + 0.5f);
        const float y = left.y + slope * (x - left.x) - th * 0.5f;
        // Planks are root objects: a body never sits under another body's transform.
        Object* p = Object::Create(Cat("Plank", i));
        p->SetTag("Bridge");
        p->SetLayer(kBridgeLayer);
        p->transform().SetPosition({x, y, 0.f});
        auto* rb = p->AddComponent<Rigidbody2D>();
        auto* box = p->AddComponent<BoxCollider2D>();
        // A small gap keeps neighbours from grinding on each other as the deck bends.
        box->SetSize({s - 0.05f, th});
        box->SetMaterial({0.9f, 0.f});
        rb->SetMass(kPlankMass);
        rb->SetAngularDrag(0.5f);
        auto* hinge = p->AddComponent<HingeJoint2D>();
        // The hinge is at the plank's top left, half a spacing from the centre. The box is 0.05
        // shorter than the spacing, so the anchor lies 0.025 beyond its edge, in the middle of the
        // gap.
        hinge->SetAnchor({-s * 0.5f, th * 0.5f});
        hinge->SetConnectedBody(previous);  // null: pinned to the bank
        // The last plank carries a second hinge with no connected body, which holds its right end
        // to the far bank. A single plank gets both pins.
        if (i == plankCount - 1) {
            auto* end = p->AddComponent<HingeJoint2D>();
            end->SetAnchor({s * 0.5f, th * 0.5f});
        }
        bridge->m_planks.push_back(rb);
        previous = rb;
    }

    bridge->m_mesh = std::make_shared<Mesh>();
    bridge->m_mesh->name = "BridgeDeck";
    // The renderer shares this mesh object, so Rebuild must refill it in place; pointing m_mesh at
    // a new one would leave the old deck on screen.
    root->AddComponent<MeshRenderer>(bridge->m_mesh, Material::Create(Colors::White));
    bridge->Rebuild();
    return bridge;
}

// Takes the left end of each living plank, then the right end of the last, so 8 planks give 9
// points. A destroyed plank adds no point.
std::vector<glm::vec2> SandboxBridge::HingePoints() const {
    std::vector<glm::vec2> pts;
    for (const auto& ref : m_planks) {
        const Rigidbody2D* rb = ref.get();
        if (!rb) continue;
        const Transform& t = rb->transform();
        pts.push_back(glm::vec2(t.TransformPoint({-m_spacing * 0.5f, m_thickness * 0.5f, 0.f})));
    }
    if (!m_planks.empty())
        if (const Rigidbody2D* last = m_planks.back().get())
            pts.push_back(glm::vec2(last->transform().TransformPoint({m_spacing * 0.5f, m_thickness * 0.5f, 0.f})));
    return pts;
}

// Runs after the frame's Update calls, so the mesh shows the poses the frame ends with.
void SandboxBridge::LateUpdate() { Rebuild(); }

void SandboxBridge::Rebuild() {
    MeshBuilder b;
    const Color woodA = ColorFromHex("#B07A45"), woodB = ColorFromHex("#9A6838"), rope = ColorFromHex("#D9C08C");
    int i = 0;
    for (const auto& ref : m_planks) {
        const Rigidbody2D* rb = ref.get();
        if (!rb) continue;
        // The plank's world matrix is baked into the vertices. The bridge object itself must
        // therefore stay at the origin, or the drawing would shift away from the colliders.
        const glm::mat4 xf = rb->transform().localToWorld();
        b.Box({0.f, 0.f, 0.f}, {m_spacing - 0.05f, m_thickness, kDeckDepth}, (i++ % 2) ? woodA : woodB, xf);
        // Two stringers under the deck.
        for (float z : {-1.f, 1.f})
            b.Box({0.f, -m_thickness * 0.6f, z}, {m_spacing, 0.08f, 0.12f}, ColorFromHex("#6E4A2A"), xf);
    }
    // Hand ropes through the hinge points, lifted, with a cord down to the deck at every hinge.
    const std::vector<glm::vec2> pts = HingePoints();
    for (size_t k = 0; k < pts.size(); ++k) {
        for (float z : {-kRopeZ, kRopeZ}) {
            // Built in world space without the plank's matrix, so the cords stay upright however
            // the deck tilts.
            const glm::vec3 lo(pts[k], z), hi = lo + glm::vec3(0.f, kRopeHeight, 0.f);
            b.Box((lo + hi) * 0.5f, {0.035f, kRopeHeight, 0.035f}, rope);
            if (k + 1 < pts.size()) {
                const glm::vec3 next(pts[k + 1] + glm::vec2(0.f, kRopeHeight), z);
                const glm::vec3 d = next - hi;
                const float len = glm::length(d);
                // A unit laid along x is moved to the midpoint of the two cord tops and turned to
                // their slope: a step of (1.5, 1.5) gives 45 degrees. The extra 0.04 of length
                // closes the cracks where the rope bends.
                const glm::mat4 xf = glm::rotate(glm::translate(glm::mat4(1.f), (hi + next) * 0.5f), std::atan2(d.y, d.x),
                                                 glm::vec3(0, 0, 1));
                b.Box({0.f, 0.f, 0.f}, {len + 0.04f, 0.06f, 0.06f}, rope, xf);
            }
        }
    }
    b.WriteTo(*m_mesh);
}

}  // namespace sandbox
