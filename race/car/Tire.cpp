/*
 * Builds a wheel's visible model and squashes its tire mesh against the ground. Init creates the
 * tire and rim objects, picks the material and probe layers, then sorts the tire's vertices into
 * angular sectors. Each drawn frame Deform casts one ray per sector and eases that sector's
 * vertices in m_vertices towards a scaled rest position before copying them to the mesh. The
 * sector table holds indices into m_vertices, so both must be rebuilt together whenever the mesh
 * changes. Collision callbacks separately keep the contact count and tag.
 */
#include "race/car/Tire.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "core/ApplicationManager.h"
#include "core/config/GameConfig.h"
#include "race/car/CarLayers.h"
#include "race/car/CarMeshes.h"

namespace {
constexpr float kRelax = 0.3f;  // share of the way to the target a vertex moves per frame
}

// A configuration given through SetConfig wins over the application's. The result is null when
// neither exists, so callers bring their own fallback values.
const GameConfig* Tire::Config() const {
    if (m_config) return m_config;
    return ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr;
}

void Tire::Awake() {
    // 20 sectors give 18 degrees each; BuildSectorTable and Deform both rely on this value, so it
    // must match m_nbSubdiv.
    m_angleOffset = 360.f / static_cast<float>(m_nbSubdiv);
    if (!rigidBody) rigidBody = GetComponent<eng::Rigidbody2D>();
}

// Safe to repeat after Init, since the table is cleared first; with no mesh yet it stays empty and
// Deform does nothing.
void Tire::Start() { BuildSectorTable(); }

void Tire::Init(const UnlockableContentScriptable& wheel, bool isOpponent) {
    if (wheel.contentType != UnlockableContentType::WHEEL)
        eng::LogWarning("Tire: '", wheel.id, "' is not a wheel entry; using its wheel look anyway");
    Init(wheel.wheel, isOpponent);
}

void Tire::Init(const WheelModelDatas& wheel, bool isOpponent) {
    if (m_mesh) {
        m_mesh->SetActive(false);  // gone from view now, freed at the end of the frame
        eng::Object::Destroy(m_mesh);
        m_mesh = nullptr;
        m_meshFilter = nullptr;
    }
    m_tireMesh.reset();

    m_mesh = eng::Object::Create("WheelModel", &transform());
    m_mesh->SetLayer(object().layer());
    m_tireMesh = car_meshes::BuildTireMesh(wheel, m_modelRadius);
    m_meshFilter = m_mesh->AddComponent<eng::MeshRenderer>(m_tireMesh, eng::Material::Create(wheel.tireColor));
    eng::Object* rim = eng::Object::Create("Rim", &m_mesh->transform());
    rim->SetLayer(object().layer());
    auto* rimRenderer = rim->AddComponent<eng::MeshRenderer>(car_meshes::BuildRimMesh(wheel, m_modelRadius),
                                                             eng::Material::Create(wheel.rimColor));
    // The rim mesh is drawn with two materials, in this order: rim first, hub second.
    rimRenderer->SetSharedMaterials({eng::Material::Create(wheel.rimColor), eng::Material::Create(wheel.hubColor)});
    m_meshFilter->material()->name = "Tire";

    // A material of its own, so the car's upgrades change this wheel only.
    if (!rigidBody) rigidBody = GetComponent<eng::Rigidbody2D>();
    if (auto* col = GetComponent<eng::Collider>()) tirePhysicsMaterial = col->material();
    ApplyPhysicsMaterial();

    m_isOpponent = isOpponent;
    const GameConfig* config = Config();
    if (isOpponent) {
        m_ownLayerMask = car_layers::GroundMaskOr9(config ? config->game.aIGroundLayerMask : 0, "Tire (opponent)");
        const float s = config ? config->game.opponentSaturation : 0.5f;
        const float o = config ? config->game.opponentOpacity : 0.6f;
        for (auto* r : m_mesh->GetComponentsInChildren<eng::MeshRenderer>(true)) {
            for (int i = 0; i < static_cast<int>(r->sharedMaterials().size()); ++i) {
                eng::Material* m = r->material(i);
                m->SetTransparent(true);
                // The colour is darkened by s but the alpha is replaced, not multiplied: with s
                // 0.5 and o 0.6, a red of 0.8 becomes 0.4 and the alpha 0.6.
                m->color = eng::Color(m->color.r * s, m->color.g * s, m->color.b * s, o);
            }
        }
    } else {
        m_ownLayerMask = car_layers::GroundMaskOr9(config ? config->game.groundLayerMask : 0, "Tire");
    }
    // Negating the comparison lets NaN radii land here too. Nothing is corrected: Deform makes its
    // own check and then treats each sector as free.
    if (!(m_outerRadius > m_innerRadius) || !std::isfinite(m_outerRadius) || !std::isfinite(m_innerRadius)) {
        eng::LogWarning("Tire: probe radii ", m_innerRadius, "..", m_outerRadius, " on '", object().name(),
                        "' leave no room to probe; the tire keeps its shape");
    }
    BuildSectorTable();
}

