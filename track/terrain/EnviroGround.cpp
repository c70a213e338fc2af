/*
 * Turns a height curve into plain geometry in steps: BuildOutline samples it into a closed
 * polygon, GroundMeshSamples takes that polygon's top side, and BuildEnviroMesh sweeps the samples
 * into strips. Because the mesh starts from the outline rather than the curve, the random bumps
 * appear in both the collider and the picture. BuildWalls depends on the shape alone.
 */
#include "track/terrain/EnviroGround.h"

#include <algorithm>

#include <engine/render/Mesh.h>

#include "core/Random.h"

// Without a curve the ground is level at yOffset.
float GroundShape::Height(float t) const { return (curve ? curve->Evaluate(t) : 0.f) * yScale + yOffset; }

namespace {

GroundOutline BuildOutline(const GroundShape& s, Random* rng) {
    GroundOutline out;
    const int n = s.nbSubDiv;
    if (n < 1) return out;
    const float L = s.startZone;
    const float h0 = s.Height(0.f);
    // Exactly the IO size: n + 1 samples on top, n + 1 below and four start-zone corners.
    out.points.reserve(static_cast<std::size_t>(2 * n + 6));
    if (s.ioMode) {
        out.points.push_back({50.f - L, h0 - 25.f});
        out.points.push_back({57.5f - L, h0 - 25.f});
    }
    out.firstCurvePoint = static_cast<int>(out.points.size());
    // Starting at 0 puts the underside at -2 or lower even if the whole track lies above zero.
    float lowest = 0.f;
    for (int j = 0; j <= n; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(n);
        // One draw per sample whether used or not, so a seed replays the same ground.
        float r = rng ? rng->Range(-s.randomVariationScale, s.randomVariationScale) : 0.f;
        // With n = 100, samples 10, 15 and so on up to 90 keep their draw; the rest, including
        // both ends, follow the curve exactly.
        if (!(j >= 10 && j % 5 == 0 && j <= n - 10)) r = 0.f;
        const glm::vec2 p{s.X(t), s.Height(t) + r};
        lowest = std::min(lowest, p.y);
        out.points.push_back(p);
    }
    // Runs backwards under the same x positions, so the polygon's edge does not cross itself.
    for (int j = n; j >= 0; --j)
        out.points.push_back({s.X(static_cast<float>(j) / static_cast<float>(n)), lowest - 2.f});
    if (s.ioMode) {
        const float y = lowest + s.yOffset - 27.f;
        out.points.push_back({57.5f - L, y});
        out.points.push_back({50.f - L, y});
    }
    out.lowest = lowest;
    return out;
}

}  // namespace

GroundOutline BuildGroundOutline(const GroundShape& shape, Random& rng) { return BuildOutline(shape, &rng); }
GroundOutline BuildGroundOutlineFlat(const GroundShape& shape) { return BuildOutline(shape, nullptr); }

std::array<WallBox, 3> BuildWalls(const GroundShape& s) {
    const float X = s.xScale, Y = s.yScale, x0 = s.xOffset, y0 = s.yOffset;
    std::array<WallBox, 3> w;
    // With scales 500 and 20 and no offset, the ceiling is 500 by 20 centred at (250, 35), so its
    // underside is at 25. The side walls are as wide as the track, their inner faces at x 0 and
    // 500.
    w[0] = {{X, Y}, {x0 + X / 2.f, y0 + 1.75f * Y}};
    w[1] = {{X, 3.f * Y}, {x0 - X / 2.f, y0 + 1.5f * Y}};
    w[2] = {{X, 3.f * Y}, {x0 + 1.5f * X, y0 + 1.5f * Y}};
    if (s.ioMode) {
        // A start zone of 80 gives 30 extra: the ceiling then spans -30 to 500, and the left
        // wall's inner face moves to -30 and its foot 25 lower.
        const float extra = s.startZone - 50.f;
        w[0] = {{X + extra, Y}, {x0 + X / 2.f - extra / 2.f, y0 + 1.75f * Y}};
        w[1] = {{X, 3.f * Y + 25.f}, {x0 - X / 2.f - s.startZone + 50.f, y0 + 1.5f * Y - 12.5f}};
    }
    return w;
}

