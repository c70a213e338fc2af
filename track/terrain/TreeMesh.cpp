/*
 * Turns a tree record into a low-poly mesh. TreeMesh looks the record up in a cache and on a miss
 * calls Build, which picks a recipe by the record's kind and assembles it from cones, blobs and
 * blades. Those shapes append triangles to one Builder, whose arrays are then moved into the mesh.
 * Colour lives in the vertices, so the single white material from TreeMaterial suits every kind.
 */
#include "track/terrain/TreeMesh.h"

#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

namespace {

// Collects positions, colours and indices for one mesh. The position and colour arrays must grow
// in step, which holds as long as shapes add their geometry through Tri.
struct Builder {
    std::vector<glm::vec3> v;
    std::vector<glm::vec4> c;
    std::vector<std::uint32_t> t;

    // Triangle wound clockwise as seen from outside (the engine's front faces).
    void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 d, glm::vec4 col) {
        // Each triangle gets three vertices of its own. Sharing them between neighbours would
        // blend the facet colours and smooth the normals computed later.
        const auto i = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {a, b, d});
        c.insert(c.end(), {col, col, col});
        t.insert(t.end(), {i, i + 1, i + 2});
    }
    // A cone (or frustum when r1 > 0) around +y from y0 to y1, flat-shaded by facet.
    void Cone(glm::vec3 base, float r0, float r1, float h, int sides, glm::vec4 col, float shadeStep = 0.06f) {
        // Builds one side facet per step, from angle a0 to a1. With r1 at 0 the upper points q0
        // and q1 coincide, so one triangle closes the facet and the second is skipped. No cap is
        // made at the top.
        for (int i = 0; i < sides; ++i) {
            const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(sides);
            const glm::vec3 p0 = base + glm::vec3(std::cos(a0) * r0, 0.f, std::sin(a0) * r0);
            const glm::vec3 p1 = base + glm::vec3(std::cos(a1) * r0, 0.f, std::sin(a1) * r0);
            const glm::vec3 q0 = base + glm::vec3(std::cos(a0) * r1, h, std::sin(a0) * r1);
            const glm::vec3 q1 = base + glm::vec3(std::cos(a1) * r1, h, std::sin(a1) * r1);
            // Brightness cycles through three steps, 1, 0.94 and 0.88 by default, so neighbouring
            // facets stay distinguishable. The multiplication also scales alpha, which the next
            // line puts back.
            glm::vec4 fc = col * (1.f - shadeStep * static_cast<float>(i % 3));
            fc.a = col.a;
            Tri(p0, q0, p1, fc);
            if (r1 > 0.f) Tri(p1, q0, q1, fc);
        }
        // Bottom cap (seen from below).
        for (int i = 0; i < sides; ++i) {
            const float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(sides);
            Tri(base, base + glm::vec3(std::cos(a0) * r0, 0.f, std::sin(a0) * r0),
                base + glm::vec3(std::cos(a1) * r0, 0.f, std::sin(a1) * r0), col * 0.7f);
        }
    }
    // A faceted ball: latitude rings, flat-shaded.
    void Blob(glm::vec3 centre, glm::vec3 radii, glm::vec4 col) {
        const int seg = 8, rings = 4;
        // Ring 0 is the bottom pole and ring 4 the top one, 45 degrees apart. Odd rings are turned
        // by half a segment, 22.5 degrees, which staggers the facets.
        auto P = [&](int ring, int i) {
            const float lat = glm::pi<float>() * (static_cast<float>(ring) / rings - 0.5f);
            const float lon = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f * static_cast<float>(ring % 2)) / seg;
            return centre + glm::vec3(std::cos(lat) * std::cos(lon) * radii.x, std::sin(lat) * radii.y,
                                      std::cos(lat) * std::sin(lon) * radii.z);
        };
        for (int r = 0; r < rings; ++r)
            for (int i = 0; i < seg; ++i) {
                // Bands brighten upwards, from 0.8 at the bottom to 1.1 at the top, and odd
                // segments are 0.04 darker.
                glm::vec4 fc = col * (0.8f + 0.1f * static_cast<float>(r) - 0.04f * static_cast<float>(i % 2));
                fc.a = 1.f;
                // At a pole the ring shrinks to practically a point, so one of the quad's two
                // triangles there has no visible area.
                const glm::vec3 a = P(r, i), b = P(r, i + 1), c = P(r + 1, i), d = P(r + 1, i + 1);
                Tri(a, c, b, fc);
                Tri(b, c, d, fc);
            }
    }
    // A flat leaf blade (both sides) from `root` along `dir`.
    void Blade(glm::vec3 root, glm::vec3 dir, float len, float halfWidth, float droop, glm::vec4 col) {
        // `dir` must be of unit length and not vertical: parallel to +y the cross product is zero
        // and normalizing it gives NaN positions.
        const glm::vec3 side = glm::normalize(glm::cross(dir, glm::vec3(0.f, 1.f, 0.f))) * halfWidth;
        // The middle is lifted by a fifth of the droop while the tip drops by all of it, which
        // bends the blade. A negative droop raises the tip instead.
        const glm::vec3 mid = root + dir * (len * 0.5f) + glm::vec3(0.f, droop * 0.2f, 0.f);
        const glm::vec3 tip = root + dir * len - glm::vec3(0.f, droop, 0.f);
        // Each half is added twice with opposite winding, so both faces have an outward normal;
        // the second copy is 15 percent darker.
        Tri(root, mid + side, mid - side, col);
        Tri(root, mid - side, mid + side, col * 0.85f);
        Tri(mid + side, tip, mid - side, col);
        Tri(mid - side, tip, mid + side, col * 0.85f);
    }
};

