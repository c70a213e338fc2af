/*
 * Generates the sandbox's geometry in code, coloured per vertex and without texture coordinates.
 * MeshBuilder collects triangles that own their vertices and flat normals, turning each to face an
 * outward hint; its larger shapes all end in Tri. Water, car, axle, decoration and far hills fill
 * a builder and return Build's mesh, while ground and sky fill their arrays directly, as their
 * strips share vertices. Several functions draw from the caller's Random in sequence, so adding or
 * moving one draw changes everything drawn after it.
 */
#include "sandbox/SandboxMeshes.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/math/Mathf.h>
#include <engine/physics/PolygonDecomposition.h>

#include "core/Random.h"

namespace sandbox {

using eng::Color;
using eng::ColorFromHex;

namespace {
Color Mix(Color a, Color b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
Color Shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
}  // namespace

// ---- MeshBuilder --------------------------------------------------------------------------------

void MeshBuilder::Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, Color col, glm::vec3 outward) {
    // The cross product points to the side that a, b, c faces, and its length is twice the area.
    // For (0,0,0), (0,1,0), (1,1,0) it is (0,0,-1), the side of a camera at lower z.
    glm::vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    if (len < 1e-9f) return;  // degenerate
    // Only the sign counts, so `outward` may be rough and of any length. Swapping b and c reverses
    // the winding, and n has to flip with it or lighting and facing would disagree.
    if (glm::dot(n, outward) < 0.f) {
        std::swap(b, c);
        n = -n;
    }
    n /= len;
    const auto base = static_cast<std::uint32_t>(m_v.size());
    m_v.insert(m_v.end(), {a, b, c});
    m_n.insert(m_n.end(), 3, n);
    m_c.insert(m_c.end(), 3, col);
    m_t.insert(m_t.end(), {base, base + 1, base + 2});
}

// Corners must follow the rim in order, either way round; the split runs from a to c. Each half is
// turned by itself, and a half with no area is dropped by Tri.
void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, Color col, glm::vec3 outward) {
    Tri(a, b, c, col, outward);
    Tri(a, c, d, col, outward);
}

// `xf` acts on the corners after `centre` is added, so a rotation swings the box about the origin,
// not about its own middle. The face directions use w = 0 to leave out any translation.
void MeshBuilder::Box(glm::vec3 centre, glm::vec3 size, Color col, const glm::mat4& xf) {
    const glm::vec3 h = size * 0.5f;
    auto P = [&](float sx, float sy, float sz) {
        return glm::vec3(xf * glm::vec4(centre + glm::vec3(sx * h.x, sy * h.y, sz * h.z), 1.f));
    };
    auto N = [&](float x, float y, float z) { return glm::vec3(xf * glm::vec4(x, y, z, 0.f)); };
    Quad(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), col, N(0, 0, -1));
    Quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), col, N(0, 0, 1));
    Quad(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), col, N(0, 1, 0));
    Quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), col, N(0, -1, 0));
    Quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), col, N(-1, 0, 0));
    Quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), col, N(1, 0, 0));
}

void MeshBuilder::Prism(const std::vector<glm::vec2>& outline, float z0, float z1, Color side, Color caps) {
    std::vector<std::vector<glm::vec2>> tris;
    // z0 must be the lower depth, because the caps at z0 are turned towards -z and those at z1
    // towards +z.
    eng::geom::Triangulate(outline, tris);
    for (const auto& t : tris) {
        Tri({t[0], z0}, {t[1], z0}, {t[2], z0}, caps, {0, 0, -1});
        Tri({t[0], z1}, {t[1], z1}, {t[2], z1}, caps, {0, 0, 1});
    }
    // The sign tells which way the outline runs, so either direction works. On a counter-clockwise
    // square the bottom edge (0,0) to (1,0) has e = (1,0) and gets out = (0,-1), down and away
    // from the inside.
    const float area = eng::geom::SignedArea(outline);
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = outline[i], b = outline[(i + 1) % n];
        const glm::vec2 e = b - a;
        // Outward normal of the edge: to the right of the walk for counter-clockwise outlines.
        glm::vec2 out = area > 0.f ? glm::vec2(e.y, -e.x) : glm::vec2(-e.y, e.x);
        Quad({a, z0}, {a, z1}, {b, z1}, {b, z0}, side, {out, 0.f});
    }
}

