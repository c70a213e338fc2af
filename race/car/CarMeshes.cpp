/*
 * Turns catalog looks into geometry and pixels. Solid shapes are gathered in a Builder as separate
 * flat-shaded triangles, mostly through Extrude, and Finish writes them into a mesh in one go; the
 * flag cloth skips the Builder and shares its vertices. Paint and flag pictures are computed pixel
 * by pixel into a Canvas by PaintAt and FlagAt, and Make hands the bytes to a texture. Body mesh
 * and paint texture fit together because both measure positions against the bounds of the same
 * outline. The one state kept between calls is the cache of flag textures.
 */
#include "race/car/CarMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <engine/Log.h>
#include <engine/math/Mathf.h>
#include <engine/physics/PolygonDecomposition.h>
#include <engine/render/Mesh.h>
#include <engine/render/Texture.h>

namespace car_meshes {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Accumulates flat-shaded geometry, then writes it into a mesh in one go.
struct Builder {
    // The three lists run in parallel, one entry per vertex; tris holds an index list per
    // sub-mesh, all pointing into these shared vertices.
    std::vector<vec3> v, n;
    std::vector<vec2> uv;
    std::vector<std::vector<std::uint32_t>> tris;

    explicit Builder(int subMeshes = 1) : tris(static_cast<size_t>(std::max(1, subMeshes))) {}

    // Replaces whatever was gathered, so it must come before the first Tri. Normals or texture
    // coordinates that do not match the vertex count give way to defaults, because Add relies on
    // the three lists growing in step.
    void Load(const eng::Mesh& m) {
        v = m.vertices();
        n = m.normals();
        uv = m.uvs();
        if (n.size() != v.size()) n.assign(v.size(), vec3(0.f, 0.f, -1.f));
        if (uv.size() != v.size()) uv.assign(v.size(), vec2(0.f));
        tris.assign(static_cast<size_t>(std::max(1, m.subMeshCount())), {});
        for (int s = 0; s < m.subMeshCount(); ++s) tris[static_cast<size_t>(s)] = m.triangles(s);
    }
    // Grows on demand, so a caller may name a sub-mesh the mesh lacks; the ones skipped stay
    // empty. `s` must not be negative, and growing ends the life of references returned earlier.
    std::vector<std::uint32_t>& Sub(int s) {
        if (static_cast<size_t>(s) >= tris.size()) tris.resize(static_cast<size_t>(s) + 1);
        return tris[static_cast<size_t>(s)];
    }
    std::uint32_t Add(vec3 p, vec3 normal, vec2 t) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(t);
        return static_cast<std::uint32_t>(v.size() - 1);
    }
    // Triangle (a, b, c) must already wind as a front face (cross(b - a, c - a) points out).
    void Tri(int s, vec3 a, vec3 b, vec3 c, vec2 ta, vec2 tb, vec2 tc) {
        // The cross product's length is twice the triangle's area. For a sliver it is too small to
        // divide by, so such a triangle is given a normal along -z.
        vec3 nn = glm::cross(b - a, c - a);
        float len = glm::length(nn);
        nn = len > 1e-12f ? nn / len : vec3(0.f, 0.f, -1.f);
        // This reference stays valid through the Add calls below, which grow v, n and uv but not
        // tris.
        auto& t = Sub(s);
        t.push_back(Add(a, nn, ta));
        t.push_back(Add(b, nn, tb));
        t.push_back(Add(c, nn, tc));
    }
    void Finish(eng::Mesh& m) {
        // Vertices go in before the triangles that index them, and the bounds come last, from the
        // final vertices.
        m.Clear();
        m.SetVertices(v);
        m.SetNormals(n);
        m.SetUVs(uv);
        m.SetSubMeshCount(static_cast<int>(tris.size()));
        for (size_t s = 0; s < tris.size(); ++s) m.SetTriangles(tris[s], static_cast<int>(s));
        m.RecalculateBounds();
    }
};

