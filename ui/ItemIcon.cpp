/*
 * Paints the pictures of unlockable items in software. Each kind of item has a painter that
 * describes it as a function from a point to a colour, and Raster samples that function into a
 * texture. Render picks the painter by content type, and Paint puts the result into a UI holder.
 * Painters work in the item's own units, with y up, and choose the box that is mapped to the
 * picture. Nothing is cached here: each Render call for a known type computes a new texture.
 */
#include "ui/ItemIcon.h"

#include <engine/render/Display.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <engine/Object.h>
#include <engine/Transform.h>
#include <engine/render/Texture.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/UnlockableContent.h"
#include "race/car/CarMeshes.h"
#include "ui/UiFactory.h"

namespace item_icon {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
constexpr float kTau = 6.2831853f;
const vec4 kNone(0.f);
const vec4 kOutline(0.06f, 0.07f, 0.09f, 1.f);

// An RGBA picture with 2x2 supersampling: `shade(p)` gives the colour at a point of `box` (x, y, w, h;
// x right, y up), alpha 0 outside the shape. Rows bottom first, as textures are stored.
template <class Fn>
std::shared_ptr<eng::Texture> Raster(int w, int h, vec4 box, Fn shade, const char* name) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            vec3 rgb(0.f);
            float a = 0.f;
            for (int s = 0; s < 4; ++s) {
                // The four samples lie at a quarter and three quarters of the pixel in each
                // direction.
                const float fx = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / static_cast<float>(w);
                const float fy = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / static_cast<float>(h);
                const vec4 c = shade(vec2(box.x + fx * box.z, box.y + fy * box.w));
                // Colours are summed weighted by alpha, so empty samples do not darken the rim.
                // With two opaque red samples and two empty ones, the division further down gives
                // full red at alpha 0.5.
                rgb += vec3(c) * c.a;
                a += c.a;
            }
            a *= 0.25f;
            rgb *= 0.25f;
            // The threshold avoids dividing by a zero alpha where no sample hit the shape.
            const vec4 out = a > 1e-4f ? vec4(rgb / a, a) : vec4(0.f);
            const std::size_t i = static_cast<std::size_t>((y * w + x) * 4);
            for (int k = 0; k < 4; ++k)
                px[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(std::clamp(out[k], 0.f, 1.f) * 255.f));
        }
    auto t = std::make_shared<eng::Texture>(w, h, std::move(px));
    t->name = name;
    return t;
}

// Even-odd test: counts the edges crossed by a ray from p towards +x. The first condition holds
// only for edges whose ends differ in y, so the division is never by zero. An empty outline gives
// false.
bool Inside(const std::vector<vec2>& poly, vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

float SegmentDistance(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    // The clamp keeps the nearest point on the segment, and the lower bound on the squared length
    // lets two equal points act as a single one.
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.f, 1.f);
    return glm::length(p - (a + ab * t));
}

// The distance has no sign, being the same on both sides of the outline, so the painters ask
// Inside first.
float EdgeDistance(const std::vector<vec2>& poly, vec2 p) {
    float d = 1e9f;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) d = std::min(d, SegmentDistance(p, poly[j], poly[i]));
    return d;
}

