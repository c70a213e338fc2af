/*
 * Draws a frame with OpenGL: each camera's world in order of depth, then the UI on top.
 * RenderFrame prepares the target and calls DrawWorld per camera, which gathers visible objects as
 * Items, sorts them and draws opaque meshes one by one. Sprites, particles, trails, text and UI
 * become quads in m_verts, which BeginBatch, PushQuad and FlushBatch merge into few draw calls. A
 * batch is drawn with the m_vp current at its flush, so pending quads must be flushed before m_vp
 * changes or a mesh is drawn. Init must succeed before anything is rendered.
 */
#include "Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "../ui/UiInternal.h"
#include "RenderWorld.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace {
constexpr int kMaxBatchQuads = 16384;  // 65536 vertices: 16-bit indices

// Lighting is per vertex and the fragment stage does at most one texture fetch: llvmpipe pays for
// every fragment instruction, and the game's low-poly look does not need per-pixel light.
// Variants (#defines) leave out what a material does not use.
const char* kLitVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_mvp;
uniform mat3 u_normalMat;
uniform vec4 u_uvST;
uniform vec4 u_color;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_lit;
uniform float u_vc;
#ifdef WAVE
uniform vec3 u_wave;  // amplitude, speed, spatial frequency
uniform float u_time;
#endif
out vec4 v_front;
out vec4 v_back;
#ifdef TEX
out vec2 v_uv;
#endif
void main() {
    vec3 pos = a_pos;
#ifdef WAVE
    // Cloth: a travelling wave across local z, growing with u (0 at the fixed edge, 1 at the free one).
    pos.z += u_wave.x * a_uv.x * sin(u_time * u_wave.y - a_pos.x * u_wave.z);
#endif
    gl_Position = u_mvp * vec4(pos, 1.0);
    vec4 c = u_color * mix(vec4(1.0), a_color, u_vc);
    v_front = c;
    v_back = c;
    if (u_lit > 0.5) {
        vec3 n = normalize(u_normalMat * a_normal);
        float d = dot(n, u_lightDir);
        v_front.rgb *= u_ambient + u_lightColor * max(d, 0.0);
        v_back.rgb *= u_ambient + u_lightColor * max(-d, 0.0);
    }
#ifdef TEX
    v_uv = a_uv * u_uvST.xy + u_uvST.zw;
#endif
}
)";
// The vertex stage lights both sides because it does not know which one will be seen;
// gl_FrontFacing picks the result here. Both stages must be built with the same defines, or v_uv
// would be missing on one side. The cutoff is tested after the texture has been multiplied in, so
// texture alpha counts.
const char* kLitFs = R"(
in vec4 v_front;
in vec4 v_back;
#ifdef TEX
in vec2 v_uv;
uniform sampler2D u_tex;
#endif
uniform float u_sat;
uniform float u_cutoff;
out vec4 o_color;
void main() {
    vec4 c = gl_FrontFacing ? v_front : v_back;
#ifdef TEX
    c *= texture(u_tex, v_uv);
#endif
#ifdef CUTOFF
    if (c.a < u_cutoff) discard;
#endif
#ifdef SAT
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(vec3(grey), c.rgb, u_sat);
#endif
    o_color = c;
}
)";
// Positions arrive already placed: in world space for sprites and the like, in pixels for the
// overlay, in clip space for the gradient. u_vp is what differs. The locations 0, 2 and 3 must
// match the attributes set up in Init.
const char* kBatchVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_vp;
out vec2 v_uv;
out vec4 v_c;
void main() {
    gl_Position = u_vp * vec4(a_pos, 1.0);
    v_uv = a_uv;
    v_c = a_color;
}
)";
const char* kBatchFs = R"(
in vec2 v_uv;
in vec4 v_c;
out vec4 o_color;
uniform sampler2D u_tex;
void main() { o_color = texture(u_tex, v_uv) * v_c; }
)";
// The same without the texture: the sky, screen fills and panel centres are a large share of the
// pixels a frame shades, and a software rasteriser pays for every texture fetch, even of 1x1 white.
const char* kSolidFs = R"(
in vec2 v_uv;
in vec4 v_c;
out vec4 o_color;
void main() { o_color = v_c; }
)";

