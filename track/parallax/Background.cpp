#include "track/parallax/Background.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>

#include "track/parallax/Parallax.h"

namespace {

// A smooth, deterministic ridge line: a few sines with layer-specific phases plus a little jag.
float Ridge(float x, int layer, float roughness) {
    const float p = 1.7f * static_cast<float>(layer + 1);
    float h = 0.55f * std::sin(x * 0.021f + p) + 0.3f * std::sin(x * 0.057f + 2.3f * p) + 0.15f * std::sin(x * 0.13f + p * 0.7f);
    const float jag = std::fabs(std::sin(x * 0.31f + p)) * 2.f - 1.f;
    return h * (0.4f + roughness) + jag * roughness * 0.18f;
}

// A ridge layer as a silhouette: along each stretch of the ridge line, a thin band of slivers from the
// line down to the stretch's lowest point, then one quad from there to the bottom. The software
// rasteriser pays per triangle for every 64-pixel tile it touches, so screen-tall slivers under every
// sample of the line would cost many times the pixels they cover.
std::shared_ptr<eng::Mesh> RidgeMesh(const ParallaxLayerDatas& l, int layer, float x0, float x1, float bottom,
                                     const eng::Color& haze, float& solidBelow) {
    constexpr int kStretch = 16;  // samples per stretch
    auto m = std::make_shared<eng::Mesh>();
    m->name = "ParallaxLayer";
    const float width = x1 - x0;
    const int n = std::clamp(static_cast<int>(width / 2.f), 16, 1200);
    std::vector<float> xs(static_cast<std::size_t>(n) + 1), ys(xs.size());
    for (int i = 0; i <= n; ++i) {
        xs[static_cast<std::size_t>(i)] = x0 + width * static_cast<float>(i) / static_cast<float>(n);
        ys[static_cast<std::size_t>(i)] = l.height * (1.f + Ridge(xs[static_cast<std::size_t>(i)], layer, l.roughness));
    }
    const eng::Color top = l.color;
    eng::Color low = glm::mix(l.color, haze, 0.35f);
    low.a = 1.f;
    // The colour fades from the ridge line to the bottom, column by column.
    const auto colourAt = [&](float yTop, float y) {
        const float f = yTop > bottom ? std::clamp((yTop - y) / (yTop - bottom), 0.f, 1.f) : 0.f;
        eng::Color c = glm::mix(top, low, f);
        c.a = 1.f;
        return c;
    };
    std::vector<glm::vec3> v;
    std::vector<glm::vec4> c;
    std::vector<std::uint32_t> t;
    // Clockwise as seen from the camera on -z: top-left, top-right, bottom-left...
    const auto quad = [&](glm::vec3 tl, glm::vec4 ctl, glm::vec3 tr, glm::vec4 ctr, glm::vec3 bl, glm::vec4 cbl,
                          glm::vec3 br, glm::vec4 cbr) {
        const auto a = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {tl, bl, tr, br});
        c.insert(c.end(), {ctl, cbl, ctr, cbr});
        t.insert(t.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    };
    for (int s0 = 0; s0 < n; s0 += kStretch) {
        const int s1 = std::min(s0 + kStretch, n);
        float base = ys[static_cast<std::size_t>(s0)];
        for (int i = s0; i <= s1; ++i) base = std::min(base, ys[static_cast<std::size_t>(i)]);
        for (int i = s0; i < s1; ++i) {
            const std::size_t a = static_cast<std::size_t>(i), b = a + 1;
            quad({xs[a], ys[a], 0.f}, top, {xs[b], ys[b], 0.f}, top, {xs[a], base, 0.f}, colourAt(ys[a], base),
                 {xs[b], base, 0.f}, colourAt(ys[b], base));
        }
        const std::size_t a = static_cast<std::size_t>(s0), b = static_cast<std::size_t>(s1);
        quad({xs[a], base, 0.f}, colourAt(ys[a], base), {xs[b], base, 0.f}, colourAt(ys[b], base),
             {xs[a], bottom, 0.f}, low, {xs[b], bottom, 0.f}, low);
    }
    solidBelow = *std::min_element(ys.begin(), ys.end());  // the bands and quads leave no gap below the line
    m->SetVertices(std::move(v));
    m->SetColors(std::move(c));
    m->SetTriangles(std::move(t));
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<eng::Material> Unlit() {
    auto mat = eng::Material::Create(eng::Colors::White, false);
    mat->cull = eng::CullMode::Off;
    return mat;
}

}  // namespace

eng::Object* BuildBackground(const BackgroundDatas& d, eng::Camera& camera, const BackgroundFrame& f) {
    eng::Transform& camT = camera.transform();
    eng::Object* root = eng::Object::Create("Background", &camT);
    const glm::vec3 camPos = camT.position();
    root->transform().SetLocalPosition({0.f, f.groundY - camPos.y, 0.f});
    // Sized for the widest view a race camera takes (a 4:3 screen widens it to about 53 degrees),
    // not the one the camera happens to have now: the sky must not end inside the picture.
    const float tanHalf = std::tan(glm::radians(std::max(camera.fieldOfView, 60.f)) * 0.5f);
    const float aspect = std::max(1.f, camera.aspect());

    float farthest = 60.f;
    for (const auto& l : d.layers) farthest = std::max(farthest, l.depth);
    const float skyZ = f.cameraDistance + farthest + 40.f;
    const float skyHalfH = tanHalf * skyZ * 1.3f, skyHalfW = skyHalfH * aspect * 1.2f;

    // Sky: a gradient that moves with the camera, spanning 1.3 view heights, drawn as the camera's clear.
    {
        constexpr float kSpan = 1.3f;
        camera.clearFlags = eng::ClearFlags::Gradient;
        camera.clearColor = glm::mix(d.skyBottom, d.skyTop, 0.5f - 0.5f / kSpan);
        camera.clearColorTop = glm::mix(d.skyBottom, d.skyTop, 0.5f + 0.5f / kSpan);
    }
    auto* manager = root->AddComponent<ParallaxManager>();
    // Sun: nearly fixed to the camera, slightly drifting.
    {
        eng::Object* sun = eng::Object::Create("Sun", &root->transform());
        const float z = skyZ - 5.f;
        sun->transform().SetLocalPosition({skyHalfW * 0.35f, camPos.y - f.groundY + skyHalfH * 0.45f, z});
        auto mat = Unlit();
        mat->color = d.sun;
        mat->renderQueue = eng::RenderQueue::Background;
        sun->AddComponent<eng::MeshRenderer>(eng::Mesh::Cylinder(z * 0.035f, 0.1f, 32), mat);
        auto* pe = sun->AddComponent<ParallaxElement>();
        pe->m_speedParallax = 0.02f;
        manager->m_parallaxElements.push_back(pe);
    }
    int index = 0;
    for (const auto& l : d.layers) {
        const float z = f.cameraDistance + l.depth;
        const float halfView = tanHalf * z * aspect + 20.f;
        const float drift = std::clamp(l.speed, 0.f, 1.f) * (f.trackLength + 200.f);
        eng::Object* layer = eng::Object::Create("ParallaxLayer", &root->transform());
        layer->transform().SetLocalPosition({0.f, 0.f, z});
        float solidBelow = 0.f;
        auto mesh = RidgeMesh(l, index, -halfView - 100.f, halfView + drift, -tanHalf * z - 60.f, d.skyBottom, solidBelow);
        auto mat = Unlit();
        mat->renderQueue = eng::RenderQueue::Background;
        layer->AddComponent<eng::MeshRenderer>(std::move(mesh), std::move(mat))->solidBelow = solidBelow;
        auto* pe = layer->AddComponent<ParallaxElement>();
        pe->m_speedParallax = l.speed;
        manager->m_parallaxElements.push_back(pe);
        ++index;
    }
    // The manager woke before its elements were listed: apply its speed to them now.
    for (auto& e : manager->m_parallaxElements)
        if (auto* p = e.get()) p->MultiplySpeed(manager->m_globalSpeed);
    return root;
}
