/*
 * Gives materials access to properties by name. A few names map to plain fields, which can also be
 * set directly; others go into maps for colours and floats, so both ways of access see one value.
 */
#include "engine/render/Material.h"

namespace eng {

std::shared_ptr<Material> Material::Create(Color c, bool lit) { return std::make_shared<Material>(c, lit); }

std::shared_ptr<Material> Material::Clone() const { return std::make_shared<Material>(*this); }

// Sets blending, depth writing and queue together, overwriting values chosen earlier for these
// three.
void Material::SetTransparent(bool on) {
    if (on) {
        blend = BlendMode::Alpha;
        depthWrite = false;
        renderQueue = RenderQueue::Transparent;
    } else {
        blend = BlendMode::Opaque;
        depthWrite = true;
        renderQueue = RenderQueue::Geometry;
    }
}

void Material::SetColor(const std::string& prop, Color c) {
    if (prop == "_Color") color = c;
    else m_colors[prop] = c;
}

Color Material::GetColor(const std::string& prop) const {
    if (prop == "_Color") return color;
    auto it = m_colors.find(prop);
    return it == m_colors.end() ? Colors::Black : it->second;
}

void Material::SetFloat(const std::string& prop, float v) {
    if (prop == "_Saturation") saturation = v;
    else if (prop == "_Opacity") opacity = v;
    else if (prop == "_Cutoff") alphaCutoff = v;
    else if (prop == "_Speed") waveSpeed = v;
    else m_floats[prop] = v;
}

// The fallback applies only to names missing from the map; the four field-backed names return
// their field.
float Material::GetFloat(const std::string& prop, float fallback) const {
    if (prop == "_Saturation") return saturation;
    if (prop == "_Opacity") return opacity;
    if (prop == "_Cutoff") return alphaCutoff;
    if (prop == "_Speed") return waveSpeed;
    auto it = m_floats.find(prop);
    return it == m_floats.end() ? fallback : it->second;
}

// Field-backed names count as present even if never set. Extend this list along with SetFloat and
// GetFloat.
bool Material::HasProperty(const std::string& prop) const {
    return prop == "_Color" || prop == "_Saturation" || prop == "_Opacity" || prop == "_Cutoff" || prop == "_Speed" ||
           m_floats.count(prop) || m_colors.count(prop);
}

SceneLighting& Lighting() {
    static SceneLighting l;
    return l;
}

}  // namespace eng