// Returns the lower left corner and the size, not two corners. The list must not be empty, or the
// size comes out negative.
vec4 Bounds(const std::vector<vec2>& pts) {
    vec2 lo(1e9f), hi(-1e9f);
    for (vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Scales the colour and keeps alpha. Factors above 1 may push a channel past 1; Raster clamps it
// when writing.
vec4 Shade(vec4 c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }


CarModelDatas DefaultModel() {
    CarModelDatas m;
    m.bodyOutline = {{-1.8f, -0.35f}, {1.8f, -0.35f}, {1.9f, 0.15f}, {0.9f, 0.3f}, {0.45f, 0.85f},
                     {-0.9f, 0.85f}, {-1.3f, 0.35f}, {-1.85f, 0.3f}};
    m.cabinOutline = {{0.3f, 0.35f}, {0.35f, 0.75f}, {-0.8f, 0.75f}, {-1.05f, 0.35f}};
    return m;
}

// A car side: the body in the paint, the windows, two wheels, a dark outline.
std::shared_ptr<eng::Texture> RenderCar(const PaintDatas& paint, const CarModelDatas& modelIn) {
    // An outline of fewer than three points encloses nothing, so the whole model is replaced,
    // wheels included, to keep the parts matched.
    const CarModelDatas model = modelIn.bodyOutline.size() >= 3 ? modelIn : DefaultModel();
    const vec4 body = Bounds(model.bodyOutline);
    const float r = model.wheelRadius;
    vec4 box = body;
    // Wheels may hang below the body, so the box is stretched down to the lower one while its top
    // stays. With a body from -0.35 to 0.85 and wheels down to -0.7, the height becomes 1.55.
    box.y = std::min(body.y, std::min(model.wheelBack.y, model.wheelFront.y) - r);
    box.w = body.y + body.w - box.y;
    const float pad = 0.08f * box.z;
    box = {box.x - pad, box.y - pad, box.z + 2.f * pad, box.w + 2.f * pad};
    // The height follows the box so that the car keeps its proportions, within 48 to 160 pixels: a
    // box of 4.35 by 2.15 gives 95.
    const int w = 192, h = std::clamp(static_cast<int>(std::lround(192.f * box.w / box.z)), 48, 160);
    // Outline width in model units, equal to 2.2 pixels of the picture whatever the size of the
    // car.
    const float line = box.z / static_cast<float>(w) * 2.2f;
    const vec4 glass = glm::mix(paint.trim, vec4(0.55f, 0.75f, 0.9f, 1.f), 0.55f);
    auto wheel = [&](vec2 p, vec2 c) -> vec4 {
        const float d = glm::length(p - c);
        if (d > r) return kNone;
        if (d > r - line) return kOutline;
        if (d < r * 0.45f) return d < r * 0.15f ? vec4(0.25f, 0.25f, 0.27f, 1.f) : vec4(0.72f, 0.73f, 0.76f, 1.f);
        return vec4(0.13f, 0.13f, 0.14f, 1.f);
    };
    return Raster(w, h, box, [&](vec2 p) {
        // The order of the tests is the drawing order, front to back: wheels cover the body, and
        // the cabin shows only inside the body's outline. An alpha of 0 from the wheel function
        // means the point missed it.
        if (vec4 c = wheel(p, model.wheelBack); c.a > 0.f) return c;
        if (vec4 c = wheel(p, model.wheelFront); c.a > 0.f) return c;
        if (!Inside(model.bodyOutline, p)) return kNone;
        if (EdgeDistance(model.bodyOutline, p) < line) return kOutline;
        if (model.cabinOutline.size() >= 3 && Inside(model.cabinOutline, p))
            return EdgeDistance(model.cabinOutline, p) < line * 0.7f ? Shade(paint.trim, 0.6f) : glass;
        // Takes the body's own bounds, not the padded picture box.
        return car_meshes::PaintAt(paint, p, body);
    }, "ItemIconCar");
}

// A wheel face on: the tire's own outline with its lugs, the rim with its spokes, the hub.
std::shared_ptr<eng::Texture> RenderWheel(const WheelModelDatas& wheel) {
    std::vector<vec2> outline = BuildWheelOutline(wheel);
    // Without a usable outline the tire becomes a 24-sided polygon of radius 1, the scale the
    // fixed radii below are meant for.
    if (outline.size() < 3) {
        outline.clear();
        for (int i = 0; i < 24; ++i) outline.push_back({std::cos(kTau * i / 24.f), std::sin(kTau * i / 24.f)});
    }
    const float rim = std::clamp(wheel.rimRadius, 0.2f, 0.9f);
    const int spokes = std::clamp(wheel.spokeCount, 0, 12);
    // The box is 2.4 units over 128 pixels, so this is 1.2 pixels.
    const float line = 2.4f / 128.f * 1.2f;
    return Raster(128, 128, {-1.2f, -1.2f, 2.4f, 2.4f}, [&](vec2 p) {
        if (!Inside(outline, p)) return kNone;
        const float d = glm::length(p);
        if (EdgeDistance(outline, p) < line) return kOutline;
        if (d > rim) {
            // Tread: a slightly lighter band near the outside.
            return d > 0.85f ? Shade(wheel.tireColor, 1.35f) : wheel.tireColor;
        }
        if (d > rim - line) return kOutline;
        // The hub fills 28 percent of the rim radius, and its dark ring is taken from inside that:
        // for a rim of 0.6 it ends at 0.168.
        if (d < rim * 0.28f) return d > rim * 0.28f - line ? kOutline : wheel.hubColor;
        // A wheel without spokes is a plain disc. Returning here also keeps the division by the
        // spoke count below away from zero.
        if (spokes == 0) return d > rim * 0.8f ? wheel.rimColor : Shade(wheel.rimColor, 0.85f);
        if (d > rim * 0.82f) return wheel.rimColor;
        // Spokes: within a narrow angle of each spoke's direction; dark gaps between them.
        const float a = std::atan2(p.y, p.x) + kTau;
        const float step = kTau / static_cast<float>(spokes);
        const float off = std::fmod(a, step);
        // The angle to the nearest spoke times the radius is a length, so spokes keep their width
        // instead of fanning out. With five spokes the step is 1.257; an offset of 1.2 is 0.057
        // from the next spoke, or 0.028 at radius 0.5, which is within the spoke.
        const float across = std::min(off, step - off) * d;
        return across < 0.09f ? wheel.rimColor : Shade(wheel.tireColor, 0.6f);
    }, "ItemIconWheel");
}

// A trail as a comet: bright head, tapering body from the start to the end colour and width.
std::shared_ptr<eng::Texture> RenderTrail(const TrailDatas& trail) {
    // The end width is capped by the start width, so the trail never widens towards its tail.
    const float w0 = std::clamp(trail.startWidth, 0.3f, 1.f), w1 = std::clamp(trail.endWidth, 0.02f, w0);
    return Raster(192, 96, {0.f, -0.5f, 2.f, 1.f}, [&](vec2 p) {
        // Head at x = 1.7, tail towards x = 0, along a gentle arc.
        const float t = std::clamp(1.f - p.x / 1.7f, 0.f, 1.f);  // 0 at the head
        // The centre line bends from 0.06 at the head through -0.03 halfway to -0.06 at the tail.
        const float centre = -0.12f * (1.f - (1.f - t) * (1.f - t)) + 0.06f;
        const float half = 0.5f * glm::mix(w0, w1, t) * 0.9f;
        const float dy = std::fabs(p.y - centre);
        const float head = glm::length(p - vec2(1.7f, 0.06f));
        vec4 c = kNone;
        if (p.x <= 1.7f && dy < half) {
            c = glm::mix(trail.startColor, trail.endColor, t);
            // Alpha is at least 0.15 before fading, drops to 40 percent of itself at the tail, and
            // softens over the outer 35 percent of the half width.
            c.a = std::max(c.a, 0.15f) * (1.f - 0.6f * t) * std::clamp((half - dy) / (half * 0.35f), 0.f, 1.f);
            // A second lower limit, strongest at the head, keeps the body visible there even if
            // the trail's start colour is almost transparent.
            c.a = std::max(c.a, (1.f - t) * 0.35f * std::clamp((half - dy) / (half * 0.35f), 0.f, 1.f));
        }
        // The glow replaces the body colour instead of blending with it, so it has to come after
        // the body.
        if (head < w0 * 0.55f) {
            const float k = std::clamp(1.f - head / (w0 * 0.55f), 0.f, 1.f);
            vec4 glow = glm::mix(trail.startColor, vec4(1.f), 0.6f * k);
            glow.a = std::min(1.f, 0.6f + k);
            c = glow;
        }
        return c;
    }, "ItemIconTrail");
}

// A flag on its pole with a slight wave.
std::shared_ptr<eng::Texture> RenderFlag(const FlagModelDatas& flag) {
    const std::shared_ptr<eng::Texture> cloth = car_meshes::BuildFlagTexture(flag);
    const float aspect = std::clamp(flag.aspect, 1.f, 2.2f);
    // The width is fixed and the aspect sets the height: at 2 the cloth is 0.8 high and hangs from
    // 1 down to 0.2.
    const float clothW = 1.6f, clothH = clothW / aspect;
    const float top = 1.f, pole = 0.07f;
    return Raster(160, 128, {-0.15f, -0.25f, 1.95f, 1.4f}, [&](vec2 p) {
        if (p.x >= 0.f && p.x <= pole && p.y >= -0.2f && p.y <= top + 0.04f) return flag.poleColor;
        if (glm::length(p - vec2(pole * 0.5f, top + 0.05f)) < 0.06f) return vec4(0.85f, 0.75f, 0.3f, 1.f);
        const float u = (p.x - pole) / clothW;
        if (u < 0.f || u > 1.f) return kNone;
        // Scaled by u, so the wave is zero at the pole, where the cloth is attached, and grows
        // towards the free edge.
        const float wave = 0.05f * std::sin(u * 5.5f) * u;
        const float v = (p.y - (top - clothH) - wave) / clothH;
        if (v < 0.f || v > 1.f || !cloth) return kNone;
        // At u = 1 the product equals the width, one past the last column, so it is clamped; rows
        // likewise.
        const int tx = std::clamp(static_cast<int>(u * static_cast<float>(cloth->width())), 0, cloth->width() - 1);
        const int ty = std::clamp(static_cast<int>(v * static_cast<float>(cloth->height())), 0, cloth->height() - 1);
        vec4 c = cloth->GetPixel(tx, ty);
        c = Shade(c, 0.9f + 0.12f * std::cos(u * 5.5f));  // the folds catch the light
        c.a = 1.f;
        // Darkens the free, top and bottom edges as an outline; the side at the pole needs none.
        if (u > 1.f - 0.012f || v < 0.02f || v > 0.98f) c = Shade(c, 0.6f);
        return c;
    }, "ItemIconFlag");
}

}  // namespace

// The model argument matters only for BODY, where it selects the car that wears the paint; without
// it the application's content is asked, then the default shape is used. CAR shows its own model
// in default paint. A type outside the cases gives null.
std::shared_ptr<eng::Texture> Render(const UnlockableContentScriptable& e, const CarModelDatas* model) {
    switch (e.contentType) {
        case UnlockableContentType::BODY: {
            const CarModelDatas* m = model;
            if (!m && ApplicationManager::isInitialized())
                if (ContentOps* ops = ApplicationManager::datas().content()) m = ops->GetCarModelFor(e);
            return RenderCar(e.paint, m ? *m : DefaultModel());
        }
        case UnlockableContentType::CAR: {
            PaintDatas red;
            return RenderCar(red, e.carModel);
        }
        case UnlockableContentType::WHEEL: return RenderWheel(e.wheel);
        case UnlockableContentType::FLAG: return RenderFlag(e.flag);
        case UnlockableContentType::FX: return RenderTrail(e.trail);
    }
    return nullptr;
}

// Does nothing without a holder. Existing children are destroyed first, so painting a holder again
// replaces its picture; the holder must therefore contain nothing else worth keeping.
void Paint(eng::Object* holder, const UnlockableContentScriptable& e) {
    if (!holder) return;
    eng::Transform& t = holder->transform();
    for (int i = t.childCount() - 1; i >= 0; --i) eng::Object::Destroy(&t.GetChild(i)->object());
    eng::Object* pic = UiFactory::MakeStretched("Picture", holder);
    eng::Image* img = UiFactory::AddImage(pic, eng::Colors::White);
    img->raycastTarget = false;
    // Without graphics nobody sees it: the picture is painted pixel by pixel, so skip it.
    if (eng::Display::Draws()) img->sprite = Render(e);
    // Icons come in different proportions, such as 192 by 96 for a trail and 128 by 128 for a
    // wheel, and would be distorted by the stretched rect.
    img->preserveAspect = true;
}

}  // namespace item_icon