using UvFn = vec2 (*)(vec2, const vec4&);
vec2 UvInBox(vec2 p, const vec4& box) {  // box = minx, miny, width, height
    // Maps the box's lower left corner to (0, 0) and its upper right to (1, 1): with minx -1.7 and
    // width 3.4, x = 0 gives u = 0.5. A box without width or height gives 0 instead of dividing by
    // zero.
    return {box.z > 0.f ? (p.x - box.x) / box.z : 0.f, box.w > 0.f ? (p.y - box.y) / box.w : 0.f};
}

vec4 BoxOf(const std::vector<vec2>& pts) {
    if (pts.empty()) return vec4(0.f);
    vec2 lo = pts[0], hi = pts[0];
    for (vec2 p : pts) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

float SignedArea(const std::vector<vec2>& p) { return eng::geom::SignedArea(p); }

std::vector<vec2> CounterClockwise(std::vector<vec2> p) {
    if (SignedArea(p) < 0.f) std::reverse(p.begin(), p.end());
    return p;
}

// Side caps and walls of a CCW outline. uvBox maps (x, y) to texture coordinates.
void Extrude(Builder& b, const std::vector<vec2>& outlineIn, float zf, float zb, int sub, const vec4& uvBox) {
    // The walls face outward only for a counter-clockwise outline with zf < zb: the edge from (0,
    // 0) to (1, 0) then gets the normal (0, -1, 0).
    std::vector<vec2> outline = CounterClockwise(outlineIn);
    if (outline.size() < 3) return;
    std::vector<std::vector<vec2>> tris;
    // A failed cut that still left some triangles is used as it is; the box steps in when there
    // are none. It replaces the outline too, so that the walls match the caps.
    if (!eng::geom::Triangulate(outline, tris) && tris.empty()) {
        eng::LogWarning("Car mesh: an outline of ", outline.size(), " points could not be cut; drawing its box");
        vec4 bx = BoxOf(outline);
        outline = {{bx.x, bx.y}, {bx.x + bx.z, bx.y}, {bx.x + bx.z, bx.y + bx.w}, {bx.x, bx.y + bx.w}};
        tris = {{outline[0], outline[1], outline[2]}, {outline[0], outline[2], outline[3]}};
    }
    for (const auto& t : tris) {
        if (t.size() != 3) continue;
        vec2 a = t[0], c1 = t[1], c2 = t[2];
        // Front cap faces -z: reverse the counter-clockwise triangle.
        b.Tri(sub, {a, zf}, {c2, zf}, {c1, zf}, UvInBox(a, uvBox), UvInBox(c2, uvBox), UvInBox(c1, uvBox));
        b.Tri(sub, {a, zb}, {c1, zb}, {c2, zb}, UvInBox(a, uvBox), UvInBox(c1, uvBox), UvInBox(c2, uvBox));
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        // Two equal neighbours, such as a closing point that repeats the first, would give a wall
        // without area.
        if (glm::length(q - p) < 1e-6f) continue;
        vec3 A{p, zf}, B{q, zf}, C{q, zb}, D{p, zb};
        // Both depths share the edge's coordinates, so a wall carries the colour found at the
        // picture's border straight across.
        vec2 tp = UvInBox(p, uvBox), tq = UvInBox(q, uvBox);
        b.Tri(sub, A, B, C, tp, tq, tq);
        b.Tri(sub, A, C, D, tp, tq, tp);
    }
}

// A convex counter-clockwise polygon drawn flat at depth z, facing the camera (front) or away.
void Cap(Builder& b, const std::vector<vec2>& poly, float z, bool front, int sub, const vec4& uvBox) {
    // A fan around the first point, which is why the polygon has to be convex: four points give
    // (0, 1, 2) and (0, 2, 3).
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        vec2 a = poly[0], c1 = poly[i], c2 = poly[i + 1];
        if (front) b.Tri(sub, {a, z}, {c2, z}, {c1, z}, UvInBox(a, uvBox), UvInBox(c2, uvBox), UvInBox(c1, uvBox));
        else b.Tri(sub, {a, z}, {c1, z}, {c2, z}, UvInBox(a, uvBox), UvInBox(c1, uvBox), UvInBox(c2, uvBox));
    }
}