std::vector<glm::vec2> GroundMeshSamples(const GroundOutline& o, const GroundShape& s, float leadIn, float tail) {
    std::vector<glm::vec2> out;
    if (o.points.empty()) return out;
    const int curveCount = s.nbSubDiv + 1;
    const int top = o.firstCurvePoint + curveCount;  // the top side ends here; the bottom follows
    out.reserve(static_cast<std::size_t>(top + 2));
    // The first outline point gives the lead-in height, which is the start-zone floor in IO mode
    // and curve sample 0 otherwise.
    out.push_back({s.xOffset - leadIn, o.points[0].y});
    // Every top point, the IO start-zone floor included: the drawn ground matches the collider.
    for (int i = 0; i < top; ++i) out.push_back(o.points[static_cast<std::size_t>(i)]);
    out.push_back({s.xOffset + s.xScale + tail, o.points[static_cast<std::size_t>(top - 1)].y});
    return out;
}

std::shared_ptr<eng::Mesh> BuildEnviroMesh(const std::vector<glm::vec2>& samples, float W, std::string name) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = std::move(name);
    const std::size_t n = samples.size() * 2;  // vertices per strip
    // A strip has two edges, each given as a height offset from the sample and a fixed z.
    // Neighbouring strips meet at equal offsets, so no gap shows.
    struct Strip { float dy0, z0, dy1, z1; bool windingA; };
    const Strip strips[5] = {
        {0.f, -1.6f, 0.f, W + 1.6f, true},       // top
        {0.f, -1.6f, -0.5f, -2.6f, false},       // front lip
        {0.f, W + 1.6f, -0.5f, W + 2.6f, true},  // back lip
        {-0.5f, -2.6f, -3.5f, -5.6f, false},     // front face
        {-3.5f, -5.6f, -23.5f, -10.6f, false},   // foot
    };
    std::vector<glm::vec3> verts;
    std::vector<glm::vec2> uvs;
    verts.reserve(n * 5);
    uvs.reserve(n * 5);
    mesh->SetSubMeshCount(5);
    std::vector<std::vector<std::uint32_t>> tris(5);
    for (int s = 0; s < 5; ++s) {
        const Strip& st = strips[s];
        // Each strip gets its own vertices even where edges coincide, so texture coordinates can
        // restart there. The extents below start from the strip's first vertex, so samples must
        // not be empty.
        const std::size_t base = verts.size();
        for (const glm::vec2& p : samples) {
            verts.push_back({p.x, p.y + st.dy0, st.z0});
            verts.push_back({p.x, p.y + st.dy1, st.z1});
        }
        float minX = verts[base].x, maxX = minX, minZ = verts[base].z, maxZ = minZ;
        for (std::size_t i = base; i < verts.size(); ++i) {
            minX = std::min(minX, verts[i].x); maxX = std::max(maxX, verts[i].x);
            minZ = std::min(minZ, verts[i].z); maxZ = std::max(maxZ, verts[i].z);
        }
        const float dx = maxX - minX, dz = maxZ - minZ;
        for (std::size_t i = base; i < verts.size(); ++i)
            uvs.push_back({dx > 0.f ? (verts[i].x - minX) / dx : 0.f, dz > 0.f ? (verts[i].z - minZ) / dz : 0.f});
        auto& t = tris[static_cast<std::size_t>(s)];
        t.reserve(n * 3);
        // One quad per pair of neighbouring samples: three samples give n = 6, so k takes 0 and 2.
        for (std::size_t k = 0; k + 2 < n; k += 2) {
            const auto a = static_cast<std::uint32_t>(base + k);
            // Front strips run towards smaller z, the top and back lip towards larger z; swapping
            // the order keeps the faces pointing up and outwards.
            if (st.windingA) t.insert(t.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            else t.insert(t.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }
    mesh->SetVertices(std::move(verts));
    mesh->SetUVs(std::move(uvs));
    for (int s = 0; s < 5; ++s) mesh->SetTriangles(std::move(tris[static_cast<std::size_t>(s)]), s);
    // Needs the triangles in place, since normals are derived from them.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}
