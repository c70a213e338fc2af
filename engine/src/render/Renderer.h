#pragma once
// Internal: draws one frame of the render world into its own off-screen framebuffer (headless) or
// straight into the context's default framebuffer (a window: no copy per frame). Needs a current GL
// context for its whole life.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Gl.h"
#include "engine/render/Material.h"

namespace eng {

class Camera;
class Texture;
struct UiDrawList;

class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ownTarget: render into a framebuffer of the renderer's own; otherwise into framebuffer 0, whose
    // size the caller passes to Resize.
    bool Init(int width, int height, bool ownTarget = true);
    bool Resize(int width, int height);
    void RenderFrame();
    bool ReadPixels(std::vector<std::uint8_t>& rgbaTopDown) const;
    GLuint framebuffer() const { return m_fbo; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    bool hasFrame() const { return m_hasFrame; }
    int drawCalls() const { return m_drawCalls; }
    // The 3D scene's share of the resolution (0.25..1): below 1 the cameras draw into a smaller
    // target that is stretched over the frame before the overlay is drawn at full resolution.
    void SetSceneScale(float scale);
    float sceneScale() const { return m_sceneScale; }

private:
    struct BatchVertex { float x, y, z, u, v; std::uint8_t r, g, b, a; };
    struct Item;
    void DrawWorld(Camera& cam);
    // The clip-space height below which a drawn background surface covers the whole viewport, or -1.
    float CoveredBelow(const Item& it) const;
    // Limits drawing to the camera's rectangle above clip-space height `ndcY`.
    void ScissorAbove(float ndcY) const;
    void DrawMeshItem(const Item& it, const glm::mat4& vp);
    void DrawOverlay();
    void DrawGradient(const Color& bottom, const Color& top);
    void ApplyMaterialState(const Material& m);
    void BeginBatch(Texture* tex, BlendMode blend, bool depthTest);
    void PushQuad(const glm::vec3 p[4], const glm::vec2 uv[4], const glm::vec4& color);
    void FlushBatch();
    void DrawSprites(Camera& cam, const Item& it);
    void DrawParticles(Camera& cam, const Item& it);
    void DrawTrail(Camera& cam, const Item& it);
    void DrawWorldText(Camera& cam, const Item& it);

    int m_w = 0, m_h = 0;
    bool m_ownTarget = true;
    GLuint m_fbo = 0, m_color = 0, m_depth = 0;
    bool m_hasFrame = false;
    bool EnsureSceneTarget(int w, int h);
    float m_sceneScale = 1.f;
    bool m_sceneFailed = false;
    GLuint m_sceneFbo = 0, m_sceneColor = 0, m_sceneDepth = 0;
    int m_sceneW = 0, m_sceneH = 0;
    int m_drawCalls = 0;

    struct LitProgram {
        GLuint id = 0;
        bool tried = false;
        std::uint64_t lightFrame = 0;  // frame whose light the uniforms hold
        GLint mvp, normalMat, uvST, tex, color, lightDir, lightColor, ambient, lit, vc, sat, cutoff, wave, time;
    };
    enum LitFlags { kTex = 1, kCutoff = 2, kSat = 4, kWave = 8 };
    LitProgram* Lit(int flags);  // built on first use
    LitProgram m_lit[16];
    GLuint m_currentProgram = 0;
    std::uint64_t m_frameNo = 0;
    float m_time = 0.f;  // game seconds, for animated surfaces
    glm::vec3 m_toLight{0, 1, 0}, m_lightColor{1.f}, m_ambient{0.5f};
    struct BatchProgram { GLuint id = 0; GLint vp = -1, tex = -1; } m_batch, m_solid;

    GLuint m_batchVao = 0, m_batchVbo = 0, m_batchEbo = 0;
    std::vector<BatchVertex> m_verts;
    Texture* m_batchTex = nullptr;
    BlendMode m_batchBlend = BlendMode::Alpha;
    bool m_batchDepth = true;
    glm::mat4 m_vp{1.f};
    int m_camRect[4] = {0, 0, 1, 1};  // the current camera's pixels: x, y, width, height
    glm::vec3 m_camRight{1, 0, 0}, m_camUp{0, 1, 0}, m_camPos{0.f}, m_camFwd{0, 0, 1};

    std::vector<Item>* m_opaque = nullptr;
    std::vector<Item>* m_transparent = nullptr;
    std::shared_ptr<Material> m_defaultMaterial;
    std::shared_ptr<Texture> m_particleTex;
};

}  // namespace eng