void Tire::ApplyPhysicsMaterial() {
    if (!std::isfinite(tirePhysicsMaterial.friction) || tirePhysicsMaterial.friction < 0.f) tirePhysicsMaterial.friction = 0.f;
    if (!std::isfinite(tirePhysicsMaterial.bounciness) || tirePhysicsMaterial.bounciness < 0.f)
        tirePhysicsMaterial.bounciness = 0.f;
    if (rigidBody) rigidBody->SetMaterial(tirePhysicsMaterial);
    // The collider is updated only when it carries its own material; otherwise the body's material
    // set above is the one that changes.
    if (auto* col = GetComponent<eng::Collider>(); col && col->hasOwnMaterial()) col->SetMaterial(tirePhysicsMaterial);
}

void Tire::BuildSectorTable() {
    m_listVertexInfos.clear();
    if (!m_tireMesh) return;
    m_vertices = m_tireMesh->vertices();
    m_listVertexInfos.resize(static_cast<size_t>(m_nbSubdiv));
    const glm::vec2 up{0.f, 1.f};
    for (int v = 0; v < static_cast<int>(m_vertices.size()); ++v) {
        const glm::vec3& p = m_vertices[static_cast<size_t>(v)];
        // Signed angle from the mesh's up axis, positive towards -x (counter-clockwise).
        const float a = eng::Mathf::SignedAngle(up, {p.x, p.y});
        for (int i = 0; i < m_nbSubdiv; ++i) {
            const float A = static_cast<float>(i) * m_angleOffset;
            const float half = m_angleOffset * 0.5f;
            // Sectors are centred on their direction and half open, so a border angle belongs to
            // one sector. SignedAngle gives negative values on the +x side, hence the second range
            // shifted by 360: sector 19 is centred on 342, which also covers -27 to -9, so a
            // vertex at -20 lands there. Sector 10 takes both ends of the circle around 180 and
            // -180.
            if ((a >= A - half && a < A + half) || (a >= A - 360.f - half && a < A - 360.f + half)) {
                m_listVertexInfos[static_cast<size_t>(i)].angleVerticesInfos.push_back({v, p});
                break;
            }
        }
    }
}

void Tire::Update() {
    // The squash is only seen: a run without graphics (the autopilot's races) skips its twenty rays.
    if (!eng::Display::Draws()) return;
    Deform();
}

void Tire::Deform() {
    if (!m_tireMesh || m_listVertexInfos.empty()) return;
    // The sector directions are fixed to the mesh, so the wheel's current turn is added to each
    // ray to keep it over its own vertices.
    const float theta = eng::Mathf::Repeat(rigidBody ? rigidBody->rotation() : transform().eulerAngles().z, 360.f);
    const glm::vec3 c3 = transform().position();
    const glm::vec2 centre{c3.x, c3.y};
    const float reach = m_outerRadius - m_innerRadius;
    const bool canProbe = reach > 0.f && std::isfinite(reach) && m_outerRadius > 0.f;
    m_lastMinPressure = 1.f;
    float moved = 0.f;
    for (int i = 0; i < m_nbSubdiv && i < static_cast<int>(m_listVertexInfos.size()); ++i) {
        float p = 1.f;
        if (canProbe) {
            const glm::vec2 d = eng::Mathf::Rotate({0.f, 1.f}, theta + static_cast<float>(i) * m_angleOffset);
            // The ray starts at the inner radius, but the pressure is measured from the centre:
            // with an outer radius of 0.55, a hit 0.44 away gives 0.8. No hit leaves 1, the rest
            // shape.
            eng::RaycastHit2D hit = eng::Physics2D::Raycast(centre + d * m_innerRadius, d, reach, m_ownLayerMask);
            if (hit) p = std::min(1.f, glm::length(hit.point - centre) / m_outerRadius);
        }
        m_lastMinPressure = std::min(m_lastMinPressure, p);
        for (const VertexInfo& vi : m_listVertexInfos[static_cast<size_t>(i)].angleVerticesInfos) {
            glm::vec3& v = m_vertices[static_cast<size_t>(vi.idVertex)];
            // Only x and y shrink with p; z heads for its rest value, so the tire keeps its width.
            // A vertex resting at x 0.5 under p 0.8 aims for 0.4 and moves by -0.03 in the first
            // frame.
            const glm::vec3 step{(vi.basePos.x * p - v.x) * kRelax, (vi.basePos.y * p - v.y) * kRelax,
                                 (vi.basePos.z - v.z) * kRelax};
            v += step;
            moved = std::max(moved, std::fabs(step.x) + std::fabs(step.y) + std::fabs(step.z));
        }
    }
    // A tire at rest (parked, or long in the air) keeps its mesh: no rewrite, no new normals.
    if (moved < 1e-6f) return;
    std::vector<glm::vec3>& out = m_tireMesh->EditVertices();
    // The copy writes into existing elements, so it runs only while both arrays have the same
    // length.
    if (out.size() == m_vertices.size()) std::copy(m_vertices.begin(), m_vertices.end(), out.begin());
    m_tireMesh->RecalculateNormals();
}

void Tire::OnDestroy() {
    m_listVertexInfos.clear();
    m_tireMesh.reset();  // the deformed instance goes with the tire
}

void Tire::OnCollisionEnter(const eng::Collision& c) {
    ++contactCount;
    contactType = c.object ? c.object->tag() : std::string();
}

void Tire::OnCollisionExit(const eng::Collision&) {
    // The floor at 0 keeps an unmatched exit from making the count negative, and the tag survives
    // until the last contact ends.
    contactCount = std::max(0, contactCount - 1);
    if (contactCount == 0) contactType.clear();
}