std::shared_ptr<eng::Mesh> Build(const TreeDatas& d) {
    Builder b;
    const float h = d.height;
    const glm::vec4 trunk = d.trunk, leaf = d.foliage;
    const std::string& k = d.kind;
    if (k == "pine") {
        // For a height of 4 the trunk is 0.22 wide in radius at the foot and 1.2 tall. The tiers
        // start at 0.88, 1.76 and 2.64 with radii 1.04, 0.8 and 0.56; each is 1.52 tall, so they
        // overlap and the top ends at 4.16.
        b.Cone({0, 0, 0}, 0.12f * h / 4.f + 0.1f, 0.08f, h * 0.3f, 6, trunk);
        for (int i = 0; i < 3; ++i) {
            const float y = h * (0.22f + 0.22f * static_cast<float>(i));
            const float r = h * (0.26f - 0.06f * static_cast<float>(i));
            b.Cone({0, y, 0}, r, 0.f, h * 0.38f, 8, leaf * (1.f - 0.05f * static_cast<float>(i)));
        }
    } else if (k == "round" || k == "birch") {
        b.Cone({0, 0, 0}, 0.16f + h * 0.02f, 0.1f, h * 0.6f, 6, trunk);
        // A birch crown is narrow and tall (0.2 by 0.34 of the height), a round one nearly a ball.
        // The trunk reaches 0.6 of the height and so ends inside either crown.
        const float r = k == "birch" ? h * 0.2f : h * 0.28f;
        b.Blob({0, h * 0.65f, 0}, {r, k == "birch" ? h * 0.34f : r * 0.95f, r}, leaf);
        b.Blob({r * 0.5f, h * 0.55f, -r * 0.3f}, glm::vec3(r * 0.6f), leaf * 0.92f);
    } else if (k == "palm") {
        const int seg = 4;
        glm::vec3 p{0.f};
        for (int i = 0; i < seg; ++i) {
            // Four upright segments, each shifted sideways, fake a leaning trunk. After the loop p
            // is the trunk's top, 0.12 of the height off centre, and the leaves are rooted there.
            const glm::vec3 q = p + glm::vec3(0.12f * h / seg, h / seg, 0.f);
            b.Cone(p, 0.22f - 0.03f * static_cast<float>(i), 0.2f - 0.03f * static_cast<float>(i), h / seg, 6,
                   trunk * (i % 2 ? 0.9f : 1.f));
            p = q;
        }
        for (int i = 0; i < 7; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / 7.f;
            // For a height of 5 a leaf is 2.1 long with a droop of 0.8: its middle rises about
            // 0.41 above the crown and its tip hangs about 0.29 below.
            b.Blade(p, glm::normalize(glm::vec3(std::cos(a), 0.25f, std::sin(a))), h * 0.42f, 0.35f, h * 0.16f, leaf);
        }
    } else if (k == "cactus") {
        b.Cone({0, 0, 0}, 0.35f, 0.3f, h, 7, leaf);
        b.Cone({0.35f, h * 0.4f, 0}, 0.2f, 0.18f, h * 0.35f, 6, leaf * 0.9f);
    } else if (k == "dead") {
        b.Cone({0, 0, 0}, 0.25f, 0.06f, h, 5, trunk);
        b.Blade({0, h * 0.55f, 0}, glm::normalize(glm::vec3(1.f, 0.9f, 0.f)), h * 0.35f, 0.08f, 0.f, trunk);
        b.Blade({0, h * 0.4f, 0}, glm::normalize(glm::vec3(-1.f, 0.7f, 0.2f)), h * 0.3f, 0.08f, 0.f, trunk);
        b.Blob({0.f, h * 0.95f, 0.f}, glm::vec3(0.25f), leaf);
    } else if (k == "spire") {
        b.Cone({0, 0, 0}, h * 0.22f, 0.f, h, 5, trunk);
        b.Cone({h * 0.2f, 0, 0.3f}, h * 0.12f, 0.f, h * 0.55f, 5, trunk * 0.85f);
        b.Blob({0, h * 0.05f, 0}, {h * 0.25f, 0.2f, h * 0.25f}, leaf);
    } else if (k == "crystal") {
        // Here the foliage colour paints the shards and the trunk colour the mound at their foot.
        b.Cone({0, 0, 0}, h * 0.12f, 0.f, h, 6, leaf);
        b.Cone({h * 0.15f, 0, 0}, h * 0.08f, 0.f, h * 0.6f, 6, leaf * 0.9f);
        b.Cone({-h * 0.12f, 0, 0.1f}, h * 0.07f, 0.f, h * 0.45f, 6, leaf * 0.85f);
        b.Blob({0, 0.05f, 0}, {h * 0.25f, 0.15f, h * 0.2f}, trunk);
    } else if (k == "coral") {
        for (int i = 0; i < 4; ++i) {
            // The angles are -0.9, -0.3, 0.3 and 0.9. None is zero, which keeps every blade off
            // the vertical that Blade cannot handle.
            const float a = 0.6f * static_cast<float>(i) - 0.9f;
            b.Blade({0, 0, 0}, glm::normalize(glm::vec3(std::sin(a), 1.f, 0.2f * static_cast<float>(i % 2))), h,
                    0.18f, -0.1f, i % 2 ? trunk : leaf);
        }
        b.Blob({0, 0.1f, 0}, {0.6f, 0.3f, 0.5f}, trunk * 0.8f);
    } else {
        // An unknown kind still yields a tree: a plain trunk with a ball on top.
        b.Cone({0, 0, 0}, 0.2f, 0.1f, h * 0.6f, 6, trunk);
        b.Blob({0, h * 0.7f, 0}, glm::vec3(h * 0.25f), leaf);
    }
    // Shading by multiplication has scaled alpha too, for instance to 0.7 in the cone caps, so it
    // is reset to opaque here.
    for (auto& c : b.c) c.a = 1.f;
    auto m = std::make_shared<eng::Mesh>();
    m->name = "Tree_" + d.kind;
    m->SetVertices(std::move(b.v));
    m->SetColors(std::move(b.c));
    m->SetTriangles(std::move(b.t));
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

}  // namespace