// Goes counter-clockwise from `phase`, in radians, without repeating the first point at the end.
std::vector<vec2> Circle(vec2 c, float r, int n, float phase = 0.f) {
    std::vector<vec2> out;
    for (int i = 0; i < n; ++i) {
        float a = phase + 2.f * eng::Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
        out.push_back(c + r * vec2(std::cos(a), std::sin(a)));
    }
    return out;
}

// --- pixels ---------------------------------------------------------------------------------------

struct Canvas {
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_ * 4), 255) {}
    void Set(int x, int y, vec4 c) {
        // Row after row, four bytes to a pixel: with w = 128, pixel (3, 2) starts at byte (2 * 128
        // + 3) * 4 = 1036. x and y must lie inside the canvas.
        size_t i = static_cast<size_t>((y * w + x) * 4);
        for (int k = 0; k < 4; ++k)
            px[i + static_cast<size_t>(k)] = static_cast<std::uint8_t>(std::lround(eng::Mathf::Clamp01(c[k]) * 255.f));
    }
    std::shared_ptr<eng::Texture> Make(const char* name) {
        // Moves the pixels out, so Make is the last call on a canvas.
        auto t = std::make_shared<eng::Texture>(w, h, std::move(px));
        t->name = name;
        return t;
    }
};

vec4 Shade(vec4 c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
vec4 Mix(vec4 a, vec4 b, float t) { return a + (b - a) * eng::Mathf::Clamp01(t); }

bool InsidePolygon(const std::vector<vec2>& poly, vec2 p) {
    bool in = false;
    // Counts the edges crossed by a ray from p towards +x; an odd number means inside. The first
    // test passes only when the edge's ends lie on different sides of p.y, so b.y - a.y is not
    // zero in the division.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}


// An index past the end takes the last colour and an empty list gives white, so patterns may ask
// for more colours than a flag has.
vec4 FlagColor(const FlagModelDatas& f, size_t i) {
    if (f.colors.empty()) return vec4(1.f);
    return f.colors[std::min(i, f.colors.size() - 1)];
}

// The star emblem's outline in heights, centred on an `a` x 1 flag.
std::vector<vec2> StarOutline(float a) {
    // Ten points 36 degrees apart, starting at the top tip, alternate between the tips' radius
    // 0.34 and the notches' 0.14.
    std::vector<vec2> star;
    for (int i = 0; i < 10; ++i) {
        float ang = eng::Mathf::PI * 0.5f + static_cast<float>(i) * eng::Mathf::PI / 5.f;
        float r = (i % 2 == 0) ? 0.34f : 0.14f;
        star.push_back(vec2(a * 0.5f, 0.5f) + r * vec2(std::cos(ang), std::sin(ang)));
    }
    return star;
}

// The floor keeps the divisions by the aspect in FlagAt away from zero.
float FlagAspect(const FlagModelDatas& f) { return std::max(0.2f, f.aspect); }

// Flag colour at (u, v) in [0, 1]^2, hoist at u = 0, v up; `aspect` = width / height. `star` is
// StarOutline(FlagAspect(f)), made once per picture rather than per pixel.
vec4 FlagAt(const FlagModelDatas& f, float u, float v, const std::vector<vec2>& star) {
    const size_t n = std::max<size_t>(1, f.colors.size());
    const float a = FlagAspect(f);
    const float x = u * a, y = v;  // in heights
    // The last colour belongs to the emblem, and fieldCount keeps it out of the bands behind: with
    // three colours, Disc draws the third over two bands of the first two. A single colour serves
    // as both, and the emblem does not show.
    const vec4 emblem = FlagColor(f, n - 1);
    auto bands = [&](float t, size_t count) {  // equal bands from the top
        // t = 1 would give k = count, one past the last band, hence the min. Callers pass 1 - v to
        // count from the top: with three bands, v = 0.9 gives 0.1 * 3 = 0.3, so band 0.
        size_t k = std::min(count - 1, static_cast<size_t>(std::max(0.f, t) * static_cast<float>(count)));
        return FlagColor(f, k);
    };
    const size_t fieldCount = n > 1 ? n - 1 : 1;
    switch (f.pattern) {
        case FlagPattern::Solid: return FlagColor(f, 0);
        case FlagPattern::HorizontalStripes: return bands(1.f - v, n);
        case FlagPattern::VerticalStripes: return bands(u, n);
        case FlagPattern::Cross:
            if (std::fabs(x - a * 0.5f) < 0.1f || std::fabs(y - 0.5f) < 0.1f) return emblem;
            return FlagColor(f, 0);
        case FlagPattern::NordicCross:
            // The upright sits at a fixed 0.42 heights from the hoist whatever the aspect, unlike
            // Cross, which centres it.
            if (std::fabs(x - 0.42f) < 0.09f || std::fabs(y - 0.5f) < 0.09f) return emblem;
            return FlagColor(f, 0);
        case FlagPattern::Saltire: {
            // Distance to both diagonals of the a x 1 rectangle.
            float d1 = std::fabs(y * a - x) / std::sqrt(a * a + 1.f);
            float d2 = std::fabs((1.f - y) * a - x) / std::sqrt(a * a + 1.f);
            if (std::min(d1, d2) < 0.09f) return emblem;
            return FlagColor(f, 0);
        }
        case FlagPattern::Disc:
            if (glm::length(vec2(x - a * 0.5f, y - 0.5f)) < 0.3f) return emblem;
            return bands(1.f - v, fieldCount);
        case FlagPattern::Triangle:
            // The triangle stands on the hoist; its tip reaches 0.45 of the width at mid height
            // and shrinks to nothing at the top and bottom edges.
            if (x < 0.45f * a * (1.f - std::fabs(y - 0.5f) * 2.f)) return emblem;
            return bands(1.f - v, fieldCount);
        case FlagPattern::Checker: {
            int ix = static_cast<int>(u * 6.f), iy = static_cast<int>(v * 4.f);
            return FlagColor(f, static_cast<size_t>((ix + iy) & 1));
        }
        case FlagPattern::Diagonal: {
            float s = y - (1.f - x / a);  // the diagonal from top-left to bottom-right
            // With two colours the emblem is the lower half's own colour, so the dividing band
            // needs a third.
            if (n >= 3 && std::fabs(s) < 0.08f) return emblem;
            return s > 0.f ? FlagColor(f, 0) : FlagColor(f, 1);
        }
        case FlagPattern::Chevron: {
            // The arrow's front edge: half the width at mid height, 0 at top and bottom. The
            // emblem fills 0.22 heights behind it, the first colour lies between that and the
            // hoist, and the bands lie ahead.
            float edge = 0.5f * a * (1.f - std::fabs(y - 0.5f) * 2.f);
            if (x < edge && x > edge - 0.22f) return emblem;
            if (x <= edge - 0.22f) return FlagColor(f, 0);
            return bands(1.f - v, fieldCount);
        }
        case FlagPattern::Star: {
            if (InsidePolygon(star, {x, y})) return emblem;
            return bands(1.f - v, fieldCount);
        }
    }
    return FlagColor(f, 0);
}

}  // namespace

vec4 PaintAt(const PaintDatas& paint, vec2 p, const vec4& box) {
    // The floors keep a flat box from dividing by zero. ty runs from 0 at the bottom to 1 at the
    // top, tx from 0 at the tail to 1 at the nose.
    const float h = std::max(box.w, 1e-3f), w = std::max(box.z, 1e-3f);
    const float ty = (p.y - box.y) / h, tx = (p.x - box.x) / w;
    vec4 c = paint.primary;
    switch (paint.style) {
        case PaintStyle::Solid: break;
        case PaintStyle::TwoTone:
            // Secondary below 42 % of the height, a thin trim line up to 46 %, primary above.
            if (ty < 0.42f) c = paint.secondary;
            else if (ty < 0.46f) c = paint.trim;
            break;
        case PaintStyle::Stripe:
            if (std::fabs(ty - 0.5f) < 0.075f) c = paint.secondary;
            break;
        case PaintStyle::Racing: {
            float d = std::fabs(ty - 0.5f);
            // Two stripes with a gap between them, at heights 0.38 to 0.47 and 0.53 to 0.62. The
            // disc comes afterwards so that it covers them, and is measured in body units so that
            // it stays round on a long car.
            if (d > 0.03f && d < 0.12f) c = paint.secondary;
            vec2 roundel{box.x + 0.52f * w, box.y + 0.5f * h};
            float r = glm::length(p - roundel);
            if (r < 0.2f * h) c = paint.trim;
            if (r < 0.16f * h) c = vec4(0.96f, 0.96f, 0.94f, 1.f);
            break;
        }
        case PaintStyle::Camo: {
            float f = std::sin(p.x * 3.1f + std::sin(p.y * 2.3f) * 1.7f) * std::cos(p.y * 4.2f - p.x * 1.3f);
            float g = std::sin(p.x * 5.3f - p.y * 3.7f + 1.f) * std::sin(p.y * 6.1f + p.x * 0.7f);
            if (f > 0.3f) c = paint.secondary;
            else if (g > 0.55f) c = paint.trim;
            break;
        }
        case PaintStyle::Checker: {
            const float cell = 0.28f;
            // floor, not a plain cast, keeps the cells even across zero: x = -0.1 falls in cell
            // -1, where a cast would give 0 and make the middle cell twice as wide.
            int ix = static_cast<int>(std::floor(p.x / cell)), iy = static_cast<int>(std::floor(p.y / cell));
            if (((ix + iy) & 1) != 0 && ty < 0.62f) c = paint.secondary;
            break;
        }
        case PaintStyle::Flames: {
            // Tongues licking back from the nose along the lower half.
            float from = 1.f - tx;  // 0 at the nose
            // The sine moves each tongue's length between 0.22 and 0.42 of the body. The colour
            // goes from secondary at the nose towards trim, 80 % of the way at the tip.
            float tongue = 0.22f + 0.2f * (0.5f + 0.5f * std::sin(ty * eng::Mathf::PI * 7.f));
            if (ty < 0.7f && from < tongue) c = Mix(paint.secondary, paint.trim, from / std::max(tongue, 1e-3f) * 0.8f);
            break;
        }
    }
    // These two touches come after the pattern, so they apply to every style.
    if (ty < 0.08f) c = Shade(c, 0.75f);                              // rocker panel in shadow
    if (ty > 0.9f) c = Mix(c, vec4(1.f), 0.12f + paint.gloss * 0.2f);  // roof catches the light
    c.a = 1.f;
    return c;
}

void AppendExtrusion(eng::Mesh& mesh, const std::vector<glm::vec2>& outline, float zFront, float zBack, int subMesh) {
    Builder b;
    // Everything already in the mesh is read, extended and written back, so other sub-meshes
    // survive. The texture box is that of the added outline, not of the mesh as a whole.
    b.Load(mesh);
    Extrude(b, outline, zFront, zBack, subMesh, BoxOf(outline));
    b.Finish(mesh);
}

std::shared_ptr<eng::Mesh> BuildBodyMesh(const CarModelDatas& model) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "CarBody";
    // All four sub-meshes exist from the start, so the material slots stay in place even for a
    // body without windows.
    Builder b(kBodySubMeshCount);
    std::vector<vec2> outline = model.bodyOutline;
    if (outline.size() < 3) {
        eng::LogWarning("Car mesh: body outline has ", outline.size(), " points; drawing a box");
        outline = {{-1.7f, -0.35f}, {1.7f, -0.35f}, {1.7f, 0.8f}, {-1.7f, 0.8f}};
    }
    // A NaN depth fails the comparison and an infinite one the isfinite test; both give 1.5, as
    // does a body that is too thin.
    const float depth = model.bodyDepth > 0.05f && std::isfinite(model.bodyDepth) ? model.bodyDepth : 1.5f;
    const vec4 box = BoxOf(outline);
    Extrude(b, outline, -depth * 0.5f, depth * 0.5f, kBodyShell, box);

    // Windows: the cabin outline proud of both sides.
    if (model.cabinOutline.size() >= 3) {
        auto cabin = CounterClockwise(model.cabinOutline);
        std::vector<std::vector<vec2>> tris;
        // The result is not needed: a cabin that yields no triangles just adds no windows. The
        // triangles are capped one by one, as Cap takes convex shapes only.
        eng::geom::Triangulate(cabin, tris);
        // Standing 0.012 off the shell keeps the glass from flickering against it; the lights
        // stand off 0.014.
        const float zf = -depth * 0.5f - 0.012f, zb = depth * 0.5f + 0.012f;
        for (const auto& t : tris) {
            if (t.size() != 3) continue;
            Cap(b, t, zf, true, kBodyGlass, box);
            Cap(b, t, zb, false, kBodyGlass, box);
        }
    }
    // Lights: small blocks just below the nose's and the tail's outermost corners, on both sides.
    auto extreme = [&](bool front) {
        // Among points with the same x the higher one wins, so an upright nose gets its light at
        // the top.
        vec2 best = outline[0];
        for (vec2 p : outline)
            if (front ? (p.x > best.x || (p.x == best.x && p.y > best.y)) : (p.x < best.x || (p.x == best.x && p.y > best.y)))
                best = p;
        return best;
    };
    const float lh = std::max(0.06f, box.w * 0.1f), lw = 0.14f;
    for (int side = 0; side < 2; ++side) {
        const bool front = side == 0;
        const vec2 corner = extreme(front);
        // With the fallback box the front corner is (1.7, 0.8) and lh is 0.115, so the block spans
        // x 1.56 to 1.72 and y 0.655 to 0.77. The 0.02 beyond the corner makes it stick out.
        const float x0 = front ? corner.x - lw : corner.x - 0.02f;
        const float x1 = front ? corner.x + 0.02f : corner.x + lw;
        const float y1 = corner.y - 0.03f, y0 = y1 - lh;
        const std::vector<vec2> block{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const int sub = front ? kBodyLights : kBodyTailLights;
        Extrude(b, block, -depth * 0.5f - 0.014f, -depth * 0.5f + 0.3f, sub, box);
        Extrude(b, block, depth * 0.5f - 0.3f, depth * 0.5f + 0.014f, sub, box);
    }
    b.Finish(*mesh);
    return mesh;
}

std::shared_ptr<eng::Texture> BuildPaintTexture(const PaintDatas& paint, const CarModelDatas& model) {
    // Two opposite corners are enough here: they give the same bounds as the box BuildBodyMesh
    // falls back to, so the texture still fits.
    const vec4 box = BoxOf(model.bodyOutline.size() >= 3 ? model.bodyOutline
                                                         : std::vector<vec2>{{-1.7f, -0.35f}, {1.7f, 0.8f}});
    Canvas cv(128, 64);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            // Samples the pixel's centre, turned back from texture to body coordinates, the
            // reverse of UvInBox.
            vec2 p{box.x + (static_cast<float>(x) + 0.5f) / static_cast<float>(cv.w) * box.z,
                   box.y + (static_cast<float>(y) + 0.5f) / static_cast<float>(cv.h) * box.w};
            cv.Set(x, y, PaintAt(paint, p, box));
        }
    return cv.Make("Paint");
}