// The axis runs along z and `c` is the middle of the depth. Needs at least 3 segments: with 2,
// `mid` below becomes zero and gives the side no direction.
void MeshBuilder::Cylinder(glm::vec3 c, float r, float depth, int segments, Color side, Color caps) {
    const float z0 = c.z - depth * 0.5f, z1 = c.z + depth * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.f * eng::Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.f * eng::Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const glm::vec2 p0 = glm::vec2(c) + r * glm::vec2(std::cos(a0), std::sin(a0));
        const glm::vec2 p1 = glm::vec2(c) + r * glm::vec2(std::cos(a1), std::sin(a1));
        const glm::vec2 mid = (p0 + p1) * 0.5f - glm::vec2(c);
        Quad({p0, z0}, {p0, z1}, {p1, z1}, {p1, z0}, side, {mid, 0.f});
        Tri({glm::vec2(c), z0}, {p0, z0}, {p1, z0}, caps, {0, 0, -1});
        Tri({glm::vec2(c), z1}, {p0, z1}, {p1, z1}, caps, {0, 0, 1});
    }
}

void MeshBuilder::Cone(glm::vec3 base, float r, float topR, float h, int segments, Color col) {
    const glm::vec3 top = base + glm::vec3(0, h, 0);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.f * eng::Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.f * eng::Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        // Outward on a slope leans up as well: for r = 1 and h = 2, by 0.5 for each unit sideways.
        // The floor of 0.01 avoids dividing by a zero height.
        const glm::vec3 out = glm::normalize(d0 + d1) + glm::vec3(0, r / std::max(h, 0.01f), 0);
        if (topR > 0.f) Quad(base + d0 * r, top + d0 * topR, top + d1 * topR, base + d1 * r, col, out);
        else Tri(base + d0 * r, top, base + d1 * r, col, out);
        Tri(base, base + d0 * r, base + d1 * r, Shade(col, 0.7f), {0, -1, 0});
        if (topR > 0.f) Tri(top, top + d0 * topR, top + d1 * topR, col, {0, 1, 0});
    }
}

void MeshBuilder::Ball(glm::vec3 c, glm::vec3 radii, int segments, Color col) {
    const int bands = std::max(3, segments / 2);
    auto P = [&](int band, int seg) {
        const float th = eng::Mathf::PI * static_cast<float>(band) / static_cast<float>(bands);
        const float ph = 2.f * eng::Mathf::PI * static_cast<float>(seg) / static_cast<float>(segments);
        return c + radii * glm::vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
    };
    for (int b = 0; b < bands; ++b)
        for (int s = 0; s < segments; ++s) {
            const glm::vec3 a = P(b, s), bb = P(b + 1, s), cc = P(b + 1, s + 1), d = P(b, s + 1);
            const glm::vec3 out = (a + bb + cc + d) * 0.25f - c;
            // Lighter towards the top, as if lit from the sky.
            const Color shade = Shade(col, 0.85f + 0.25f * (1.f - static_cast<float>(b) / static_cast<float>(bands)));
            // At the poles two corners of the patch fall together (a and d on top, bb and cc
            // below), so one triangle covers it.
            if (b == 0) Tri(a, bb, cc, shade, out);
            else if (b == bands - 1) Tri(a, bb, d, shade, out);
            else Quad(a, bb, cc, d, shade, out);
        }
}

// The builder keeps its triangles afterwards and can be written out again; Clear is what makes it
// ready for another shape. Normals come from Tri and are not recalculated.
void MeshBuilder::WriteTo(eng::Mesh& mesh) const {
    mesh.SetVertices(m_v);
    mesh.SetNormals(m_n);
    mesh.SetColors(m_c);
    mesh.SetTriangles(m_t, 0);
    mesh.RecalculateBounds();
}

std::shared_ptr<eng::Mesh> MeshBuilder::Build(const char* name) const {
    auto m = std::make_shared<eng::Mesh>();
    m->name = name;
    WriteTo(*m);
    return m;
}

void MeshBuilder::Clear() {
    m_v.clear();
    m_n.clear();
    m_c.clear();
    m_t.clear();
}

