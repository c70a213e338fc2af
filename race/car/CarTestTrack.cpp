/*
 * Builds a test track from a set of options and gives it a camera that follows a target. SurfaceY
 * is the one source of ground height: Build samples it for the collider outline and the drawn
 * strip, and again to seat the ramp and the rock. Each solid is one closed 2D outline that serves
 * as the collider and, for the ramp and rock, is also extruded into the mesh. The follow camera
 * keeps no state of its own between frames, so Snap can be called at any time.
 */
#include "race/car/CarTestTrack.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <engine/math/Mathf.h>
#include <engine/physics/PolygonDecomposition.h>
#include <engine/physics/Collider.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "race/car/CarLayers.h"
#include "race/car/CarMeshes.h"

namespace {

// Height of the ground's underside, shared by the collider outline and the drawn front face so
// that both end at the same depth. Hills or options that go below it would turn the ground inside
// out.
constexpr float kBottom = -30.f;
constexpr float kTrackDepth = 8.f;  // drawn width of the ground strip along z

// The ground drawn as a strip: a top surface running along z and a front face down to the bottom.
std::shared_ptr<eng::Mesh> GroundMesh(const std::vector<glm::vec2>& surface) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "TestGround";
    std::vector<glm::vec3> v, n;
    std::vector<std::uint32_t> top, front;
    const float zf = -kTrackDepth * 0.5f, zb = kTrackDepth * 0.5f;
    // Writing the test as i + 1 < size keeps an empty list from wrapping around. Segments share no
    // vertices, which keeps the shading flat: 200 points give 199 segments of 8 vertices, 1592 in
    // all.
    for (size_t i = 0; i + 1 < surface.size(); ++i) {
        const glm::vec2 a = surface[i], b = surface[i + 1];
        const glm::vec2 d = b - a;
        const float len = std::max(1e-6f, std::sqrt(d.x * d.x + d.y * d.y));
        // The segment direction turned a quarter left, so it points up only if the points run left
        // to right. A flat step d = (2, 0) gives (0, 1, 0).
        const glm::vec3 up{-d.y / len, d.x / len, 0.f};
        auto base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{a, zf}, {b, zf}, {b, zb}, {a, zb}});
        n.insert(n.end(), {up, up, up, up});
        // Seen from above and in front: (a,zf) (a,zb) (b,zb) winds as a front face of the top.
        top.insert(top.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
        base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{a, zf}, {b, zf}, {b.x, kBottom, zf}, {a.x, kBottom, zf}});
        n.insert(n.end(), 4, glm::vec3(0.f, 0.f, -1.f));
        front.insert(front.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    // Submesh 0 is the top and 1 the front; Build lists its two materials in that order.
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(std::move(top), 0);
    mesh->SetTriangles(std::move(front), 1);
    mesh->RecalculateBounds();
    return mesh;
}

// The outline is given in track coordinates, which works because neither the root nor this object
// is moved from where it is created.
eng::Object* Solid(eng::Transform& parent, const char* name, const std::vector<glm::vec2>& outline, float friction) {
    eng::Object* o = eng::Object::Create(name, &parent);
    o->SetLayer(car_layers::kGround);
    auto* c = o->AddComponent<eng::PolygonCollider2D>();
    c->SetPoints(outline);
    c->SetMaterial({friction, 0.f});
    return o;
}

}  // namespace

// Beyond x = 30, t counts wavelengths and the cosine term swings between 0 and 1. With hillHeight
// 2 and hillLength 60, x = 60 gives t = 0.5 and height 2 * 0.5 * 1 = 1, while x = 120 gives t =
// 1.5 and the full height 2.
float CarTestTrack::SurfaceY(const CarTestTrackOptions& o, float x) {
    if (o.hillHeight == 0.f || x < 30.f) return 0.f;
    const float t = (x - 30.f) / std::max(1.f, o.hillLength);
    // Eases in over the first wavelength so the start stays flat.
    const float ramp = eng::Mathf::Clamp01(t);
    return o.hillHeight * ramp * (0.5f - 0.5f * std::cos(t * 2.f * eng::Mathf::PI));
}