std::shared_ptr<eng::Mesh> BuildTireMesh(const WheelModelDatas& wheel, float radius) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "Tire";
    Builder b;
    // The outline is in units of the wheel's radius and is scaled by r below.
    std::vector<vec2> outer = BuildWheelOutline(wheel);
    if (outer.size() < 3) outer = Circle({0.f, 0.f}, 1.f, 16, eng::Mathf::PI * 0.5f);
    const float r = radius > 0.f && std::isfinite(radius) ? radius : 0.5f;
    const float rim = eng::Mathf::Clamp(wheel.rimRadius, 0.2f, 0.9f);
    const float half = std::max(0.05f, wheel.width) * r * 0.5f;
    const vec4 box{-r, -r, 2.f * r, 2.f * r};
    const size_t n = outer.size();
    std::vector<vec2> o(n), in(n);
    for (size_t i = 0; i < n; ++i) {
        o[i] = outer[i] * r;
        float len = glm::length(outer[i]);
        // Each inner point is its outer point moved along the same ray onto the rim circle, so the
        // two rings pair up by index. A point at the centre has no direction and stays there.
        in[i] = len > 1e-6f ? outer[i] / len * (rim * r) : vec2(0.f);
    }
    // Both rings are reversed together; turning just one would break the pairing.
    if (SignedArea(o) < 0.f) { std::reverse(o.begin(), o.end()); std::reverse(in.begin(), in.end()); }
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // A side quad between the rings. No wall is built along the inner ring, where the rim
        // sits.
        std::vector<vec2> quad{o[i], o[j], in[j], in[i]};
        Cap(b, quad, -half, true, 0, box);
        Cap(b, quad, half, false, 0, box);
        vec3 A{o[i], -half}, B{o[j], -half}, C{o[j], half}, D{o[i], half};
        b.Tri(0, A, B, C, UvInBox(o[i], box), UvInBox(o[j], box), UvInBox(o[j], box));
        b.Tri(0, A, C, D, UvInBox(o[i], box), UvInBox(o[j], box), UvInBox(o[i], box));
    }
    b.Finish(*mesh);
    return mesh;
}