// ---- Ground -------------------------------------------------------------------------------------

std::shared_ptr<eng::Mesh> BuildGroundMesh(const std::vector<glm::vec2>& top, Random& rng) {
    // `top` holds the road surface from left to right, x ascending, and must not be empty, as
    // top[0] is read below. A single sample gives no triangles.
    const Color grass = ColorFromHex("#6CC04A"), frontLip = ColorFromHex("#4E9A36"), backLip = ColorFromHex("#5AAE40");
    const Color face = ColorFromHex("#8B6A45"), foot = ColorFromHex("#5E452C"), meadow = ColorFromHex("#7CC65A");
    const Color earth = ColorFromHex("#9A7650");
    const size_t n = top.size();

    // Strips as in the race ground (first and second vertex per sample), plus a meadow behind the
    // track for the trees to stand on.
    struct Strip { glm::vec3 a, b; bool windA; };
    // Cross-section at one sample. Where strips meet, the edge is written twice and both copies
    // must agree or a gap opens: strip 1 ends at y - 0.5, z -2.6 and strip 3 starts there. windA
    // is true where b lies further back than a, false where b is nearer the camera; it picks the
    // triangle order that faces up or to the front.
    const auto strip = [](int s, glm::vec2 p) -> Strip {
        const float x = p.x, y = p.y;
        switch (s) {
        case 0: return {{x, y, -1.6f}, {x, y, 1.6f}, true};
        case 1: return {{x, y, -1.6f}, {x, y - 0.5f, -2.6f}, false};
        case 2: return {{x, y, 1.6f}, {x, y - 0.5f, 2.6f}, true};
        case 3: return {{x, y - 0.5f, -2.6f}, {x, y - 3.5f, -5.6f}, false};
        case 4: return {{x, y - 3.5f, -5.6f}, {x, y - 23.5f, -10.6f}, false};
        default: return {{x, y - 0.5f, 2.6f}, {x, y - 0.3f, 16.f}, true};
        }
    };
    constexpr int kStrips = 6;
    std::vector<glm::vec3> v;
    std::vector<glm::vec4> c;
    std::vector<std::uint32_t> t;
    v.reserve(n * 2 * kStrips);
    c.reserve(n * 2 * kStrips);
    for (int s = 0; s < kStrips; ++s) {
        const auto base = static_cast<std::uint32_t>(v.size());
        for (size_t i = 0; i < n; ++i) {
            // Height change across both neighbours; at the ends the sample stands in for the
            // missing one. A change of 3.4 over 2 units gives a slope of 1.7, so steep is 0.5 and
            // the grass is half earth. The 1e-3 floor covers samples at the same x.
            const glm::vec2 prev = top[i > 0 ? i - 1 : 0], next = top[std::min(i + 1, n - 1)];
            const float slope = std::fabs(next.y - prev.y) / std::max(1e-3f, next.x - prev.x);
            const float steep = eng::Mathf::InverseLerp(1.2f, 2.2f, slope);  // walls show earth
            // Drawn for each strip, used or not, so a sample costs six draws whatever its colours.
            const float jitter = rng.Range(0.93f, 1.05f);
            const Strip st = strip(s, top[i]);
            Color ca, cb;
            switch (s) {
            case 0: ca = cb = Shade(Mix(grass, earth, steep), jitter); break;
            case 1: ca = Mix(frontLip, earth, steep); cb = Shade(ca, 0.9f); break;
            case 2: ca = Mix(backLip, earth, steep); cb = ca; break;
            case 3: ca = Shade(Mix(face, earth, 0.3f), jitter); cb = face; break;
            case 4: ca = face; cb = Shade(foot, 0.7f); break;
            default: ca = Shade(Mix(meadow, earth, steep), jitter); cb = Shade(Mix(meadow, earth, steep), 0.92f); break;
            }
            v.push_back(st.a);
            v.push_back(st.b);
            c.push_back(ca);
            c.push_back(cb);
        }
        const bool windA = strip(s, top[0]).windA;
        // Two vertices per sample, so k steps by 2 and stops before the last pair: 3 samples make
        // 6 vertices and two quads, at k = 0 and k = 2. The index orders match Tri's facing.
        for (std::uint32_t k = 0; k + 2 < static_cast<std::uint32_t>(n * 2); k += 2) {
            const std::uint32_t a = base + k;
            if (windA) t.insert(t.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            else t.insert(t.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    }
    auto m = std::make_shared<eng::Mesh>();
    m->name = "Enviro";
    m->SetVertices(std::move(v));
    m->SetColors(std::move(c));
    m->SetTriangles(std::move(t), 0);
    // Has to follow the vertices and triangles, from which the normals are worked out.
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// ---- Water --------------------------------------------------------------------------------------

std::shared_ptr<eng::Mesh> BuildWaterMesh(float x0, float x1, float level, const std::function<float(float)>& groundY) {
    MeshBuilder b;
    const Color surface = ColorFromHex("#8FDcF4C8"), pane = ColorFromHex("#3FA7E0A8"), deep = ColorFromHex("#1F6FB0D0");
    b.Quad({x0, level, -2.6f}, {x0, level, 1.6f}, {x1, level, 1.6f}, {x1, level, -2.6f}, surface, {0, 1, 0});
    // The front pane, in slices reaching down to the ground's front lip.
    const int slices = std::max(1, static_cast<int>((x1 - x0) / 0.5f));
    for (int i = 0; i < slices; ++i) {
        const float xa = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(slices);
        const float xb = x0 + (x1 - x0) * static_cast<float>(i + 1) / static_cast<float>(slices);
        // The 0.5 is the drop of the front lip in BuildGroundMesh and must change with it.
        // Limiting to `level` stops the pane from rising above the surface where the bank is
        // higher; such a slice narrows to a triangle, or is skipped when both ends are dry.
        const float ya = std::min(level, groundY(xa) - 0.5f), yb = std::min(level, groundY(xb) - 0.5f);
        if (ya >= level && yb >= level) continue;
        const glm::vec3 p[4] = {{xa, ya, -2.6f}, {xa, level, -2.6f}, {xb, level, -2.6f}, {xb, yb, -2.6f}};
        // Two triangles with their own colours: deeper water is darker.
        const float depth = eng::Mathf::InverseLerp(0.f, 2.f, level - std::min(ya, yb));
        // One colour per slice, from its deeper end: 1 unit down is half way to `deep`, 2 or more
        // is all the way.
        b.Quad(p[0], p[1], p[2], p[3], Mix(pane, deep, depth), {0, 0, -1});
    }
    return b.Build("Water");
}

// ---- Car ----------------------------------------------------------------------------------------

std::shared_ptr<eng::Mesh> BuildCarBodyMesh() {
    MeshBuilder b;
    const Color paint = ColorFromHex("#E0392B"), paintDark = ColorFromHex("#B02A20");
    const Color glass = ColorFromHex("#2C3E55"), trim = ColorFromHex("#2A2A30"), chrome = ColorFromHex("#D8D8D0");
    // Side outline of the body: bonnet, windscreen, roof and tailgate.
    const std::vector<glm::vec2> body = {{-1.75f, -0.35f}, {1.8f, -0.35f}, {1.85f, 0.15f}, {1.2f, 0.3f},
                                         {0.55f, 0.95f}, {-1.1f, 0.95f}, {-1.7f, 0.4f}};
    // The caps are the car's flanks, so they take the bright paint; the darker tone goes round the
    // bonnet, roof and floor.
    b.Prism(body, -0.75f, 0.75f, paintDark, paint);
    // Windows stand a little proud of both sides; the windscreen is a slab along its edge.
    b.Prism({{-0.95f, 0.42f}, {0.62f, 0.42f}, {0.42f, 0.84f}, {-0.98f, 0.84f}}, -0.77f, 0.77f, glass, glass);
    {
        // These repeat the windscreen edge of `body` and have to move with it. e runs up the glass
        // and out points forward and up; the slab is 0.04 thick and half sunk, 0.02 either side of
        // the paint.
        const glm::vec2 a(1.2f, 0.3f), c(0.55f, 0.95f);
        const glm::vec2 e = glm::normalize(c - a), out(e.y, -e.x);
        const glm::vec2 a2 = a + e * 0.08f + out * 0.02f, c2 = c - e * 0.08f + out * 0.02f;
        b.Prism({a2 - out * 0.04f, a2, c2, c2 - out * 0.04f}, -0.68f, 0.68f, glass, glass);
    }
    // Sill stripe, bumpers, lights, roof rack.
    b.Box({0.05f, -0.12f, 0.f}, {3.3f, 0.1f, 1.54f}, chrome);
    b.Box({1.86f, -0.25f, 0.f}, {0.22f, 0.22f, 1.6f}, trim);
    b.Box({-1.8f, -0.25f, 0.f}, {0.22f, 0.22f, 1.6f}, trim);
    for (float z : {-0.5f, 0.5f}) {
        b.Box({1.86f, 0.05f, z}, {0.08f, 0.14f, 0.3f}, ColorFromHex("#FFF2B0"));
        b.Box({-1.73f, 0.28f, z}, {0.06f, 0.16f, 0.22f}, ColorFromHex("#FF3A2A"));
    }
    b.Box({-0.25f, 1.0f, 0.f}, {1.5f, 0.07f, 1.3f}, trim);
    for (float x : {-0.85f, 0.35f}) b.Box({x, 0.97f, 0.f}, {0.08f, 0.08f, 1.4f}, trim);
    // Wheel arches: dark half-discs on both sides hide the suspension.
    for (float x : {1.2f, -1.15f})
        for (float z : {-0.76f, 0.76f}) {
            // Nine points from angle 0 to PI make half an ellipse, 1.36 wide and 0.4 high; the
            // closing edge is its flat bottom. The disc spans 0.75 to 0.77 on each side, so it
            // starts at the flank and stands 0.02 proud.
            std::vector<glm::vec2> arch;
            for (int i = 0; i <= 8; ++i) {
                const float a = eng::Mathf::PI * static_cast<float>(i) / 8.f;
                arch.push_back({x + 0.68f * std::cos(a), -0.36f + 0.4f * std::sin(a)});
            }
            b.Prism(arch, z - 0.01f, z + 0.01f, trim, trim);
        }
    return b.Build("SandboxCarBody");
}

std::shared_ptr<eng::Mesh> BuildAxleMesh(float radius, float trackHalfWidth) {
    MeshBuilder b;
    const Color tyre = ColorFromHex("#26262B"), tread = ColorFromHex("#34343A"), rim = ColorFromHex("#C9CCD2");
    const Color hub = ColorFromHex("#F2B33D"), bolt = ColorFromHex("#4A4A52");
    for (float side : {-1.f, 1.f}) {
        const float z = side * trackHalfWidth;
        // Tread, rim and hub get deeper as they get narrower (0.42, 0.46, 0.5), so each shows 0.02
        // in front of the last instead of sharing its plane.
        b.Cylinder({0, 0, z}, radius, 0.42f, 14, tread, tyre);
        b.Cylinder({0, 0, z}, radius * 0.58f, 0.46f, 10, rim, rim);
        b.Cylinder({0, 0, z}, radius * 0.2f, 0.5f, 6, hub, hub);
        // Spokes on the outer face show the wheel turning.
        const float face = z + side * 0.235f;
        // Each bar runs through the hub, so three at 0, 60 and 120 degrees look like six spokes.
        // They reach 0.25 from the wheel's middle, past the rim at 0.23.
        for (int k = 0; k < 3; ++k) {
            const glm::mat4 rot = glm::rotate(glm::mat4(1.f), static_cast<float>(k) * eng::Mathf::PI / 3.f, {0, 0, 1});
            b.Box({0, 0, face}, {radius * 1.08f, 0.09f, 0.03f}, bolt, rot);
        }
    }
    return b.Build("SandboxAxle");
}

// ---- Decoration ---------------------------------------------------------------------------------

std::shared_ptr<eng::Mesh> BuildDecorMesh(const std::function<float(float)>& groundY, float minX, float maxX,
                                          const std::vector<glm::vec2>& posts, Random& rng) {
    MeshBuilder b;
    const Color trunk = ColorFromHex("#6B4A2B"), pineTrunk = ColorFromHex("#5A3E24"), birch = ColorFromHex("#E8E4DA");
    const Color round = ColorFromHex("#3E9A3A"), pine = ColorFromHex("#2E7A34"), birchLeaf = ColorFromHex("#7CC25A");
    const Color rock = ColorFromHex("#8A8A80"), wood = ColorFromHex("#8A5A32");

    // Trees on the meadow behind the track, denser further back; none where the ground drops away.
    const auto flatEnough = [&](float x) {
        // Samples reach 6 units either side, and a candidate can lie almost 6 past maxX, so
        // groundY has to answer up to about 12 units beyond the range.
        const float y = groundY(x);
        // Keep clear of the ravine: a tree in it would hide the bridge.
        for (float dx = -6.f; dx <= 6.f; dx += 1.5f)
            if (std::fabs(groundY(x + dx) - y) > 3.f) return false;
        return std::fabs(groundY(x - 1.5f) - y) < 1.2f && std::fabs(groundY(x + 1.5f) - y) < 1.2f;
    };
    struct Tree { glm::vec3 base; float scale; int kind; };
    std::vector<Tree> trees;
    for (float x = minX; x < maxX;) {
        // Advancing before the test lets a refused place still move the loop on.
        x += rng.Range(2.8f, 6.f);
        if (!flatEnough(x)) continue;
        const float z = rng.Range(3.5f, 14.f);
        // The foot is sunk 0.6, under the meadow, which lies 0.3 to 0.5 below the road. Braced
        // lists are evaluated left to right, so the draws come in a fixed order.
        trees.push_back({{x + rng.Range(-0.5f, 0.5f), groundY(x) - 0.6f, z}, rng.Range(0.8f, 1.3f), rng.Range(0, 3)});
    }
    // Nearest first: the trees behind are then mostly rejected by the depth test before shading.
    std::stable_sort(trees.begin(), trees.end(), [](const Tree& a, const Tree& c) { return a.base.z < c.base.z; });
    for (const Tree& t : trees) {
        const glm::vec3 base = t.base;
        const float s = t.scale;
        switch (t.kind) {
        case 0:
            b.Cone(base, 0.22f * s, 0.16f * s, 2.4f * s, 6, trunk);
            b.Ball(base + glm::vec3(0, 3.0f * s, 0), glm::vec3(1.5f, 1.4f, 1.5f) * s, 7, round);
            break;
        case 1:
            b.Cone(base, 0.2f * s, 0.12f * s, 1.6f * s, 5, pineTrunk);
            // Three shrinking cones overlap: at scale 1 they span 1.1 to 3.3, 2.35 to 4.0 and 3.6
            // to 4.7, each paler than the one below.
            for (int k = 0; k < 3; ++k) {
                const float f = 1.f - 0.25f * static_cast<float>(k);
                b.Cone(base + glm::vec3(0, (1.1f + 1.25f * static_cast<float>(k)) * s, 0), 1.5f * f * s, 0.f, 2.2f * f * s, 7,
                       Shade(pine, 1.f + 0.08f * static_cast<float>(k)));
            }
            break;
        default:
            b.Cone(base, 0.14f * s, 0.1f * s, 3.0f * s, 5, birch);
            b.Ball(base + glm::vec3(0, 3.6f * s, 0), glm::vec3(1.0f, 1.6f, 1.0f) * s, 6, birchLeaf);
            break;
        }
    }
    // A few rocks along the front lip.
    for (float x = minX + 4.f; x < maxX; x += rng.Range(9.f, 16.f)) {
        if (!flatEnough(x)) continue;
        const float s = rng.Range(0.35f, 0.7f);
        b.Ball({x, groundY(x) - 0.35f, -2.0f}, glm::vec3(1.3f, 0.8f, 1.0f) * s, 5, Shade(rock, rng.Range(0.9f, 1.1f)));
    }
    // Bridge posts on both sides of the road at each anchor.
    for (glm::vec2 p : posts)
        for (float z : {-1.35f, 1.35f}) {
            // The post runs from 0.7 below the anchor to 1.0 above; the cap, from 0.99, overlaps
            // it slightly so no gap shows.
            b.Box({p.x, p.y + 0.15f, z}, {0.28f, 1.7f, 0.28f}, wood);
            b.Box({p.x, p.y + 1.05f, z}, {0.36f, 0.12f, 0.36f}, Shade(wood, 0.8f));
        }
    return b.Build("SandboxDecor");
}

std::shared_ptr<eng::Mesh> BuildFarMesh(float minX, float maxX, const std::vector<float>& holes, Random& rng) {
    MeshBuilder b;
    const Color haze = ColorFromHex("#D8F0FF");
    // Each layer reaches down just far enough to meet the nearer one from any place the camera goes
    // (the nearest one to below the meadow in the ravine): less to depth-test behind the ground.
    struct Layer { float depth, height, base, roughness, bottom; Color color; };
    const Layer layers[] = {
        {45.f, 7.f, -3.f, 0.6f, -24.f, ColorFromHex("#5E9E52")},
        {80.f, 13.f, -2.f, 0.45f, -9.f, ColorFromHex("#80B874")},
        {120.f, 22.f, -1.f, 0.3f, -6.f, ColorFromHex("#A8CFAE")},
    };
    for (const Layer& L : layers) {
        // The view widens with distance, so further layers stick out more: 58.5 units at depth 45,
        // 156 at 120.
        const float spread = L.depth * 1.3f;
        const float x0 = minX - spread, x1 = maxX + spread;
        // Phases are drawn once per layer, so the crest is one continuous curve and neighbouring
        // slices meet.
        const float p1 = rng.Range(0.f, 6.28f), p2 = rng.Range(0.f, 6.28f), p3 = rng.Range(0.f, 6.28f);
        const float f = 0.05f / (1.f + L.depth / 60.f);
        auto height = [&](float x) {
            // For the nearest layer the weights add up to 0.55 + 0.3 + 0.15 = 1, so n stays within
            // -1 to 1 and the crest between -2.3 and 4.
            const float n = 0.55f * std::sin(x * f + p1) + 0.3f * std::sin(x * f * 2.3f + p2) +
                            L.roughness * 0.25f * std::sin(x * f * 6.1f + p3);
            return L.base + L.height * (0.55f + 0.45f * n);
        };
        const float step = std::max(1.f, L.depth / 20.f);
        for (float x = x0; x < x1; x += step) {
            const float xa = x, xb = x + step;
            const float ya = height(xa), yb = height(xb);
            // Deep only where a ravine lets the eye below the meadow.
            const bool deep = std::any_of(holes.begin(), holes.end(), [&](float h) { return std::fabs(xa - h) < 40.f; });
            // Changes only the nearest layer, from -24 to -9 away from the holes; the others end
            // at -9 and -6 already.
            const float bottom = deep ? L.bottom : std::max(L.bottom, -9.f);
            const Color top = L.color, low = Mix(L.color, haze, 0.35f);
            // Upper band in the layer's colour, fading into haze lower down.
            const float mida = ya - 5.f, midb = yb - 5.f;
            b.Quad({xa, mida, L.depth}, {xa, ya, L.depth}, {xb, yb, L.depth}, {xb, midb, L.depth}, top, {0, 0, -1});
            b.Quad({xa, bottom, L.depth}, {xa, mida, L.depth}, {xb, midb, L.depth}, {xb, bottom, L.depth}, low, {0, 0, -1});
        }
    }
    // Clouds: flat puffs of overlapping discs.
    const Color cloud = ColorFromHex("#FFFFFF"), cloudShade = ColorFromHex("#EAF4FB");
    for (float x = minX - 60.f; x < maxX + 120.f; x += rng.Range(45.f, 80.f)) {
        const float y = rng.Range(20.f, 30.f), z = rng.Range(130.f, 150.f);
        for (int k = 0; k < 4; ++k) {
            const float r = rng.Range(3.5f, 6.5f);
            const glm::vec2 c(x + static_cast<float>(k) * 4.5f + rng.Range(-1.f, 1.f), y + rng.Range(-0.5f, 2.f));
            // Each disc is 0.05 nearer than the one before, so overlapping discs do not fight over
            // one depth.
            const float zz = z - static_cast<float>(k) * 0.05f;
            for (int i = 0; i < 12; ++i) {
                const float a0 = eng::Mathf::PI * 2.f * static_cast<float>(i) / 12.f;
                const float a1 = eng::Mathf::PI * 2.f * static_cast<float>(i + 1) / 12.f;
                const glm::vec2 p0 = c + glm::vec2(std::cos(a0), std::sin(a0) * 0.6f) * r;
                const glm::vec2 p1 = c + glm::vec2(std::cos(a1), std::sin(a1) * 0.6f) * r;
                b.Tri({c, zz}, {p0, zz}, {p1, zz}, (p0.y + p1.y) * 0.5f < c.y ? cloudShade : cloud, {0, 0, -1});
            }
        }
    }
    return b.Build("SandboxFar");
}

std::shared_ptr<eng::Mesh> BuildSkyMesh() {
    // Hung 900 units in front of the camera; the view there is about 700 units high. The camera keeps
    // its pitch and the far hills always cover the lower half of the view, so the sky starts above
    // the middle: less to depth-test behind the world.
    const Color bands[] = {ColorFromHex("#D4EEFF"), ColorFromHex("#BFE2FA"), ColorFromHex("#8CC6F2"),
                           ColorFromHex("#5AA9F0"), ColorFromHex("#3D8FE0")};
    // One height per colour in `bands`, in ascending order, which skyAt needs to divide by a
    // positive step.
    const float ys[] = {40.f, 110.f, 200.f, 330.f, 700.f};
    std::vector<glm::vec3> v;
    std::vector<glm::vec4> c;
    std::vector<std::uint32_t> t;
    const float z = 900.f, w = 1600.f;
    for (int i = 0; i < 5; ++i) {
        v.push_back({-w, ys[i], z});
        v.push_back({w, ys[i], z});
        c.push_back(bands[i]);
        c.push_back(bands[i]);
    }
    for (std::uint32_t i = 0; i + 1 < 5; ++i) {
        const std::uint32_t a = i * 2;  // a, a+1 bottom; a+2, a+3 top
        t.insert(t.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    // Repeats in code the blend the vertices give on screen: y = 155 lies half way from 110 to 200
    // and mixes bands 1 and 2 equally. Outside the range the end colours hold.
    const auto skyAt = [&](float y) {
        if (y <= ys[0]) return bands[0];
        for (int i = 0; i + 1 < 5; ++i)
            if (y <= ys[i + 1]) return Mix(bands[i], bands[i + 1], (y - ys[i]) / (ys[i + 1] - ys[i]));
        return bands[4];
    };
    // The sun: a disc and a glow that fades into the sky around it.
    const glm::vec2 sun(420.f, 260.f);
    const Color core = ColorFromHex("#FFF8D8"), glowIn = ColorFromHex("#FFF2C4");
    // With r0 = 0 the inner points fall together at the sun's centre and the second triangle of
    // each slice has no area. `fade` gives each rim vertex the sky colour at its own height, so
    // the glow ends without an edge.
    const auto fan = [&](float r0, float r1, Color in, bool fade, float zz) {
        for (int i = 0; i < 24; ++i) {
            const float a0 = eng::Mathf::PI * 2.f * static_cast<float>(i) / 24.f;
            const float a1 = eng::Mathf::PI * 2.f * static_cast<float>(i + 1) / 24.f;
            const glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
            const glm::vec2 o0 = sun + d0 * r1, o1 = sun + d1 * r1;
            const auto b = static_cast<std::uint32_t>(v.size());
            v.insert(v.end(), {{sun + d0 * r0, zz}, {o0, zz}, {o1, zz}, {sun + d1 * r0, zz}});
            c.insert(c.end(), {in, fade ? skyAt(o0.y) : in, fade ? skyAt(o1.y) : in, in});
            // Counter-clockwise around the sun seen from the camera: front faces wind the other way.
            t.insert(t.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        }
    };
    // Smaller z is nearer the camera, so both rings lie in front of the sky; the glow starts at
    // the radius where the core ends.
    fan(0.f, 34.f, core, false, z - 2.f);
    fan(34.f, 130.f, glowIn, true, z - 1.f);
    auto m = std::make_shared<eng::Mesh>();
    m->name = "SandboxSky";
    m->SetVertices(std::move(v));
    m->SetColors(std::move(c));
    m->SetTriangles(std::move(t), 0);
    m->RecalculateBounds();
    return m;
}

}  // namespace sandbox