// Rounds to nearest, so 0.5 becomes 128, and values above 1 saturate instead of wrapping around.
std::uint8_t U8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Sphere against the six planes of a view-projection matrix.
bool SphereVisible(const glm::mat4& vp, const glm::vec3& c, float r) {
    // GLM stores columns, so the rows are picked out by hand. A point is inside when -w <= x, y, z
    // <= w, which makes each plane row3 plus or minus one of the other rows.
    const glm::vec4 row0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const glm::vec4 row1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const glm::vec4 row2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const glm::vec4 row3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    const glm::vec4 planes[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (const glm::vec4& p : planes) {
        const float len = glm::length(glm::vec3(p));
        if (len < 1e-12f) continue;
        // Dividing by len gives a true distance to compare with the radius: with radius 2, a
        // centre 1.5 outside a plane is kept and one 2.5 outside is culled. A sphere near a corner
        // may pass although it is out of view, which costs a draw but loses nothing.
        if ((glm::dot(glm::vec3(p), c) + p.w) / len < -r) return false;
    }
    return true;
}

// (Re)sizes an RGBA8 + 24-bit depth render target, creating its objects on first use; leaves it bound.
GLenum AllocateTarget(GLuint& fbo, GLuint& color, GLuint& depth, int w, int h) {
    // The three names are created together, so a nonzero fbo means the other two exist; a later
    // call only gives the same renderbuffers new storage.
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void SetBlend(BlendMode b) {
    switch (b) {
    case BlendMode::Opaque: glDisable(GL_BLEND); break;
    case BlendMode::Alpha:
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target's coverage adds up properly: 0.5 drawn over
        // 0.5 gives 0.75, where the colour factors would give 0.5.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        // Adds light to the colour and leaves the target's alpha as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
}
}  // namespace

// One entry in a camera's draw list: the sort keys and what to draw. kind says which type obj must
// be cast back to; mesh, mat, sub and model are filled in for MeshSub only. The pointers own
// nothing, and DrawWorld rebuilds the lists each time it runs.
struct Renderer::Item {
    enum Kind { MeshSub, Sprite, Particles, Trail, WorldText } kind;
    int queue = RenderQueue::Transparent;
    int order = 0;
    float dist = 0.f;
    void* obj = nullptr;
    Mesh* mesh = nullptr;
    Material* mat = nullptr;
    int sub = 0;
    glm::mat4 model{1.f};
};

Renderer::~Renderer() {
    delete m_opaque;
    delete m_transparent;
    // The lists above need no GL, but the names below may only be deleted while a context exists.
    // GL ignores the name 0, so targets that were never created need no check.
    if (!gl::Alive()) return;
    for (LitProgram& l : m_lit)
        if (l.id) glDeleteProgram(l.id);
    if (m_batch.id) glDeleteProgram(m_batch.id);
    if (m_solid.id) glDeleteProgram(m_solid.id);
    glDeleteVertexArrays(1, &m_batchVao);
    glDeleteBuffers(1, &m_batchVbo);
    glDeleteBuffers(1, &m_batchEbo);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depth);
    glDeleteFramebuffers(1, &m_sceneFbo);
    glDeleteRenderbuffers(1, &m_sceneColor);
    glDeleteRenderbuffers(1, &m_sceneDepth);
}

// After a failed scene target the scale stays at 1, whatever is asked for.
void Renderer::SetSceneScale(float scale) { m_sceneScale = m_sceneFailed ? 1.f : std::clamp(scale, 0.25f, 1.f); }

// Returns true when the scene target exists at exactly this size, reallocating it only when the
// size changed.
bool Renderer::EnsureSceneTarget(int w, int h) {
    if (m_sceneFailed) return false;
    if (m_sceneFbo && w == m_sceneW && h == m_sceneH) return true;
    if (AllocateTarget(m_sceneFbo, m_sceneColor, m_sceneDepth, w, h) != GL_FRAMEBUFFER_COMPLETE) {
        LogError("Scene target ", w, "x", h, " incomplete: the scene is drawn at full resolution");
        m_sceneFailed = true;  // once: the controller asks every frame
        m_sceneScale = 1.f;
        m_sceneW = m_sceneH = 0;
        return false;
    }
    m_sceneW = w;
    m_sceneH = h;
    return true;
}

// Without ownTarget, Resize only records the size and allocates nothing. Lit(0) is built here so
// that a driver that cannot compile the basic lit shader fails at start-up and not in the first
// frame.
bool Renderer::Init(int width, int height, bool ownTarget) {
    m_ownTarget = ownTarget;
    m_batch.id = gl::BuildProgram("batch", kBatchVs, kBatchFs);
    if (!m_batch.id || !Lit(0)) return false;
    m_batch.vp = glGetUniformLocation(m_batch.id, "u_vp");
    m_batch.tex = glGetUniformLocation(m_batch.id, "u_tex");
    m_solid.id = gl::BuildProgram("solid", kBatchVs, kSolidFs);
    if (!m_solid.id) return false;
    m_solid.vp = glGetUniformLocation(m_solid.id, "u_vp");

    glGenVertexArrays(1, &m_batchVao);
    glGenBuffers(1, &m_batchVbo);
    glGenBuffers(1, &m_batchEbo);
    glBindVertexArray(m_batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_batchVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(BatchVertex) * 4 * kMaxBatchQuads), nullptr, GL_STREAM_DRAW);
    std::vector<std::uint16_t> idx(static_cast<size_t>(kMaxBatchQuads) * 6);
    for (int q = 0; q < kMaxBatchQuads; ++q) {
        // Quad 1 has vertices 4 to 7 and gets the indices 4, 5, 6 and 4, 6, 7. Corners must
        // therefore be pushed in order around the quad. The pattern is the same for all quads, so
        // this buffer is filled once.
        const auto b = static_cast<std::uint16_t>(q * 4);
        std::uint16_t* d = &idx[static_cast<size_t>(q) * 6];
        d[0] = b; d[1] = static_cast<std::uint16_t>(b + 1); d[2] = static_cast<std::uint16_t>(b + 2);
        d[3] = b; d[4] = static_cast<std::uint16_t>(b + 2); d[5] = static_cast<std::uint16_t>(b + 3);
    }
    // The vertex array remembers its index buffer, so this must be bound while m_batchVao is;
    // FlushBatch then needs to bind the vertex array alone for its indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_batchEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    const auto st = static_cast<GLsizei>(sizeof(BatchVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(BatchVertex, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(offsetof(BatchVertex, u)));
    glEnableVertexAttribArray(3);
    // Normalized bytes: 255 reaches the shader as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, st, reinterpret_cast<void*>(offsetof(BatchVertex, r)));
    glBindVertexArray(0);

    m_opaque = new std::vector<Item>();
    m_transparent = new std::vector<Item>();
    m_defaultMaterial = Material::Create(Color(1.f, 0.f, 1.f, 1.f));  // loud magenta: a missing material
    m_particleTex = Texture::SoftCircle(32);
    return Resize(width, height);
}