std::shared_ptr<eng::Mesh> BuildRimMesh(const WheelModelDatas& wheel, float radius) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "Rim";
    Builder b(2);
    const float r = radius > 0.f && std::isfinite(radius) ? radius : 0.5f;
    const float rim = eng::Mathf::Clamp(wheel.rimRadius, 0.2f, 0.9f) * r;
    // 0.42 against the tire's 0.5 sets the rim back from the tire's sides: for r = 0.5 and width
    // 0.6, 0.126 against 0.15.
    const float half = std::max(0.05f, wheel.width) * r * 0.42f;
    const vec4 box{-r, -r, 2.f * r, 2.f * r};
    const int seg = 16;
    const float hub = 0.22f * r;
    if (wheel.spokeCount <= 0) {
        Extrude(b, Circle({0.f, 0.f}, rim * 0.99f, seg), -half, half, 0, box);
    } else {
        // Extrude takes one outline without a hole, so the ring is put together from 16 separate
        // blocks.
        auto ringOut = Circle({0.f, 0.f}, rim * 0.99f, seg), ringIn = Circle({0.f, 0.f}, rim * 0.78f, seg);
        for (int i = 0; i < seg; ++i) {
            int j = (i + 1) % seg;
            Extrude(b, {ringIn[static_cast<size_t>(i)], ringOut[static_cast<size_t>(i)], ringOut[static_cast<size_t>(j)],
                        ringIn[static_cast<size_t>(j)]},
                    -half, half, 0, box);
        }
        const int spokes = std::min(wheel.spokeCount, 12);
        const float sw = 0.07f * r;
        for (int s = 0; s < spokes; ++s) {
            float ang = static_cast<float>(s) * 360.f / static_cast<float>(spokes) + 90.f;
            vec2 d = eng::Mathf::Rotate({1.f, 0.f}, ang), nrm{-d.y, d.x};
            // Spokes start inside the hub and end just past the ring's inner edge (0.8 against
            // 0.78), which leaves no gaps. They are also thinner than the ring, so their faces do
            // not coincide.
            vec2 a = d * (hub * 0.8f), c = d * (rim * 0.8f);
            Extrude(b, {a - nrm * sw, c - nrm * sw, c + nrm * sw, a + nrm * sw}, -half * 0.8f, half * 0.8f, 0, box);
        }
    }
    Extrude(b, Circle({0.f, 0.f}, hub, 8), -half - 0.02f * r, half + 0.02f * r, 1, box);
    b.Finish(*mesh);
    return mesh;
}

