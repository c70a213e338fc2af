#include "ui/ItemIcon.h"

#include <engine/Object.h>
#include <engine/Transform.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include "core/catalog/UnlockableContent.h"
#include "race/car/CarMeshes.h"
#include "ui/UiFactory.h"

namespace item_icon {
namespace {
eng::Color C(const glm::vec4& v) { return eng::Color(v.r, v.g, v.b, v.a); }
eng::Image* Part(eng::Object* parent, const char* name, glm::vec2 amin, glm::vec2 amax, eng::Color c, float radius) {
    eng::Object* o = UiFactory::MakeRect(name, parent, amin, amax, {0.f, 0.f});
    eng::Image* img = UiFactory::AddImage(o, c, radius);
    img->raycastTarget = false;
    return img;
}
}  // namespace

void Paint(eng::Object* holder, const UnlockableContentScriptable& e) {
    if (!holder) return;
    eng::Transform& t = holder->transform();
    for (int i = t.childCount() - 1; i >= 0; --i) eng::Object::Destroy(&t.GetChild(i)->object());
    switch (e.contentType) {
        case UnlockableContentType::FLAG: {
            eng::Image* cloth = Part(holder, "Cloth", {0.1f, 0.2f}, {0.9f, 0.8f}, eng::Colors::White, 0.f);
            cloth->sprite = car_meshes::BuildFlagTexture(e.flag);
            break;
        }
        case UnlockableContentType::BODY: {
            // A car side: body, cabin and two wheels, in the paint's tones.
            Part(holder, "Body", {0.05f, 0.3f}, {0.95f, 0.62f}, C(e.paint.primary), 14.f);
            Part(holder, "Cabin", {0.3f, 0.58f}, {0.72f, 0.85f}, C(e.paint.primary), 12.f);
            Part(holder, "Window", {0.38f, 0.63f}, {0.66f, 0.8f}, C(e.paint.trim), 6.f);
            if (e.paint.style != PaintStyle::Solid) Part(holder, "Stripe", {0.05f, 0.42f}, {0.95f, 0.5f}, C(e.paint.secondary), 0.f);
            Part(holder, "WheelBack", {0.14f, 0.12f}, {0.36f, 0.4f}, eng::ColorFromHex("#1E1E1E"), 40.f);
            Part(holder, "WheelFront", {0.64f, 0.12f}, {0.86f, 0.4f}, eng::ColorFromHex("#1E1E1E"), 40.f);
            break;
        }
        case UnlockableContentType::WHEEL: {
            Part(holder, "Tire", {0.12f, 0.12f}, {0.88f, 0.88f}, C(e.wheel.tireColor), 200.f);
            const float r = 0.5f * e.wheel.rimRadius;
            Part(holder, "Rim", {0.5f - 0.38f * r * 2.f, 0.5f - 0.38f * r * 2.f}, {0.5f + 0.38f * r * 2.f, 0.5f + 0.38f * r * 2.f},
                 C(e.wheel.rimColor), 200.f);
            Part(holder, "Hub", {0.44f, 0.44f}, {0.56f, 0.56f}, C(e.wheel.hubColor), 200.f);
            break;
        }
        case UnlockableContentType::FX: {
            Part(holder, "Head", {0.08f, 0.38f}, {0.5f, 0.62f}, C(e.trail.startColor), 20.f);
            Part(holder, "Tail", {0.45f, 0.44f}, {0.92f, 0.56f}, C(glm::mix(e.trail.startColor, e.trail.endColor, 0.6f)), 12.f);
            break;
        }
        case UnlockableContentType::CAR: {
            const glm::vec4 red{0.8f, 0.15f, 0.15f, 1.f};
            Part(holder, "Body", {0.05f, 0.3f}, {0.95f, 0.62f}, C(red), 14.f);
            Part(holder, "Cabin", {0.3f, 0.58f}, {0.72f, 0.85f}, C(red), 12.f);
            break;
        }
    }
}

}  // namespace item_icon