std::shared_ptr<eng::Mesh> TreeMesh(const TreeDatas& d) {
    using Key = std::tuple<std::string, float, float, float, float, float, float, float>;
    // Weak pointers let a mesh go once its last user drops it; the map entry stays and is refilled
    // on the next request.
    static std::map<Key, std::weak_ptr<eng::Mesh>> cache;
    // The key must hold every field Build reads, or different trees would share a mesh. Alpha is
    // left out because Build forces it to 1.
    const Key key{d.kind, d.height, d.trunk.r, d.trunk.g, d.trunk.b, d.foliage.r, d.foliage.g, d.foliage.b};
    // For a new key the lookup inserts an empty pointer whose lock() gives null, so first requests
    // and expired meshes both go on to Build.
    if (auto m = cache[key].lock()) return m;
    auto m = Build(d);
    cache[key] = m;
    return m;
}

std::shared_ptr<eng::Material> TreeMaterial() {
    static std::weak_ptr<eng::Material> cached;
    if (auto m = cached.lock()) return m;
    auto m = eng::Material::Create(eng::Colors::White, true);
    m->name = "Tree";
    // Both sides are drawn because trunks can be open at the top. The material is shared, so
    // changing it alters every tree using it.
    m->cull = eng::CullMode::Off;
    cached = m;
    return m;
}