std::shared_ptr<eng::Mesh> BuildFlagCloth(float aspect, float height, int columns, int rows) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "FlagCloth";
    // At least one cell each way, or the divisions below would be by zero.
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    const float h = height > 0.f ? height : 0.5f;
    const float w = h * (aspect > 0.1f && std::isfinite(aspect) ? aspect : 1.5f);
    std::vector<vec3> v;
    std::vector<vec3> n;
    std::vector<vec2> uv;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            float u = static_cast<float>(c) / static_cast<float>(columns), t = static_cast<float>(r) / static_cast<float>(rows);
            v.push_back({-u * w, t * h, 0.f});
            n.push_back({0.f, 0.f, -1.f});
            uv.push_back({u, t});
        }
    std::vector<std::uint32_t> tri;
    // A row holds columns + 1 vertices: with 10 columns, at(2, 1) is 1 * 11 + 2 = 13. The default
    // 10 x 4 cloth has 55 vertices and 80 triangles, enough for the wave to bend it.
    auto at = [&](int c, int r) { return static_cast<std::uint32_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // x decreases with c: (c, r), (c, r + 1), (c + 1, r + 1) winds clockwise seen from -z.
            tri.insert(tri.end(), {at(c, r), at(c + 1, r + 1), at(c, r + 1)});
            tri.insert(tri.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1)});
        }
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(tri));
    mesh->RecalculateBounds();
    return mesh;
}

