// Registration of the drawable components with the render world, and their small helpers.
#include <cmath>

#include "RenderWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"

namespace eng {

RenderWorld& World() {
    // Built on first use, so components can reach it whatever the order of static initialisation.
    static RenderWorld w;
    return w;
}

void MeshRenderer::OnEnable() { RenderWorld::Add(World().meshes, this); }
void MeshRenderer::OnDisable() { RenderWorld::Remove(World().meshes, this); }

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (m_materials.empty()) m_materials.push_back(std::move(m));
    else m_materials[0] = std::move(m);
    // The slot holds a shared material again, so the next material(0) must clone it before handing
    // it out for changes.
    if (!m_instanced.empty()) m_instanced[0] = false;
}

Material* MeshRenderer::material(int index) {
    if (index < 0) index = 0;
    const auto i = static_cast<size_t>(index);
    if (m_materials.size() <= i) m_materials.resize(i + 1);
    if (m_instanced.size() < m_materials.size()) m_instanced.resize(m_materials.size(), false);
    // The first access clones the slot, or creates a material if it is empty; later calls return
    // the same copy. Edits through the pointer thus stay with this renderer, which keeps
    // ownership.
    if (!m_instanced[i]) {
        m_materials[i] = m_materials[i] ? m_materials[i]->Clone() : Material::Create();
        m_instanced[i] = true;
    }
    return m_materials[i].get();
}

void MeshRenderer::SetMaterialInstance(const Material& m) {
    if (m_materials.empty()) m_materials.resize(1);
    m_materials[0] = m.Clone();
    // The flags may lag behind the material list and are grown before being indexed.
    if (m_instanced.size() < m_materials.size()) m_instanced.resize(m_materials.size(), false);
    m_instanced[0] = true;
}

void SpriteRenderer::OnEnable() { RenderWorld::Add(World().sprites, this); }
void SpriteRenderer::OnDisable() { RenderWorld::Remove(World().sprites, this); }

void SpriteRenderer::SetNativeSize(float pixelsPerUnit) {
    if (!texture || pixelsPerUnit <= 0.f) return;
    // uvRect.z and w are the fractions of the texture shown: 256 pixels at 0.5 and 100 pixels per
    // unit make 1.28 units.
    size = {texture->width() * uvRect.z / pixelsPerUnit, texture->height() * uvRect.w / pixelsPerUnit};
}

void TextRenderer::OnEnable() { RenderWorld::Add(World().texts, this); }
void TextRenderer::OnDisable() { RenderWorld::Remove(World().texts, this); }

}  // namespace eng