// Returns the lit shader for a set of feature flags, building it on first use. A failed build is
// remembered through tried, so it is not attempted again for each mesh, and null then tells
// DrawMeshItem to skip the draw.
Renderer::LitProgram* Renderer::Lit(int flags) {
    LitProgram& l = m_lit[flags & 15];
    if (l.tried) return l.id ? &l : nullptr;
    l.tried = true;
    std::string defs;
    if (flags & kTex) defs += "#define TEX\n";
    if (flags & kCutoff) defs += "#define CUTOFF\n";
    if (flags & kSat) defs += "#define SAT\n";
    if (flags & kWave) defs += "#define WAVE\n";
    l.id = gl::BuildProgram("lit", defs + kLitVs, defs + kLitFs);
    if (!l.id) return nullptr;
    const GLuint p = l.id;
    // Uniforms a variant does not have get location -1, which glUniform calls ignore, so
    // DrawMeshItem can set most of them without asking.
    l.mvp = glGetUniformLocation(p, "u_mvp");
    l.normalMat = glGetUniformLocation(p, "u_normalMat");
    l.uvST = glGetUniformLocation(p, "u_uvST");
    l.tex = glGetUniformLocation(p, "u_tex");
    l.color = glGetUniformLocation(p, "u_color");
    l.lightDir = glGetUniformLocation(p, "u_lightDir");
    l.lightColor = glGetUniformLocation(p, "u_lightColor");
    l.ambient = glGetUniformLocation(p, "u_ambient");
    l.lit = glGetUniformLocation(p, "u_lit");
    l.vc = glGetUniformLocation(p, "u_vc");
    l.sat = glGetUniformLocation(p, "u_sat");
    l.cutoff = glGetUniformLocation(p, "u_cutoff");
    l.wave = glGetUniformLocation(p, "u_wave");
    l.time = glGetUniformLocation(p, "u_time");
    return &l;
}

// Sizes below 1 are raised to 1, as a zero-sized target would be incomplete. A change of size
// clears m_hasFrame, so ReadPixels refuses until a frame has been drawn at the new size.
bool Renderer::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (!m_ownTarget) {
        if (width != m_w || height != m_h) m_hasFrame = false;
        m_w = width;
        m_h = height;
        return true;
    }
    if (m_fbo && width == m_w && height == m_h) return true;
    const GLenum status = AllocateTarget(m_fbo, m_color, m_depth, width, height);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogError("Render target ", width, "x", height, " incomplete (0x", static_cast<unsigned>(status), ")");
        return false;
    }
    m_w = width;
    m_h = height;
    m_hasFrame = false;
    return true;
}

// Fills out with m_w * m_h RGBA pixels, top row first. It leaves m_fbo bound for reading.
bool Renderer::ReadPixels(std::vector<std::uint8_t>& out) const {
    if (!m_hasFrame || (m_ownTarget && !m_fbo)) return false;
    std::vector<std::uint8_t> raw(static_cast<size_t>(m_w) * static_cast<size_t>(m_h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_w, m_h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.resize(raw.size());
    const size_t row = static_cast<size_t>(m_w) * 4;
    for (int y = 0; y < m_h; ++y)  // GL's bottom row first; images want the top one
        std::memcpy(out.data() + static_cast<size_t>(y) * row, raw.data() + static_cast<size_t>(m_h - 1 - y) * row, row);
    return true;
}

void Renderer::RenderFrame() {
    m_drawCalls = 0;
    Screen::SetSize(m_w, m_h);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_w, m_h);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CW);  // front faces wind clockwise on screen (left-handed world)
    // The overlay's last FlushBatch leaves depth writes off, and a depth clear obeys that mask, so
    // it is switched back on before anything is cleared.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // A lowered scale draws the cameras into the smaller scene target, stretched over the frame below.
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(m_w) * m_sceneScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(m_h) * m_sceneScale)));
    // At scale 0.75 a 1280x720 frame uses a 960x540 scene target. If that target cannot be made,
    // scaled is false and the cameras draw straight into the frame.
    const bool scaled = (sw < m_w || sh < m_h) && EnsureSceneTarget(sw, sh);
    // Taken from the rounded sizes and not from m_sceneScale, so a full-screen camera fills the
    // scene target to its last pixel.
    const float kx = scaled ? static_cast<float>(sw) / static_cast<float>(m_w) : 1.f;
    const float ky = scaled ? static_cast<float>(sh) / static_cast<float>(m_h) : 1.f;
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? m_sceneFbo : m_fbo);
    std::vector<Camera*> cams = World().cameras;
    // Sorts a copy, leaving the world's list alone; cameras of equal depth keep the order they
    // were enabled in.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // If the first camera does not fill the frame, the pixels outside its rectangle would keep
    // what an earlier frame left there.
    if (cams.empty() || cams.front()->viewport != glm::vec4(0, 0, 1, 1)) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* cam : cams) {
        const glm::vec4 r = cam->PixelRect() * glm::vec4(kx, ky, kx, ky);
        const GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
        const GLsizei w = static_cast<GLsizei>(std::lround(r.z)), h = static_cast<GLsizei>(std::lround(r.w));
        glViewport(x, y, w, h);
        // The viewport does not limit glClear, so the scissor keeps this camera's clear inside its
        // own rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        // Kept for DrawWorld and ScissorAbove, which narrow the scissor and later restore it.
        m_camRect[0] = x; m_camRect[1] = y; m_camRect[2] = w; m_camRect[3] = h;
        glDepthMask(GL_TRUE);
        if (cam->clearFlags == ClearFlags::Color) {
            const Color c = cam->clearColor;
            glClearColor(c.r, c.g, c.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == ClearFlags::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == ClearFlags::Gradient) {
            glClear(GL_DEPTH_BUFFER_BIT);  // the gradient fills the colour after the opaque pass
        }
        DrawWorld(*cam);
        glDisable(GL_SCISSOR_TEST);
    }
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        // Only colour is stretched: the overlay draws without a depth test. The scissor must be
        // off here because it would clip the blit too; the camera loop switches it off after each
        // camera.
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, m_w, m_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    }
    // The overlay is drawn at full resolution, even when the scene was not.
    glViewport(0, 0, m_w, m_h);
    DrawOverlay();
    glBindVertexArray(0);
    m_hasFrame = true;
}

