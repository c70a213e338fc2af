#pragma once
// A mesh built at run time: vertex positions with optional normals, texture coordinates and colours,
// and triangles grouped in sub-meshes (one material each).
//
// Axes follow the game: x right, y up, z away from the camera. Front faces wind clockwise as seen by
// the camera; cross(b - a, c - a) of a front triangle (a, b, c) points out of the surface.
// Data stays in memory; the GPU copy is refreshed on the next draw after a change.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

struct Bounds {
    glm::vec3 center{0.f};
    glm::vec3 size{0.f};
    glm::vec3 min() const { return center - size * 0.5f; }
    glm::vec3 max() const { return center + size * 0.5f; }
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    void Clear();  // vertices, attributes and sub-meshes
    void SetVertices(std::vector<glm::vec3> v);
    const std::vector<glm::vec3>& vertices() const { return m_vertices; }
    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    // Optional attributes: empty, or exactly one entry per vertex (others are ignored with a log line).
    void SetNormals(std::vector<glm::vec3> n);
    const std::vector<glm::vec3>& normals() const { return m_normals; }
    void SetUVs(std::vector<glm::vec2> uv);
    const std::vector<glm::vec2>& uvs() const { return m_uvs; }
    void SetColors(std::vector<glm::vec4> c);
    const std::vector<glm::vec4>& colors() const { return m_colors; }

    void SetSubMeshCount(int n);
    int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    // Triangles of one sub-mesh, three indices each. Indices outside the vertex list drop the
    // sub-mesh at draw time with a log line rather than reading past the buffer.
    void SetTriangles(std::vector<std::uint32_t> indices, int subMesh = 0);
    const std::vector<std::uint32_t>& triangles(int subMesh = 0) const;

    // Area-weighted smooth normals from the triangles of every sub-mesh.
    void RecalculateNormals();
    // Bounds cull the mesh out of views that cannot see it: recompute them after moving vertices
    // beyond the old extent. A mesh whose bounds were never computed is never culled.
    void RecalculateBounds();
    const Bounds& bounds() const { return m_bounds; }

    // In-place editing for meshes rewritten every frame (deformation): no copy, counts as changed.
    std::vector<glm::vec3>& EditVertices() { ++m_version; return m_vertices; }
    void MarkChanged() { ++m_version; }
    std::uint64_t version() const { return m_version; }

    // Ready-made shapes, centred on the origin.
    static std::shared_ptr<Mesh> Box(glm::vec3 size = glm::vec3(1.f));
    static std::shared_ptr<Mesh> Quad(glm::vec2 size = glm::vec2(1.f));  // in the x/y plane, facing -z
    static std::shared_ptr<Mesh> Cylinder(float radius, float depth, int segments = 24);  // axis z
    static std::shared_ptr<Mesh> Sphere(float radius, int segments = 16);

    // Renderer side: binds the vertex array, uploading when needed. False when the mesh is empty.
    struct Range { std::uint32_t first = 0, count = 0; bool valid = true; };
    bool Bind();
    Range subMeshRange(int subMesh) const;

private:
    std::vector<glm::vec3> m_vertices, m_normals;
    std::vector<glm::vec2> m_uvs;
    std::vector<glm::vec4> m_colors;
    std::vector<std::vector<std::uint32_t>> m_subMeshes{1};
    Bounds m_bounds;
    std::uint64_t m_version = 1;
    std::uint64_t m_uploadedVersion = 0;
    std::uint32_t m_vao = 0, m_vbo = 0, m_ebo = 0, m_glGeneration = 0;
    std::vector<Range> m_ranges;
};

}  // namespace eng
