/*
 * Builds flat-shaded meshes and 2D outlines for track pieces, with shapes and shades that repeat
 * exactly for the same seed. The outline makers return points that can serve a collider and Prism
 * alike; Prism and Puddle send one flat polygon at a time through Builder::Face and then move the
 * collected arrays into a new mesh. A single running hash state feeds both jitter and shades, so
 * adding, removing or reordering a draw changes whatever is generated after it. Builder's centre
 * has to be set before the first face, since it decides which side is outward.
 */
#include "track/obstacles/LowPoly.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>

#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

namespace lowpoly {

// The added constant gives the mixing steps a non-zero start even for Hash(0, 0), where shifts and
// multiplications alone would stay at 0. Unsigned arithmetic wraps, so overflow is well defined.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Advances the caller's state, then maps its low 24 bits to 0..1 with both ends included. A float
// holds 24 bits exactly, so the numerator is not rounded.
float Hash01(std::uint32_t& state) {
    state = Hash(state, 0x68E31DA4u);
    return static_cast<float>(state & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

namespace {
// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<glm::vec2>& p) {
    float a = 0.f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const glm::vec2& u = p[i];
        const glm::vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

struct Builder {
    std::vector<glm::vec3> v, n;
    std::vector<glm::vec4> c;
    std::vector<std::uint32_t> t;
    glm::vec3 centre{0.f};

    // Expects a flat, convex polygon and splits it into a fan from its first point: a quad becomes
    // (0,1,2) and (0,2,3). Corners are copied for each face, never shared, which keeps the edges
    // hard.
    void Face(const std::vector<glm::vec3>& pts, glm::vec4 color) {
        if (pts.size() < 3) return;
        glm::vec3 mid(0.f);
        for (auto& p : pts) mid += p;
        mid /= static_cast<float>(pts.size());
        glm::vec3 nrm(0.f);
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) nrm += glm::cross(pts[i] - pts[0], pts[i + 1] - pts[0]);
        // Points that collapse onto each other or onto a line have no direction to normalise;
        // dividing by that zero length would put NaN in the normals.
        if (glm::length(nrm) < 1e-9f) return;
        nrm = glm::normalize(nrm);
        // Outward means away from `centre`, so callers may list corners in either winding. When
        // the normal is flipped, the triangle order below is swapped too, to keep both in
        // agreement.
        const bool flip = glm::dot(nrm, mid - centre) < 0.f;
        if (flip) nrm = -nrm;
        const auto base = static_cast<std::uint32_t>(v.size());
        for (auto& p : pts) {
            v.push_back(p);
            n.push_back(nrm);
            c.push_back(color);
        }
        for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) {
            if (flip) {
                t.insert(t.end(), {base, base + i + 1, base + i});
            } else {
                t.insert(t.end(), {base, base + i, base + i + 1});
            }
        }
    }
};

// Scales brightness by 1 - variation to 1 + variation, so 0.1 gives 0.9 to 1.1. It takes one draw
// even when variation is 0, and leaves alpha alone.
glm::vec4 Shade(glm::vec4 c, float variation, std::uint32_t& state) {
    const float k = 1.f + variation * (Hash01(state) * 2.f - 1.f);
    return {std::clamp(c.r * k, 0.f, 1.f), std::clamp(c.g * k, 0.f, 1.f), std::clamp(c.b * k, 0.f, 1.f), c.a};
}
}  // namespace

bool IsConvex(const std::vector<glm::vec2>& p) {
    if (p.size() < 3 || std::abs(SignedArea(p)) < 1e-5f) return false;
    int sign = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const glm::vec2 a = p[(i + 1) % p.size()] - p[i];
        const glm::vec2 b = p[(i + 2) % p.size()] - p[(i + 1) % p.size()];
        const float z = a.x * b.y - a.y * b.x;
        // A near-zero turn means collinear or repeated corners; they neither set nor break the
        // turning direction.
        if (std::abs(z) < 1e-7f) continue;
        const int s = z > 0.f ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

std::shared_ptr<eng::Mesh> Prism(const std::vector<glm::vec2>& outline, float halfDepth, float bevel,
                                 glm::vec4 sideColor, glm::vec4 capColor, float variation, std::uint32_t seed) {
    auto mesh = std::make_shared<eng::Mesh>();
    if (outline.size() < 3) return mesh;
    glm::vec2 mid(0.f);
    for (auto& p : outline) mid += p;
    mid /= static_cast<float>(outline.size());

    // Caps shrink towards the middle by `bevel` (but never past it).
    std::vector<glm::vec2> inner;
    for (auto& p : outline) {
        glm::vec2 d = p - mid;
        const float len = glm::length(d);
        // Each corner slides along its line to the middle: at distance 1 with bevel 0.25, k is
        // 0.75. With a bevel beyond the distance k is 0, and if that holds for every corner Face
        // drops the caps and the slanted ring closes to a point.
        const float k = len > 1e-5f ? std::max(0.f, len - bevel) / len : 0.f;
        inner.push_back(mid + d * k);
    }
    Builder b;
    b.centre = {mid.x, mid.y, 0.f};
    std::uint32_t state = seed ? seed : 1u;
    const std::size_t n = outline.size();
    const float zf = -halfDepth, zb = halfDepth;
    const float zfc = -(halfDepth + bevel), zbc = halfDepth + bevel;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const glm::vec2 a = outline[i], c = outline[j];
        const glm::vec4 side = Shade(sideColor, variation, state);
        b.Face({{a.x, a.y, zf}, {c.x, c.y, zf}, {c.x, c.y, zb}, {a.x, a.y, zb}}, side);
        if (bevel > 0.f) {
            const glm::vec2 ia = inner[i], ic = inner[j];
            b.Face({{a.x, a.y, zf}, {ia.x, ia.y, zfc}, {ic.x, ic.y, zfc}, {c.x, c.y, zf}}, Shade(sideColor, variation, state));
            b.Face({{a.x, a.y, zb}, {c.x, c.y, zb}, {ic.x, ic.y, zbc}, {ia.x, ia.y, zbc}}, Shade(sideColor, variation, state));
        }
    }
    std::vector<glm::vec3> front, back;
    const auto& cap = bevel > 0.f ? inner : outline;
    for (auto& p : cap) {
        front.push_back({p.x, p.y, bevel > 0.f ? zfc : zf});
        back.push_back({p.x, p.y, bevel > 0.f ? zbc : zb});
    }
    b.Face(front, Shade(capColor, variation * 0.5f, state));
    b.Face(back, Shade(capColor, variation * 0.5f, state));

    mesh->SetVertices(std::move(b.v));
    mesh->SetNormals(std::move(b.n));
    mesh->SetColors(std::move(b.c));
    mesh->SetTriangles(std::move(b.t));
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<eng::Mesh> Puddle(float rx, float rz, float thickness, glm::vec4 color, std::uint32_t seed) {
    auto mesh = std::make_shared<eng::Mesh>();
    Builder b;
    b.centre = {0.f, -thickness * 4.f, 0.f};  // below the top, so every face turns up or out
    std::uint32_t state = seed ? seed : 5u;
    constexpr int kSides = 14;
    std::vector<glm::vec3> top, rim;
    for (int i = 0; i < kSides; ++i) {
        const float a = static_cast<float>(i) * glm::two_pi<float>() / kSides;
        // The radius varies between 0.82 and 1 of the full size, and top and rim share the same
        // draw, so the slope between them stays even.
        const float r = 0.82f + 0.18f * Hash01(state);
        top.push_back({std::cos(a) * rx * r * 0.9f, 0.f, std::sin(a) * rz * r * 0.9f});
        rim.push_back({std::cos(a) * rx * r, -thickness, std::sin(a) * rz * r});
    }
    // The top as a fan of facets around a slightly lower middle: a wet, uneven surface.
    const glm::vec3 mid{0.f, -thickness * 0.15f, 0.f};
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        b.Face({mid, top[static_cast<std::size_t>(i)], top[static_cast<std::size_t>(j)]}, Shade(color, 0.08f, state));
        b.Face({top[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>(j)],
                top[static_cast<std::size_t>(j)]},
               Shade(color * glm::vec4(0.8f, 0.8f, 0.8f, 1.f), 0.06f, state));
    }
    mesh->SetVertices(std::move(b.v));
    mesh->SetNormals(std::move(b.n));
    mesh->SetColors(std::move(b.c));
    mesh->SetTriangles(std::move(b.t));
    mesh->RecalculateBounds();
    return mesh;
}

std::vector<glm::vec2> RockOutline(float rx, float ry, int sides, std::uint32_t seed) {
    sides = std::clamp(sides, 4, 16);
    std::uint32_t state = seed ? seed : 7u;
    const float phase = Hash01(state) * glm::two_pi<float>() / static_cast<float>(sides);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < sides; ++i) {
        // Small jitter of the angle and radius keeps the outline convex.
        const float a = phase + (static_cast<float>(i) + (Hash01(state) - 0.5f) * 0.35f) * glm::two_pi<float>() /
                                    static_cast<float>(sides);
        const float r = 0.88f + 0.12f * Hash01(state);
        pts.push_back({std::cos(a) * rx * r, std::sin(a) * ry * r});
    }
    // A flat-ish base so rocks sit on the ground.
    float lowest = 0.f;
    // Corners below 80% of ry are lifted to one line, then the whole outline moves down. With ry =
    // 1 and a lowest corner at -0.8, the shift is -0.2 and the base lands at -1.
    for (auto& p : pts) {
        p.y = std::max(p.y, -ry * 0.8f);
        lowest = std::min(lowest, p.y);
    }
    for (auto& p : pts) p.y += -ry - lowest;
    if (!IsConvex(pts)) return RegularPolygon(std::max(rx, ry), sides, 0.f);
    return pts;
}

