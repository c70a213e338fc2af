#pragma once
// One wheel of a car: the physical wheel body plus a visible tire whose mesh flattens where the
// ground presses into it. The tire is cut into angular sectors ("beams") around its centre; every
// frame each sector probes the ground with a short ray along its direction (the directions turn with
// the wheel) and pulls its vertices towards the centre in proportion to how close the ground is, 30 %
// of the way per frame, so the rubber springs back over a few frames once free.
//
// The tire also counts the colliders it touches and remembers the tag of the last one: the car uses
// them to know whether it stands on the ground or on a bridge.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics2D.h>

#include "core/catalog/UnlockableContent.h"

namespace eng {
class Mesh;
class MeshRenderer;
class Rigidbody2D;
class Object;
}  // namespace eng
class GameConfig;

class Tire : public eng::Component {
public:
    struct VertexInfo {
        int idVertex = 0;
        glm::vec3 basePos{0.f};  // rest position in the mesh's own space
    };
    struct Beam {
        std::vector<VertexInfo> angleVerticesInfos;
    };

    eng::Rigidbody2D* rigidBody = nullptr;
    int contactCount = 0;
    std::string contactType;  // tag of the last collider touched, "" when nothing is touched
    eng::PhysicsMaterial2D tirePhysicsMaterial;

    // Where the probe rays start and end, from the wheel centre in world units. The car sets them
    // from its wheel radius: the rubber reaches further than the wheel's collider, so it squashes.
    float m_innerRadius = 0.2f;
    float m_outerRadius = 0.55f;

    // The configuration the probe layers and the opponents' tint are read from; the running
    // application's when not set.
    void SetConfig(const GameConfig* config) { m_config = config; }
    // Visible size of the tire model (the radius the catalog's unit wheel is scaled to).
    void SetModelRadius(float radius) { m_modelRadius = radius; }

    // (Re)builds the tire for a catalog wheel: its model, its own physics material (so upgrades
    // change this wheel only), the probe layers and the sector table.
    void Init(const UnlockableContentScriptable& wheel, bool isOpponent);
    // Same from a bare look (tests, previews).
    void Init(const WheelModelDatas& wheel, bool isOpponent);

    // Applies tirePhysicsMaterial to the wheel's body (after changing its friction).
    void ApplyPhysicsMaterial();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnCollisionEnter(const eng::Collision& c) override;
    void OnCollisionExit(const eng::Collision& c) override;

    // The deformation of one frame (Update calls it).
    void Deform();
    void BuildSectorTable();

    int nbSubdiv() const { return m_nbSubdiv; }
    float angleOffset() const { return m_angleOffset; }
    const std::vector<Beam>& beams() const { return m_listVertexInfos; }
    eng::LayerMask ownLayerMask() const { return m_ownLayerMask; }
    bool isOpponent() const { return m_isOpponent; }
    eng::Mesh* tireMesh() const { return m_tireMesh.get(); }
    eng::Object* model() const { return m_mesh; }
    eng::MeshRenderer* meshFilter() const { return m_meshFilter; }
    // Lowest probe fraction of the last frame (1 = nothing within reach), for tests and effects.
    float lastMinPressure() const { return m_lastMinPressure; }

private:
    const GameConfig* Config() const;

    eng::Object* m_mesh = nullptr;
    eng::MeshRenderer* m_meshFilter = nullptr;
    std::shared_ptr<eng::Mesh> m_tireMesh;
    std::vector<glm::vec3> m_vertices;
    int m_nbSubdiv = 20;
    float m_angleOffset = 18.f;
    std::vector<Beam> m_listVertexInfos;
    eng::LayerMask m_ownLayerMask = eng::Physics2D::MaskOf(9);
    bool m_isOpponent = false;
    const GameConfig* m_config = nullptr;
    float m_modelRadius = 0.55f;
    float m_lastMinPressure = 1.f;
};
