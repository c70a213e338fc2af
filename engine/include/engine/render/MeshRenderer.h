#pragma once
// Draws a mesh at its object's transform, material k on sub-mesh k (the last material serves any
// extra sub-meshes).
#include <limits>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace eng {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) : mesh(std::move(mesh)) {
        if (mat) m_materials.push_back(std::move(mat));
    }

    std::shared_ptr<Mesh> mesh;
    bool castShadows = false;  // kept for content; nothing casts shadows
    int sortingOrder = 0;      // among transparent renderers: higher draws later
    // For a solid background surface (a distant ridge): the mesh covers, without holes, everything
    // from this local height down to its lowest point over its whole width, in the plane of its
    // bounds' centre. The renderer then skips the pixels it hides when drawing the farther
    // background and the sky. NaN: no such promise.
    float solidBelow = std::numeric_limits<float>::quiet_NaN();

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> mats) { m_materials = std::move(mats); m_instanced.clear(); }
    std::shared_ptr<Material> sharedMaterial() const { return m_materials.empty() ? nullptr : m_materials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of material i (made on first call), so edits touch it alone.
    Material* material(int index = 0);
    // Gives the renderer a private copy of `m` as material 0.
    void SetMaterialInstance(const Material& m);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<Material>> m_materials;
    std::vector<bool> m_instanced;
};

}  // namespace eng