// Fills the viewport with a vertical blend of two colours. It replaces m_vp with the identity, so
// the caller has to save and restore it.
void Renderer::DrawGradient(const Color& bottom, const Color& top) {
    constexpr float kFar = 0.999999f;  // clip space, just inside the far plane: behind everything drawn
    m_vp = glm::mat4(1.f);  // clip space: the quad is the viewport
    m_batchTex = nullptr;
    // No texture means the shared white one, for which FlushBatch picks the shader that does no
    // texture fetch.
    BeginBatch(nullptr, BlendMode::Opaque, true);
    const std::uint8_t b[4] = {U8(bottom.r), U8(bottom.g), U8(bottom.b), 255};
    const std::uint8_t t[4] = {U8(top.r), U8(top.g), U8(top.b), 255};
    const float corners[4][2] = {{-1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}};
    for (const auto& c : corners) {
        const std::uint8_t* col = c[1] > 0.f ? t : b;
        m_verts.push_back({c[0], c[1], kFar, 0.5f, 0.5f, col[0], col[1], col[2], col[3]});
    }
    FlushBatch();
}

// Sets the full state for each mesh, because batches and other materials in between leave
// blending, depth and culling changed.
void Renderer::ApplyMaterialState(const Material& m) {
    SetBlend(m.blend);
    glDepthMask(m.depthWrite ? GL_TRUE : GL_FALSE);
    if (m.depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    // Equal depth passes, so of two surfaces at the same depth the later one shows; the stable
    // sorting in DrawWorld keeps that choice the same from frame to frame.
    glDepthFunc(GL_LEQUAL);
    switch (m.cull) {
    case CullMode::Off: glDisable(GL_CULL_FACE); break;
    case CullMode::Back: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    case CullMode::Front: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    }
}

// Draws what one camera sees: gather, sort, opaque meshes, gradient, then transparent items. The
// opaque pass comes first so that its depth values hide what lies behind it in the later ones.
void Renderer::DrawWorld(Camera& cam) {
    const glm::mat4 view = cam.ViewMatrix();
    m_vp = cam.ProjectionMatrix() * view;
    m_camPos = cam.transform().position();
    m_camFwd = cam.transform().forward();
    m_camRight = cam.transform().right();
    m_camUp = cam.transform().up();
    auto& opaque = *m_opaque;
    auto& transp = *m_transparent;
    opaque.clear();
    transp.clear();
    // The mask keeps the shift within 0 to 31; a shift by 32 or more would be undefined.
    const auto visibleLayer = [&](Component* c) { return (cam.cullingMask >> (c->object().layer() & 31)) & 1; };
    // Depth along the view direction and not the straight distance: a point 10 ahead and 5 to the
    // side gives 10.
    const auto distOf = [&](const glm::vec3& p) { return glm::dot(p - m_camPos, m_camFwd); };

    RenderWorld& w = World();
    for (MeshRenderer* mr : w.meshes) {
        Mesh* mesh = mr->mesh.get();
        if (!mesh || mesh->vertexCount() == 0 || !visibleLayer(mr)) continue;
        const glm::mat4 model = mr->transform().localToWorld();
        const Bounds& b = mesh->bounds();
        const glm::vec3 centre = glm::vec3(model * glm::vec4(b.center, 1.f));
        // The largest axis scale makes the sphere enclose an unevenly scaled mesh. Bounds of 2x2x2
        // have a half diagonal of about 1.73, and a scale of (1, 3, 1) makes the radius about 5.2.
        const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
        // Bounds of size zero skip the culling test, so such a mesh is drawn wherever it is.
        if (b.size != glm::vec3(0.f) && !SphereVisible(m_vp, centre, glm::length(b.size) * 0.5f * scale)) continue;
        const auto& mats = mr->sharedMaterials();
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            if (mesh->triangles(s).empty()) continue;
            // Submeshes beyond the last material share that one: with two materials, submesh 4
            // uses the second. An empty list or an empty slot falls back to the default.
            Material* mat = mats.empty() ? m_defaultMaterial.get()
                                         : mats[std::min(static_cast<size_t>(s), mats.size() - 1)].get();
            if (!mat) mat = m_defaultMaterial.get();
            Item it{Item::MeshSub, mat->renderQueue, mr->sortingOrder, distOf(centre), mr, mesh, mat, s, model};
            (mat->renderQueue < RenderQueue::Transparent ? opaque : transp).push_back(it);
        }
    }
    // Sprites, particles, trails and text go to the transparent list whatever their blend mode,
    // and are not culled against the view.
    for (SpriteRenderer* s : w.sprites)
        if (visibleLayer(s)) transp.push_back({Item::Sprite, RenderQueue::Transparent, s->sortingOrder, distOf(s->transform().position()), s});
    for (ParticleSystem* p : w.particles)
        if (p->particleCount() > 0 && visibleLayer(p))
            transp.push_back({Item::Particles, RenderQueue::Transparent, p->sortingOrder, distOf(p->transform().position()), p});
    for (TrailRenderer* t : w.trails)
        if (visibleLayer(t) && (t->positionCount() > 0))
            transp.push_back({Item::Trail, RenderQueue::Transparent, t->sortingOrder, distOf(t->transform().position()), t});
    for (TextRenderer* t : w.texts)
        if (visibleLayer(t) && !t->text.empty())
            transp.push_back({Item::WorldText, RenderQueue::Transparent, t->sortingOrder, distOf(t->transform().position()), t});

    // Opaque: by queue, otherwise in the order renderers were enabled. Sorting by pointers would save
    // a few state changes but make coplanar surfaces draw differently from run to run.
    // Solid background surfaces (depth-tested, depth-writing, not blended) stand behind the whole
    // scene, so they go after the other opaque queues and near to far: a software rasteriser then
    // shades only the pixels the scene left uncovered instead of painting layers over each other.
    const auto lateBackground = [](const Item& it) {
        const Material& m = *it.mat;
        return it.queue < RenderQueue::Geometry && m.depthTest && m.depthWrite && m.blend == BlendMode::Opaque;
    };
    std::stable_sort(opaque.begin(), opaque.end(), [&](const Item& a, const Item& b) {
        const bool la = lateBackground(a), lb = lateBackground(b);
        // Returning lb puts an ordinary surface before a background one. Among backgrounds the
        // nearest comes first, which the covered height below relies on: each can then cut down
        // the ones behind it.
        if (la != lb) return lb;
        if (la) return a.dist < b.dist;
        return a.queue < b.queue;
    });
    // Transparent: sorting order, queue, then back to front.
    std::stable_sort(transp.begin(), transp.end(), [](const Item& a, const Item& b) {
        // The sorting order beats distance, so an item with a higher order is drawn over one that
        // is closer to the camera.
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.dist > b.dist;
    });

    const SceneLighting& L = Lighting();
    // The direction is the way the light travels, while the shader wants the way towards it. A
    // zero direction cannot be normalized and counts as light from straight above.
    m_toLight = glm::length(L.direction) > 0.f ? -glm::normalize(L.direction) : glm::vec3(0, 1, 0);
    m_lightColor = glm::vec3(L.lightColor);
    m_ambient = glm::vec3(L.ambient);
    // Counts cameras drawn, not frames: each DrawWorld makes every lit program load the light
    // values again on its first use.
    ++m_frameNo;
    m_time = static_cast<float>(std::fmod(Time::TimeSinceStart(), 3600.0));  // keeps float precision
    // Code outside this class may have changed the bound program, so the first mesh must bind its
    // own.
    m_currentProgram = 0;
    // A pixel that fails the depth test still costs a software rasteriser nearly what a shaded one
    // does, so the background behind a solid ridge is cut off by the scissor rather than tested.
    float covered = -1.f;
    for (const Item& it : opaque) {
        const bool background = lateBackground(it);
        // covered is a height in clip space from -1, nothing hidden, to 1, the whole viewport. At
        // 0 the lower half is hidden and the remaining backgrounds are drawn in the upper half
        // only; at 1 they are skipped.
        if (background && covered >= 1.f) continue;
        if (background && covered > -1.f) ScissorAbove(covered);
        DrawMeshItem(it, m_vp);
        // Measured after the draw, because a surface must not be cut off by its own edge.
        if (background) covered = std::max(covered, CoveredBelow(it));
    }
    if (cam.clearFlags == ClearFlags::Gradient && covered < 1.f) {
        // At the far plane and depth-tested: only the pixels no opaque surface covered are shaded.
        if (covered > -1.f) ScissorAbove(covered);
        // DrawGradient overwrites m_vp, and the transparent batches below still need the camera's
        // matrix.
        const glm::mat4 vp = m_vp;
        DrawGradient(cam.clearColor, cam.clearColorTop);
        m_vp = vp;
    }
    // Transparent items may lie in front of the covered strip, so they get the camera's whole
    // rectangle back.
    glScissor(m_camRect[0], m_camRect[1], m_camRect[2], m_camRect[3]);
    // Hand the opaque pass, most of the frame's pixels, to the rasteriser now: a software one then
    // shades it on its own threads while this one prepares the transparent pass and the overlay,
    // instead of everything waiting for the swap. A hardware driver merely submits earlier.
    glFlush();

    // Forces the first BeginBatch to start afresh instead of continuing with the state of an
    // earlier pass.
    m_batchTex = nullptr;
    for (const Item& it : transp) {
        switch (it.kind) {
        case Item::MeshSub:
            // Quads collected so far lie behind this mesh in the sorted order, so they have to
            // reach the screen before it.
            FlushBatch();
            DrawMeshItem(it, m_vp);
            break;
        case Item::Sprite: DrawSprites(cam, it); break;
        case Item::Particles: DrawParticles(cam, it); break;
        case Item::Trail: DrawTrail(cam, it); break;
        case Item::WorldText: DrawWorldText(cam, it); break;
        }
    }
    FlushBatch();
    glDepthMask(GL_TRUE);
}

