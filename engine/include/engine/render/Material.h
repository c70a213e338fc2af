#pragma once
// How a surface is drawn: colour, texture, lighting and blending. Shared between renderers unless a
// renderer asks for its own instance (MeshRenderer::material()).
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace eng {

enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, Off, Front };

// Render queue values: lower draws first; from RenderQueue::Transparent on, back to front.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

class Material {
public:
    Material() = default;
    explicit Material(Color c, bool lit = true) : color(c), lit(lit) {}
    static std::shared_ptr<Material> Create(Color c = Colors::White, bool lit = true);
    std::shared_ptr<Material> Clone() const;

    std::string name;
    Color color = Colors::White;            // "_Color"
    std::shared_ptr<Texture> texture;       // "_MainTex"; none = white
    glm::vec2 textureScale{1.f}, textureOffset{0.f};
    bool lit = true;                        // directional light + ambient; false = unlit colour
    bool useVertexColors = true;            // multiply by the mesh's colours when it has them
    float saturation = 1.f;                 // "_Saturation": 0 grey .. 1 as authored
    float opacity = 1.f;                    // "_Opacity": multiplies alpha
    float alphaCutoff = 0.f;                // > 0 discards fragments with alpha below it
    // Cloth wave (flags): vertices move along local z by amplitude * u * sin(time * speed - x * freq),
    // so the edge at u = 0 stays put. Amplitude 0 = off.
    float waveAmplitude = 0.f;
    float waveSpeed = 1.f;                  // "_Speed", radians per second
    float waveFrequency = 3.f;              // radians per local unit along x
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    bool depthWrite = true;
    bool depthTest = true;
    int renderQueue = RenderQueue::Geometry;

    // Alpha-blended transparency: source alpha over one minus source alpha, no depth writes,
    // transparent queue. false restores opaque drawing.
    void SetTransparent(bool on);
    bool transparent() const { return renderQueue >= RenderQueue::Transparent; }

    // Named properties. "_Color", "_Saturation", "_Opacity", "_Cutoff", "_Speed" map to the fields above; other
    // names are kept for game code (e.g. animation speeds of special surfaces).
    void SetColor(const std::string& prop, Color c);
    Color GetColor(const std::string& prop) const;
    void SetFloat(const std::string& prop, float v);
    float GetFloat(const std::string& prop, float fallback = 0.f) const;
    bool HasProperty(const std::string& prop) const;

private:
    std::map<std::string, float> m_floats;
    std::map<std::string, Color> m_colors;
};

// Global light of the scene: one directional light plus ambient.
struct SceneLighting {
    glm::vec3 direction{0.35f, -0.8f, 0.45f};  // the way the light travels
    Color lightColor{1.f, 0.97f, 0.92f, 1.f};
    Color ambient{0.45f, 0.47f, 0.52f, 1.f};
};
SceneLighting& Lighting();

}  // namespace eng