std::vector<glm::vec2> RegularPolygon(float radius, int sides, float phaseDeg) {
    sides = std::max(3, sides);
    std::vector<glm::vec2> pts;
    for (int i = 0; i < sides; ++i) {
        const float a = glm::radians(phaseDeg) + static_cast<float>(i) * glm::two_pi<float>() / static_cast<float>(sides);
        pts.push_back({std::cos(a) * radius, std::sin(a) * radius});
    }
    return pts;
}

std::vector<glm::vec2> Rect(float w, float h) {
    return {{-w * 0.5f, -h * 0.5f}, {w * 0.5f, -h * 0.5f}, {w * 0.5f, h * 0.5f}, {-w * 0.5f, h * 0.5f}};
}

std::shared_ptr<eng::Material> MakeMaterial(const MaterialDatas& m) {
    auto mat = eng::Material::Create(m.color, true);
    mat->name = m.name;
    // The colour's alpha alone decides blending; the small margin under 1 keeps rounding from
    // turning an opaque colour transparent.
    if (m.color.a < 0.999f) mat->SetTransparent(true);
    return mat;
}

std::shared_ptr<eng::Material> MakeMaterial(glm::vec4 color) {
    auto mat = eng::Material::Create(color, true);
    if (color.a < 0.999f) mat->SetTransparent(true);
    return mat;
}

}  // namespace lowpoly