// Tells how far up the viewport a background surface hides everything behind it, as a clip-space
// height, or -1 when it promises nothing. It projects four points: the two ends of the line at
// solidBelow and the two bottom corners of the bounds.
float Renderer::CoveredBelow(const Item& it) const {
    const auto* mr = static_cast<const MeshRenderer*>(it.obj);
    // solidBelow is a height in the mesh's own space; a value that is not finite means the mesh
    // makes no claim to be solid.
    if (!std::isfinite(mr->solidBelow)) return -1.f;
    const Bounds& b = it.mesh->bounds();
    const glm::vec3 lo = b.center - b.size * 0.5f, hi = b.center + b.size * 0.5f;
    const glm::mat4 mvp = m_vp * it.model;
    glm::vec2 ndc[4];
    const glm::vec2 corners[4] = {{lo.x, mr->solidBelow}, {hi.x, mr->solidBelow}, {lo.x, lo.y}, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) {
        // The points are taken at the middle of the depth range, so the result fits a surface that
        // is flat in its local z.
        const glm::vec4 c = mvp * glm::vec4(corners[i], b.center.z, 1.f);
        if (c.w <= 1e-6f) return -1.f;  // behind the eye: no promise holds on screen
        ndc[i] = glm::vec2(c) / c.w;
    }
    // It must span the viewport's width and reach below its bottom; a tilted edge counts at its lower end.
    const bool wide = std::min(ndc[0].x, ndc[1].x) <= -1.f && std::max(ndc[0].x, ndc[1].x) >= 1.f &&
                      std::min(ndc[2].x, ndc[3].x) <= -1.f && std::max(ndc[2].x, ndc[3].x) >= 1.f;
    const bool deep = std::max(ndc[2].y, ndc[3].y) <= -1.f;
    // With edge ends at 0.1 and 0.2, only what lies below 0.1 is hidden across the whole width.
    return wide && deep ? std::min(ndc[0].y, ndc[1].y) : -1.f;
}