eng::Object* CarTestTrack::Build(const CarTestTrackOptions& o) {
    eng::Object* root = eng::Object::Create("CarTestTrack");
    // Two points are the least that make a segment, and they keep count - 1 from being zero in the
    // division below.
    const int count = std::max(2, o.pointCount);
    std::vector<glm::vec2> surface;
    surface.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = o.startX + o.length * static_cast<float>(i) / static_cast<float>(count - 1);
        surface.push_back({x, SurfaceY(o, x)});
    }
    std::vector<glm::vec2> outline = surface;
    outline.push_back({surface.back().x, kBottom});
    outline.push_back({surface.front().x, kBottom});
    eng::Object* ground = Solid(root->transform(), "Ground", outline, o.groundFriction);
    auto* gr = ground->AddComponent<eng::MeshRenderer>(GroundMesh(surface), nullptr);
    gr->SetSharedMaterials({eng::Material::Create(eng::Color(0.36f, 0.62f, 0.27f, 1.f)),
                            eng::Material::Create(eng::Color(0.55f, 0.4f, 0.26f, 1.f))});

    if (o.ramp) {
        const float g = SurfaceY(o, o.rampX);
        // The outline starts 0.2 below the ground at the ramp's foot so no gap shows there. That
        // one height is used for the whole ramp, so its base stays level even on a hill.
        std::vector<glm::vec2> kicker{{o.rampX, g - 0.2f}};
        const int steps = 8;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            // The exponent above 1 makes the slope start level and steepen toward the lip.
            // Halfway, at t = 0.5, a 3.5 high ramp has risen only about 1.15.
            kicker.push_back({o.rampX + t * o.rampLength, g + o.rampHeight * std::pow(t, 1.6f)});
        }
        kicker.push_back({o.rampX + o.rampLength + 0.6f, g + o.rampHeight});
        kicker.push_back({o.rampX + o.rampLength + 0.6f, g - 0.2f});
        // Clockwise as listed (the slope runs left to right on top): make it counter-clockwise.
        std::reverse(kicker.begin(), kicker.end());
        if (eng::geom::SignedArea(kicker) < 0.f) std::reverse(kicker.begin(), kicker.end());
        eng::Object* ramp = Solid(root->transform(), "Ramp", kicker, o.groundFriction);
        auto mesh = std::make_shared<eng::Mesh>();
        car_meshes::AppendExtrusion(*mesh, kicker, -kTrackDepth * 0.3f, kTrackDepth * 0.3f, 0);
        ramp->AddComponent<eng::MeshRenderer>(mesh, eng::Material::Create(eng::Color(0.62f, 0.45f, 0.28f, 1.f)));
    }
    if (o.rock) {
        std::vector<glm::vec2> rock;
        const float g = SurfaceY(o, o.rockX);
        for (int i = 0; i < 7; ++i) {
            // Seven points at 30 degree steps form the upper half of an ellipse, with odd points
            // pulled in to 85 percent for a rough edge. With radius 0.45 the top point lies at g -
            // 0.1 + 0.3825.
            const float a = eng::Mathf::PI * static_cast<float>(i) / 6.f;
            const float r = o.rockRadius * (i % 2 == 0 ? 1.f : 0.85f);
            rock.push_back({o.rockX + std::cos(a) * r * 1.3f, g - 0.1f + std::sin(a) * r});
        }
        // The arc is listed counter-clockwise, so this reversal makes the area negative and the
        // next line restores the order.
        std::reverse(rock.begin(), rock.end());
        if (eng::geom::SignedArea(rock) < 0.f) std::reverse(rock.begin(), rock.end());
        eng::Object* stone = Solid(root->transform(), "Rock", rock, o.groundFriction);
        auto mesh = std::make_shared<eng::Mesh>();
        car_meshes::AppendExtrusion(*mesh, rock, -0.6f, 0.6f, 0);
        stone->AddComponent<eng::MeshRenderer>(mesh, eng::Material::Create(eng::Color(0.5f, 0.5f, 0.52f, 1.f)));
    }
    return root;
}

eng::Camera* CarTestTrack::AddFollowCamera(eng::Transform& target, glm::vec3 offset, float fieldOfView) {
    eng::Object* o = eng::Object::Create("TestCamera");
    auto* cam = o->AddComponent<eng::Camera>();
    cam->fieldOfView = fieldOfView;
    cam->clearColor = eng::Color(0.55f, 0.75f, 0.95f, 1.f);
    auto* follow = o->AddComponent<FollowCamera>();
    follow->target = &target.object();
    follow->offset = offset;
    // Places the camera at once, so it does not wait for the first LateUpdate to reach its
    // position.
    follow->Snap();
    return cam;
}

void FollowCamera::Snap() {
    eng::Object* t = target.get();
    if (!t) return;
    // The camera looks at the focus, not at the target itself. With the default offsets the eye
    // sits at the target plus (-8.37, 4.87, -15.52). The offset must not be zero or vertical, or
    // the look direction has no usable value.
    const glm::vec3 focus = t->transform().position() + lookOffset;
    const glm::vec3 eye = focus + offset;
    transform().SetPosition(eye);
    const glm::vec3 dir = glm::normalize(focus - eye);
    transform().SetRotation(glm::quatLookAtLH(dir, glm::vec3(0.f, 1.f, 0.f)));
}

void FollowCamera::LateUpdate() { Snap(); }