namespace {
std::shared_ptr<eng::Texture> PaintFlagTexture(const FlagModelDatas& flag) {
    Canvas cv(96, 64);
    // The outline is needed by the Star pattern alone; the others get an empty list they do not
    // read.
    const std::vector<vec2> star = flag.pattern == FlagPattern::Star ? StarOutline(FlagAspect(flag)) : std::vector<vec2>{};
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(cv.w);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(cv.h);
            vec4 c = FlagAt(flag, u, v, star);
            c.a = 1.f;
            cv.Set(x, y, c);
        }
    return cv.Make("Flag");
}
}  // namespace

std::shared_ptr<eng::Texture> BuildFlagTexture(const FlagModelDatas& flag) {
    // Pictures nobody changes after painting: a look still shown somewhere is shared, not painted
    // again (a leaderboard shows a dozen nations over dozens of rows).
    static std::mutex lock;
    // Weak pointers let a texture go with its last user; its entry then no longer locks and the
    // look is painted anew.
    static std::map<std::vector<float>, std::weak_ptr<eng::Texture>> painted;
    // The key must hold everything FlagAt reads from the look. A new field that changes the
    // picture has to be added here, or two different flags would share one texture.
    std::vector<float> key{static_cast<float>(flag.pattern), flag.aspect};
    for (const glm::vec4& c : flag.colors) key.insert(key.end(), {c.r, c.g, c.b, c.a});
    {
        std::lock_guard hold(lock);
        if (auto shown = painted[key].lock()) return shown;
    }
    // Painted without holding the lock, so other threads do not wait. Two threads may then paint
    // the same look at once; both textures are valid and the later one stays in the map.
    auto texture = PaintFlagTexture(flag);
    std::lock_guard hold(lock);
    painted[key] = texture;
    return texture;
}

std::shared_ptr<eng::Mesh> BuildCrownMesh(float width) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "Crown";
    const float w = width * 0.5f, h = width * 0.55f;
    // Three peaks over a flat base, counter-clockwise: width 1 gives side peaks at 0.55, a middle
    // one at 0.5775 and notches at 0.3025.
    std::vector<vec2> crown{{-w, 0.f}, {w, 0.f}, {w, h}, {w * 0.5f, h * 0.55f}, {0.f, h * 1.05f},
                            {-w * 0.5f, h * 0.55f}, {-w, h}};
    Builder b;
    Extrude(b, crown, -w * 0.3f, w * 0.3f, 0, BoxOf(crown));
    b.Finish(*mesh);
    return mesh;
}

}  // namespace car_meshes
