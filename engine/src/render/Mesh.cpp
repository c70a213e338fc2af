/*
 * Keeps mesh data in CPU arrays, uploads it to GL when needed and builds the basic shapes. Each
 * setter raises m_version; Bind compares that with m_uploadedVersion and refills the buffers only
 * when they differ. Bind also works out the index range of each sub-mesh, so subMeshRange is
 * meaningful only after a Bind. Bounds are separate: changing vertices does not update them until
 * RecalculateBounds is called. The shape builders list triangles clockwise as seen from outside
 * and end in Assemble.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "Gl.h"
#include "engine/Log.h"

namespace eng {

Mesh::~Mesh() {
    // Frees the GL objects only if their own context is still the live one; in another context the
    // same numbers could name other objects. A generation of 0 means nothing was created.
    if (m_glGeneration && m_glGeneration == gl::Generation()) {
        glDeleteVertexArrays(1, &m_vao);
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ebo);
    }
}

void Mesh::Clear() {
    m_vertices.clear();
    m_normals.clear();
    m_uvs.clear();
    m_colors.clear();
    // One empty sub-mesh remains, so index 0 still exists after clearing.
    m_subMeshes.assign(1, {});
    m_bounds = Bounds{};
    ++m_version;
}

// The setters do not compare array lengths, so arrays may be set in any order; Bind checks them
// against the vertex count.
void Mesh::SetVertices(std::vector<glm::vec3> v) { m_vertices = std::move(v); ++m_version; }
void Mesh::SetNormals(std::vector<glm::vec3> n) { m_normals = std::move(n); ++m_version; }
void Mesh::SetUVs(std::vector<glm::vec2> uv) { m_uvs = std::move(uv); ++m_version; }
void Mesh::SetColors(std::vector<glm::vec4> c) { m_colors = std::move(c); ++m_version; }

void Mesh::SetSubMeshCount(int n) {
    // At least one sub-mesh is kept, and lowering the count discards the indices of those cut off.
    m_subMeshes.resize(static_cast<size_t>(std::max(1, n)));
    ++m_version;
}

void Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    if (subMesh < 0) {
        LogError("Mesh ", name, ": negative sub-mesh ", subMesh);
        return;
    }
    // Writing to a sub-mesh past the end creates it, with empty ones in between.
    if (static_cast<size_t>(subMesh) >= m_subMeshes.size()) m_subMeshes.resize(static_cast<size_t>(subMesh) + 1);
    if (indices.size() % 3) {
        LogWarning("Mesh ", name, ": sub-mesh ", subMesh, " has ", indices.size(), " indices, not a multiple of 3; extra dropped");
        // Eight indices become six, so the list holds whole triangles only.
        indices.resize(indices.size() - indices.size() % 3);
    }
    m_subMeshes[static_cast<size_t>(subMesh)] = std::move(indices);
    ++m_version;
}

const std::vector<std::uint32_t>& Mesh::triangles(int subMesh) const {
    // A lasting empty list, so an out-of-range sub-mesh can still return a reference.
    static const std::vector<std::uint32_t> none;
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_subMeshes.size()) return none;
    return m_subMeshes[static_cast<size_t>(subMesh)];
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> n(m_vertices.size(), glm::vec3(0.f));
    const auto count = static_cast<std::uint32_t>(m_vertices.size());
    for (const auto& sub : m_subMeshes) {
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            // Triangles pointing past the vertices are skipped here; Bind is what reports them.
            if (a >= count || b >= count || c >= count) continue;
            // Length of the cross product is twice the area: larger faces weigh more.
            const glm::vec3 f = glm::cross(m_vertices[b] - m_vertices[a], m_vertices[c] - m_vertices[a]);
            n[a] += f; n[b] += f; n[c] += f;
        }
    }
    // Vertices used by no triangle, or whose face normals cancel out, have almost no length to
    // divide by and get straight up instead.
    for (auto& v : n) {
        const float len = glm::length(v);
        v = len > 1e-12f ? v / len : glm::vec3(0.f, 1.f, 0.f);
    }
    m_normals = std::move(n);
    ++m_version;
}

// Leaves m_version alone because bounds are not part of the uploaded data. With x from -1 to 3 the
// centre is 1 and the size 4.
void Mesh::RecalculateBounds() {
    if (m_vertices.empty()) { m_bounds = Bounds{}; return; }
    glm::vec3 lo = m_vertices[0], hi = m_vertices[0];
    for (const auto& v : m_vertices) { lo = glm::min(lo, v); hi = glm::max(hi, v); }
    m_bounds.center = (lo + hi) * 0.5f;
    m_bounds.size = hi - lo;
}

Mesh::Range Mesh::subMeshRange(int subMesh) const {
    if (subMesh < 0 || static_cast<size_t>(subMesh) >= m_ranges.size()) return {0, 0, false};
    return m_ranges[static_cast<size_t>(subMesh)];
}

// Returns false when there is no context or no vertices. On true the vertex array is left bound,
// ready for drawing.
bool Mesh::Bind() {
    const std::uint32_t gen = gl::Generation();
    if (!gen || m_vertices.empty()) return false;
    if (m_glGeneration != gen) {
        // The old names belonged to a context that is gone, so they are dropped without being
        // deleted.
        m_vao = m_vbo = m_ebo = 0;
        // Forces the upload below, as the new buffers are still empty.
        m_uploadedVersion = 0;
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_vbo);
        glGenBuffers(1, &m_ebo);
        m_glGeneration = gen;
    }
    // Comes before the buffer calls because the vertex array records the index buffer binding and
    // the attribute layout.
    glBindVertexArray(m_vao);
    if (m_uploadedVersion == m_version) return true;

    const size_t n = m_vertices.size();
    // An optional array is used only with exactly one entry per vertex. Otherwise the vertices get
    // a default: normal towards -z, uv 0, white.
    const bool hasN = m_normals.size() == n, hasUV = m_uvs.size() == n, hasC = m_colors.size() == n;
    if (!m_normals.empty() && !hasN) LogWarning("Mesh ", name, ": ", m_normals.size(), " normals for ", n, " vertices ignored");
    if (!m_uvs.empty() && !hasUV) LogWarning("Mesh ", name, ": ", m_uvs.size(), " uvs for ", n, " vertices ignored");
    if (!m_colors.empty() && !hasC) LogWarning("Mesh ", name, ": ", m_colors.size(), " colours for ", n, " vertices ignored");
    // Interleaved: position 3, normal 3, uv 2, colour 4 floats.
    constexpr size_t stride = 12;
    std::vector<float> data(n * stride);
    for (size_t i = 0; i < n; ++i) {
        float* d = &data[i * stride];
        const glm::vec3 p = m_vertices[i];
        const glm::vec3 nn = hasN ? m_normals[i] : glm::vec3(0.f, 0.f, -1.f);
        const glm::vec2 uv = hasUV ? m_uvs[i] : glm::vec2(0.f);
        const glm::vec4 c = hasC ? m_colors[i] : glm::vec4(1.f);
        d[0] = p.x; d[1] = p.y; d[2] = p.z; d[3] = nn.x; d[4] = nn.y; d[5] = nn.z;
        d[6] = uv.x; d[7] = uv.y; d[8] = c.r; d[9] = c.g; d[10] = c.b; d[11] = c.a;
    }
    std::vector<std::uint32_t> idx;
    m_ranges.clear();
    for (size_t s = 0; s < m_subMeshes.size(); ++s) {
        const auto& sub = m_subMeshes[s];
        // Start and count are in indices, not bytes: sub-meshes of 6 and 12 indices get {0, 6} and
        // {6, 12}.
        Range r{static_cast<std::uint32_t>(idx.size()), static_cast<std::uint32_t>(sub.size()), true};
        for (std::uint32_t i : sub)
            if (i >= n) { r.valid = false; break; }
        if (!r.valid) {
            LogError("Mesh ", name, ": sub-mesh ", s, " indexes past its ", n, " vertices; not drawn");
            // The bad sub-mesh adds no indices but still gets an entry, so positions in m_ranges
            // keep matching sub-mesh numbers.
            r.count = 0;
        } else {
            idx.insert(idx.end(), sub.begin(), sub.end());
        }
        m_ranges.push_back(r);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_DYNAMIC_DRAW);
    // Twelve floats make 48 bytes per vertex; the attributes start at bytes 0, 12, 24 and 32.
    // Locations 0 to 3 must match the shaders' inputs.
    const GLsizei st = static_cast<GLsizei>(stride * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, st, reinterpret_cast<void*>(8 * sizeof(float)));
    m_uploadedVersion = m_version;
    return true;
}

// ---- Shapes --------------------------------------------------------------------------------------
namespace {
// Adds a quad of four corners listed clockwise as seen from outside.
void AddQuad(std::vector<glm::vec3>& v, std::vector<glm::vec3>& n, std::vector<glm::vec2>& uv,
             std::vector<std::uint32_t>& t, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // Indices are relative to the vertices already there, so several quads can share one set of
    // arrays.
    const auto base = static_cast<std::uint32_t>(v.size());
    // With clockwise corners this points outwards: up (0,1,0) crossed with up-right (1,1,0) gives
    // (0,0,-1), the side the front face looks to.
    const glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
    v.insert(v.end(), {a, b, c, d});
    n.insert(n.end(), {normal, normal, normal, normal});
    uv.insert(uv.end(), {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}});
    // Two triangles sharing the diagonal from a to c, both in the quad's own winding.
    t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
// The primitives' common end: buffers in, bounds worked out.
std::shared_ptr<Mesh> Assemble(std::shared_ptr<Mesh> m, std::vector<glm::vec3> v, std::vector<glm::vec3> n,
                               std::vector<glm::vec2> uv, std::vector<std::uint32_t> t) {
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(t));
    // Has to follow SetVertices, since it reads the stored vertices.
    m->RecalculateBounds();
    return m;
}
}  // namespace

// Centred on the origin. Faces share no vertices, 24 in all, because each corner needs a different
// normal and uv on each of its three faces.
std::shared_ptr<Mesh> Mesh::Box(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    const glm::vec3 h = size * 0.5f;
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> t;
    // Each face: bottom-left, top-left, top-right, bottom-right as seen from outside.
    AddQuad(v, n, uv, t, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z});  // front (-z)
    AddQuad(v, n, uv, t, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z});      // back (+z)
    AddQuad(v, n, uv, t, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z});  // left
    AddQuad(v, n, uv, t, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z});      // right
    AddQuad(v, n, uv, t, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z});      // top
    AddQuad(v, n, uv, t, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z});  // bottom
    return Assemble(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(t));
}

// Lies in the z = 0 plane, centred on the origin, and faces -z like the front of Box.
std::shared_ptr<Mesh> Mesh::Quad(glm::vec2 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    const glm::vec2 h = size * 0.5f;
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> t;
    AddQuad(v, n, uv, t, {-h.x, -h.y, 0.f}, {-h.x, h.y, 0.f}, {h.x, h.y, 0.f}, {h.x, -h.y, 0.f});
    return Assemble(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(t));
}

// The axis runs along z, centred on the origin. Each segment adds 10 vertices and 12 indices (side
// quad plus one triangle per cap), so 32 segments make 320 vertices and 384 indices.
std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float depth, int segments) {
    // Fewer than three segments would enclose no volume.
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> t;
    const float hz = depth * 0.5f;
    auto ring = [&](int i) {
        // ring(segments) is a full turn, so the last side ends where the first began.
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        return glm::vec2(std::cos(a), std::sin(a)) * radius;
    };
    for (int i = 0; i < segments; ++i) {
        const glm::vec2 p0 = ring(i), p1 = ring(i + 1);
        // Side: going counter-clockwise around z (seen from -z), outside faces clockwise on screen.
        AddQuad(v, n, uv, t, {p0, hz}, {p0, -hz}, {p1, -hz}, {p1, hz});
        const glm::vec3 o0 = glm::normalize(glm::vec3(p0, 0.f)), o1 = glm::normalize(glm::vec3(p1, 0.f));
        // Replaces AddQuad's flat normal with radial ones, so neighbouring sides shade as one
        // round surface. The order follows the corners: two at p0, then two at p1.
        n[n.size() - 4] = o0; n[n.size() - 3] = o0; n[n.size() - 2] = o1; n[n.size() - 1] = o1;
        // Caps.
        const auto b = static_cast<std::uint32_t>(v.size());
        // This cap runs p1 then p0 and the one at +hz p0 then p1, because they are seen from
        // opposite sides.
        v.insert(v.end(), {{0.f, 0.f, -hz}, {p1, -hz}, {p0, -hz}});
        n.insert(n.end(), 3, {0.f, 0.f, -1.f});
        // Maps the disc into the unit square: the centre is (0.5, 0.5) and the point (radius, 0)
        // becomes (1, 0.5).
        uv.insert(uv.end(), {{0.5f, 0.5f}, p1 / (2 * radius) + 0.5f, p0 / (2 * radius) + 0.5f});
        t.insert(t.end(), {b, b + 1, b + 2});
        const auto c = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{0.f, 0.f, hz}, {p0, hz}, {p1, hz}});
        n.insert(n.end(), 3, {0.f, 0.f, 1.f});
        uv.insert(uv.end(), {{0.5f, 0.5f}, p0 / (2 * radius) + 0.5f, p1 / (2 * radius) + 0.5f});
        t.insert(t.end(), {c, c + 1, c + 2});
    }
    return Assemble(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(t));
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    // Four segments give two rings, the fewest that still have a row between the poles.
    segments = std::max(4, segments);
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec2> uv;
    std::vector<std::uint32_t> t;
    const int rings = segments / 2;
    // Rows go from the +y pole at r = 0 down to the -y pole, so v falls from 1 to 0.
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // One column more than there are segments: the last repeats the first position with u = 1,
        // so the texture does not run backwards across the seam. With 16 segments that is 9 rows
        // of 17, or 153 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float th = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 d(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            v.push_back(d * radius);
            // On a sphere around the origin the unit direction is also the normal.
            n.push_back(d);
            uv.push_back({static_cast<float>(s) / static_cast<float>(segments), 1.f - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The vertex at row r, column s; b is the one below it. With 4 segments a row has 5
            // vertices, so r = 1, s = 2 gives a = 7, b = 12 and the triangles 7, 8, 12 and 8, 13,
            // 12. In the first and last rows one of the two collapses at the pole.
            const std::uint32_t a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            const std::uint32_t b = a + row;
            t.insert(t.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    return Assemble(std::move(m), std::move(v), std::move(n), std::move(uv), std::move(t));
}

}  // namespace eng
