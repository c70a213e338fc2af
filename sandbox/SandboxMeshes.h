#pragma once
// Low-poly geometry for the sandbox: a flat-shaded mesh builder with vertex colours (one draw per
// mesh, whatever the number of parts), and the builders of the ground, the car, trees and the
// background layers.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/render/Color.h>
#include <engine/render/Mesh.h>

class Random;

namespace sandbox {

// Collects flat-shaded triangles. Every face gets its own vertices (hard edges) and is wound so that
// it faces `outward`; the caller never has to think about winding.
class MeshBuilder {
public:
    void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, eng::Color col, glm::vec3 outward);
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, eng::Color col, glm::vec3 outward);
    // Box of `size` around `centre`, then moved by `xf`.
    void Box(glm::vec3 centre, glm::vec3 size, eng::Color col, const glm::mat4& xf = glm::mat4(1.f));
    // A polygon of the x/y plane (either winding, concave allowed) extruded from z0 to z1 (z0 < z1).
    void Prism(const std::vector<glm::vec2>& outline, float z0, float z1, eng::Color side, eng::Color caps);
    // A cylinder along z, centred on `centre`.
    void Cylinder(glm::vec3 centre, float radius, float depth, int segments, eng::Color side, eng::Color caps);
    // A vertical cone (or frustum when topRadius > 0) standing on `base`.
    void Cone(glm::vec3 base, float radius, float topRadius, float height, int segments, eng::Color col);
    // A rough ball: a latitude/longitude sphere with few bands.
    void Ball(glm::vec3 centre, glm::vec3 radii, int segments, eng::Color col);

    int vertexCount() const { return static_cast<int>(m_v.size()); }
    std::shared_ptr<eng::Mesh> Build(const char* name) const;
    // Writes into an existing mesh (meshes rebuilt every frame keep their GPU buffers).
    void WriteTo(eng::Mesh& mesh) const;
    void Clear();

private:
    std::vector<glm::vec3> m_v, m_n;
    std::vector<glm::vec4> m_c;
    std::vector<std::uint32_t> m_t;
};

// The ground: the outline's top samples (left to right) extruded into a top strip, front and back
// lips, a front face and a foot, like the race ground. Colours come from the slope: grass on the
// walkable parts, earth on steep walls and the faces.
std::shared_ptr<eng::Mesh> BuildGroundMesh(const std::vector<glm::vec2>& top, Random& rng);

// Water as seen from the side: a surface at `level` from x0 to x1 and a front pane that reaches down
// to the ground drawn by `groundY`.
std::shared_ptr<eng::Mesh> BuildWaterMesh(float x0, float x1, float level, const std::function<float(float)>& groundY);

// The car body (its local frame: origin at the body's centre, x forward) and one axle with two
// wheels (a tyre on each side of the body, spokes so the turning shows).
std::shared_ptr<eng::Mesh> BuildCarBodyMesh();
std::shared_ptr<eng::Mesh> BuildAxleMesh(float radius, float trackHalfWidth);

// Trees (three kinds), rocks and the bridge posts behind and in front of the track, one mesh.
// `groundY` gives the height of the ground at x.
std::shared_ptr<eng::Mesh> BuildDecorMesh(const std::function<float(float)>& groundY, float minX, float maxX,
                                          const std::vector<glm::vec2>& posts, Random& rng);

// Far hills in three depths and clouds, unlit (haze is in the colours). `holes` are the x of ravines,
// where the hills reach further down.
std::shared_ptr<eng::Mesh> BuildFarMesh(float minX, float maxX, const std::vector<float>& holes, Random& rng);

// The sky: a vertical gradient with a sun, to hang in front of the camera.
std::shared_ptr<eng::Mesh> BuildSkyMesh();

}  // namespace sandbox