// Limits drawing to the part of the camera's rectangle above ndcY. For a rectangle at y 0 with
// height 600, an ndcY of 0 gives row 300, less the margin 298, and a height of 302. The clamp
// keeps the height from going negative.
void Renderer::ScissorAbove(float ndcY) const {
    const int x = m_camRect[0], y = m_camRect[1], w = m_camRect[2], h = m_camRect[3];
    // Two rows of margin below the edge: the surface's own rasterisation rounds its border pixels.
    const int bottom = std::clamp(static_cast<int>(std::floor(static_cast<float>(y) + (ndcY * 0.5f + 0.5f) * static_cast<float>(h))) - 2, y, y + h);
    glScissor(x, bottom, w, y + h - bottom);
}

// Draws one submesh. A mesh that cannot be bound, an invalid or empty range or a shader that did
// not build skips the item and leaves the rest of the frame alone.
void Renderer::DrawMeshItem(const Item& it, const glm::mat4& vp) {
    Mesh& mesh = *it.mesh;
    if (!mesh.Bind()) return;
    const Mesh::Range r = mesh.subMeshRange(it.sub);
    if (!r.valid || r.count == 0) return;
    const Material& m = *it.mat;
    // Values that would change nothing, such as saturation 1 or cutoff 0, leave their flag out, so
    // the pixel gets the shortest shader that gives the right result.
    const int flags = (m.texture ? kTex : 0) | (m.alphaCutoff > 0.f ? kCutoff : 0) | (m.saturation != 1.f ? kSat : 0) |
                      (m.waveAmplitude != 0.f ? kWave : 0);
    LitProgram* lp = Lit(flags);
    if (!lp) return;
    // m_currentProgram must match what GL has bound, which is why FlushBatch updates it too;
    // otherwise the uniforms below would go to the wrong program.
    if (m_currentProgram != lp->id) {
        glUseProgram(lp->id);
        m_currentProgram = lp->id;
    }
    // A program keeps its uniform values while others are in use, so the light needs loading once
    // per program and camera. This has to follow glUseProgram, since glUniform writes to the
    // current program.
    if (lp->lightFrame != m_frameNo) {
        glUniform1i(lp->tex, 0);
        glUniform3fv(lp->lightDir, 1, glm::value_ptr(m_toLight));
        glUniform3fv(lp->lightColor, 1, glm::value_ptr(m_lightColor));
        glUniform3fv(lp->ambient, 1, glm::value_ptr(m_ambient));
        lp->lightFrame = m_frameNo;
    }
    ApplyMaterialState(m);
    const glm::mat4 mvp = vp * it.model;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain model matrix would tilt them.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
    glUniformMatrix4fv(lp->mvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix3fv(lp->normalMat, 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(lp->uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    glUniform4f(lp->color, m.color.r, m.color.g, m.color.b, m.color.a * m.opacity);
    glUniform1f(lp->lit, m.lit ? 1.f : 0.f);
    // A mesh without colours must not use the attribute, or its unset value would tint the
    // surface; 0 makes the shader take white instead.
    glUniform1f(lp->vc, m.useVertexColors && !mesh.colors().empty() ? 1.f : 0.f);
    glUniform1f(lp->sat, m.saturation);
    glUniform1f(lp->cutoff, m.alphaCutoff);
    if (flags & kWave) {
        glUniform3f(lp->wave, m.waveAmplitude, m.waveSpeed, m.waveFrequency);
        glUniform1f(lp->time, m_time);
    }
    if (flags & kTex) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.texture->GpuId());
        mesh.Bind();  // keep the vertex array bound after a texture upload
    }
    // The last argument is a byte offset into the index buffer: a submesh that starts at index 36
    // begins at byte 144.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(r.first) * sizeof(std::uint32_t)));
    ++m_drawCalls;
}

// ---- Batches (sprites, particles, trails, text, overlay) ---------------------------------------------

void Renderer::BeginBatch(Texture* tex, BlendMode blend, bool depthTest) {
    // Null and the white texture become the same pointer, so untextured quads of both kinds share
    // a batch.
    if (!tex) tex = Texture::White().get();
    // Same state and room for one more quad: the caller just keeps pushing. Otherwise the waiting
    // quads are drawn with the old state before it is replaced.
    if (tex == m_batchTex && blend == m_batchBlend && depthTest == m_batchDepth &&
        m_verts.size() + 4 <= static_cast<size_t>(kMaxBatchQuads) * 4)
        return;
    FlushBatch();
    m_batchTex = tex;
    m_batchBlend = blend;
    m_batchDepth = depthTest;
}

// Needs a BeginBatch before it, since FlushBatch throws quads without a texture away. One
// BeginBatch may be followed by many quads, as in DrawParticles, so the room is checked again
// here.
void Renderer::PushQuad(const glm::vec3 p[4], const glm::vec2 uv[4], const glm::vec4& c) {
    if (m_verts.size() + 4 > static_cast<size_t>(kMaxBatchQuads) * 4) {
        Texture* t = m_batchTex;
        FlushBatch();
        m_batchTex = t;
    }
    const std::uint8_t r = U8(c.r), g = U8(c.g), b = U8(c.b), a = U8(c.a);
    for (int i = 0; i < 4; ++i) m_verts.push_back({p[i].x, p[i].y, p[i].z, uv[i].x, uv[i].y, r, g, b, a});
}

// Draws the waiting quads and empties the list. It sets all the state it depends on, so it can
// follow a mesh draw directly; in return it leaves depth writes and culling off, which
// ApplyMaterialState sets again for the next mesh.
void Renderer::FlushBatch() {
    if (m_verts.empty() || !m_batchTex) {
        m_verts.clear();
        return;
    }
    const bool solid = m_batchTex == Texture::White().get();
    const BatchProgram& prog = solid ? m_solid : m_batch;
    glUseProgram(prog.id);
    // Makes the next mesh rebind its own program.
    m_currentProgram = prog.id;
    glUniformMatrix4fv(prog.vp, 1, GL_FALSE, glm::value_ptr(m_vp));
    if (!solid) {
        glUniform1i(prog.tex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_batchTex->GpuId());
    }
    SetBlend(m_batchBlend);
    // Blended quads are tested against the scene but leave no depth, so one cannot cut holes into
    // those drawn after it.
    glDepthMask(GL_FALSE);
    if (m_batchDepth) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m_batchVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_batchVbo);
    const auto bytes = static_cast<GLsizeiptr>(m_verts.size() * sizeof(BatchVertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, m_verts.data(), GL_STREAM_DRAW);  // orphans the old storage
    // Four vertices make six indices, so 8 vertices draw 12. The null pointer is offset 0 in the
    // index buffer of the bound vertex array.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_verts.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
    m_verts.clear();
}

void Renderer::DrawSprites(Camera&, const Item& it) {
    auto* s = static_cast<SpriteRenderer*>(it.obj);
    BeginBatch(s->texture.get(), s->blend, true);
    const Transform& t = s->transform();
    glm::vec3 right, up, origin = t.position();
    const glm::vec3 sc = t.lossyScale();
    if (s->billboard) {
        // right and up are the full edges of the sprite. A billboard takes its axes from the
        // camera, so its own rotation has no effect, but its scale still counts.
        right = m_camRight * s->size.x * sc.x;
        up = m_camUp * s->size.y * sc.y;
    } else {
        right = t.TransformDirection({1.f, 0.f, 0.f}) * s->size.x * sc.x;
        up = t.TransformDirection({0.f, 1.f, 0.f}) * s->size.y * sc.y;
    }
    // The pivot is a fraction of the size: (0.5, 0.5) centres the sprite on its position, (0, 0)
    // puts its lower left corner there.
    const glm::vec3 bl = origin - right * s->pivot.x - up * s->pivot.y;
    const glm::vec3 p[4] = {bl, bl + up, bl + up + right, bl + right};
    float u0 = s->uvRect.x, v0 = s->uvRect.y, u1 = s->uvRect.x + s->uvRect.z, v1 = s->uvRect.y + s->uvRect.w;
    // Swapping texture coordinates mirrors the image without moving the quad, so the pivot stays
    // where it was. uvRect holds a corner and a size.
    if (s->flipX) std::swap(u0, u1);
    if (s->flipY) std::swap(v0, v1);
    const glm::vec2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    PushQuad(p, uv, s->color);
}

void Renderer::DrawParticles(Camera&, const Item& it) {
    auto* ps = static_cast<ParticleSystem*>(it.obj);
    BeginBatch(ps->texture ? ps->texture.get() : m_particleTex.get(), ps->blend, true);
    const glm::vec2 uv[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
    const bool local = ps->simulationSpace == SimulationSpace::Local;
    // The emitter's matrix moves the centres of local particles but not their size: the quad is
    // built in world units afterwards, so scaling the emitter spreads particles without enlarging
    // them.
    const glm::mat4 m = local ? ps->transform().localToWorld() : glm::mat4(1.f);
    for (const Particle& p : ps->particles()) {
        const glm::vec3 c = local ? glm::vec3(m * glm::vec4(p.position, 1.f)) : p.position;
        const float half = ps->SizeOf(p) * 0.5f;
        const float cs = std::cos(p.rotation), sn = std::sin(p.rotation);
        // The camera's axes turned by the particle's rotation: at 0 r points right, at 90 degrees
        // it points up, so a positive angle turns the quad counterclockwise on screen.
        const glm::vec3 r = (m_camRight * cs + m_camUp * sn) * half;
        const glm::vec3 u = (m_camUp * cs - m_camRight * sn) * half;
        const glm::vec3 q[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
        PushQuad(q, uv, ps->ColorOf(p));
    }
}

// Builds a ribbon that faces the camera along the sampled points, with width, colour and the u
// coordinate all driven by the age of each point.
void Renderer::DrawTrail(Camera&, const Item& it) {
    auto* tr = static_cast<TrailRenderer*>(it.obj);
    const auto& pts = tr->points();
    std::vector<glm::vec3> pos;
    std::vector<float> age;
    pos.reserve(pts.size() + 1);
    const double now = tr->lastSampleTime();
    for (const auto& p : pts) { pos.push_back(p.pos); age.push_back(static_cast<float>(now - p.born)); }
    if (tr->emitting) {
        const glm::vec3 head = tr->transform().position();
        // Joins the ribbon to the object's present position between samples. A head on top of the
        // last sample is left out, as it would add a segment without length.
        if (pos.empty() || glm::length(head - pos.back()) > 1e-5f) { pos.push_back(head); age.push_back(0.f); }
    }
    if (pos.size() < 2) return;
    BeginBatch(tr->texture.get(), tr->blend, true);
    const float life = std::max(1e-4f, tr->time);
    const size_t n = pos.size();
    std::vector<glm::vec3> side(n);
    for (size_t i = 0; i < n; ++i) {
        // An inner point uses the line between its two neighbours, which smooths the bends; the
        // first and last use their single neighbour.
        const glm::vec3 tangent = pos[std::min(i + 1, n - 1)] - pos[i > 0 ? i - 1 : 0];
        const glm::vec3 toCam = m_camPos - pos[i];
        glm::vec3 s = glm::cross(tangent, toCam);
        const float len = glm::length(s);
        // The cross product vanishes when the trail points straight at the camera or two samples
        // coincide, and the camera's up axis then stands in.
        s = len > 1e-8f ? s / len : m_camUp;
        // 0 is a fresh point and 1 one at the end of its life: with a trail time of 2 s, an age of
        // 0.5 s gives 0.25.
        const float f = std::clamp(age[i] / life, 0.f, 1.f);
        side[i] = s * (tr->widthMultiplier * tr->widthCurve.Evaluate(f) * 0.5f);
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const float f0 = std::clamp(age[i] / life, 0.f, 1.f), f1 = std::clamp(age[i + 1] / life, 0.f, 1.f);
        // Neighbouring segments share the corners at pos[i + 1], so the ribbon has no gaps where
        // it bends.
        const glm::vec3 q[4] = {pos[i] - side[i], pos[i] + side[i], pos[i + 1] + side[i + 1], pos[i + 1] - side[i + 1]};
        const glm::vec2 uv[4] = {{f0, 0.f}, {f0, 1.f}, {f1, 1.f}, {f1, 0.f}};
        // One colour per segment keeps the batch format simple; segments are short.
        PushQuad(q, uv, tr->colorGradient.Evaluate((f0 + f1) * 0.5f));
    }
}

void Renderer::DrawWorldText(Camera&, const Item& it) {
    auto* tr = static_cast<TextRenderer*>(it.obj);
    std::shared_ptr<Font> font = tr->font ? tr->font : Font::Default();
    if (!font) return;
    const int px = std::clamp(tr->pixelSize, 4, 256);
    const Font::Layout lay = font->LayoutText(tr->text, px, {0.f, 0.f}, TextAlignment::LowerLeft, false);
    if (lay.quads.empty()) return;
    // Turns font pixels into world units so that a line of text is size units high. pixelSize
    // therefore changes how sharp the glyphs are and not how large: with a line height of 40
    // pixels and size 1, one pixel is 0.025 units.
    const float unit = tr->size / static_cast<float>(std::max(1, font->LineHeight(px)));
    const Transform& t = tr->transform();
    const glm::vec3 sc = t.lossyScale();
    glm::vec3 right, up;
    if (tr->billboard) { right = m_camRight * sc.x; up = m_camUp * sc.y; }
    else { right = t.TransformDirection({1, 0, 0}) * sc.x; up = t.TransformDirection({0, 1, 0}) * sc.y; }
    // Relies on the alignment values running row by row from the top left, three to a row. Value 4
    // is column 1, row 1 and anchors at half the width and half the height; value 0 anchors at the
    // left of the top edge.
    const int col = static_cast<int>(tr->alignment) % 3, row = static_cast<int>(tr->alignment) / 3;
    const glm::vec2 anchor(lay.size.x * (col * 0.5f), lay.size.y * (1.f - row * 0.5f));
    const glm::vec3 origin = t.position();
    for (const GlyphQuad& q : lay.quads) {
        // Glyphs may lie on different atlas pages. Consecutive ones on the same page stay in one
        // batch, and a change of page starts a new one.
        BeginBatch(font->AtlasPage(px, q.page).get(), BlendMode::Alpha, true);
        const float x0 = (q.rect.x - anchor.x) * unit, y0 = (q.rect.y - anchor.y) * unit;
        const float x1 = x0 + q.rect.z * unit, y1 = y0 + q.rect.w * unit;
        const glm::vec3 p[4] = {origin + right * x0 + up * y0, origin + right * x0 + up * y1,
                                origin + right * x1 + up * y1, origin + right * x1 + up * y0};
        const glm::vec2 uv[4] = {{q.uv.x, q.uv.y}, {q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}};
        PushQuad(p, uv, tr->color);
    }
}

void Renderer::DrawOverlay() {
    std::vector<Canvas*> canvases = Canvas::AllSorted();
    if (canvases.empty()) return;
    // One unit is one pixel with the origin at the lower left. This is set before any overlay quad
    // is pushed, and the world pass has already flushed its own.
    m_vp = glm::orthoLH_NO(0.f, static_cast<float>(m_w), 0.f, static_cast<float>(m_h), -1.f, 1.f);
    m_batchTex = nullptr;
    UiDrawList list;
    for (Canvas* c : canvases) {
        list.runs.clear();
        ui::CollectCanvas(*c, list);
        for (const auto& run : list.runs) {
            // Solid untextured quads (panels, screen fills) need no blending: the rasteriser then
            // writes their pixels without reading what lies under them.
            const bool plain = !run.texture || run.texture == Texture::White();
            for (const UiQuad& q : run.quads) {
                // A change between solid and translucent quads flushes the batch, so a panel
                // followed by text on it still comes out in that order. Without a depth test the
                // order of the quads alone decides what is on top.
                BeginBatch(run.texture.get(), plain && q.color.a >= 1.f ? BlendMode::Opaque : BlendMode::Alpha, false);
                const glm::vec3 p[4] = {{q.corners[0], 0.f}, {q.corners[1], 0.f}, {q.corners[2], 0.f}, {q.corners[3], 0.f}};
                PushQuad(p, q.uvs, q.color);
            }
        }
    }
    FlushBatch();
}

}  // namespace eng
