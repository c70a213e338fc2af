/*
 * Shows the equipped car on a swaying turntable, drawn by a camera and on a layer of its own.
 * Awake builds the scene and switches it off; ShowPreview switches it on and fades it in, or
 * slides to the new menu's look if it is already up, and HidePreview fades it out. The tweens
 * change only m_alpha, m_carPoint and the two colours, which ApplyLook and PlaceCamera carry over
 * to the scene. Slots 0 to 3 of m_meshes hold the body, front wheels, back wheels and flag.
 */
#include "garage/CarPreview.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/Screen.h>
#include <engine/render/Texture.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "race/car/CarFactory.h"
#include "race/car/CarMeshes.h"
#include "race/car/CarParts.h"

namespace {

constexpr float kCameraDistance = 14.f;  // from the camera to the car's plane
constexpr float kShowFade = 0.3f, kSlide = 0.5f, kBlend = 0.3f;

void SetLayerDeep(eng::Transform& t, int layer) {
    t.object().SetLayer(layer);
    for (int i = 0; i < t.childCount(); ++i) SetLayerDeep(*t.GetChild(i), layer);
}

// Takes the slot by reference and clears it, so a mount never meets a pointer to a destroyed
// model.
void DestroyModel(eng::Object*& o) {
    if (!o) return;
    o->SetActive(false);  // gone from view now, freed at the end of the frame
    eng::Object::Destroy(o);
    o = nullptr;
}

glm::vec4 V(eng::Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

CarPreview* CarPreview::Create(ContentOps* content) {
    eng::Object* o = eng::Object::Create("CarPreview");
    o->transform().SetPosition({0.f, kOriginY, 0.f});
    auto* p = o->AddComponent<CarPreview>();
    // Awake may already have run by now, so it must not need the content; that is first asked for
    // in Start or ShowPreview.
    p->m_content = content;
    return p;
}

// Can return null when no content was passed in and the application manager is not up. The callers
// then use the fallback entries.
ContentOps* CarPreview::content() const {
    if (m_content) return m_content;
    return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
}

void CarPreview::Awake() {
    // Both colour arrays are indexed by the MenuType value, as is m_carPosesArray, so a new menu
    // type needs an entry in all three.
    m_backColorArray = {eng::ColorFromHex("#3B1F5C"), eng::ColorFromHex("#12304F")};
    m_glowColorArray = {eng::ColorFromHex("#E07BFF"), eng::ColorFromHex("#5FD3FF")};
    BuildWorld();
}

void CarPreview::BuildWorld() {
    eng::Transform& root = transform();
    // The camera looks along +z, slightly down on the car.
    eng::Object* camObj = eng::Object::Create("PreviewCamera", &root);
    m_camera = camObj->AddComponent<eng::Camera>();
    m_camera->fieldOfView = 30.f;
    m_camera->nearClip = 1.f;
    m_camera->farClip = 80.f;
    m_camera->depth = 10.f;  // after the race camera: drawn over the race, under the menus
    // Clears depth only, so the picture already drawn stays and shows through the backdrop while
    // it fades.
    m_camera->clearFlags = eng::ClearFlags::DepthOnly;
    m_camera->cullingMask = 1 << kPreviewLayer;
    m_camera->blendTime = 0.f;

    // The backdrop fills the view behind the car; the glow is a soft disc behind the car.
    eng::Object* back = eng::Object::Create("Backdrop", &root);
    // The camera stands 14 in front of the origin, so the backdrop is about 44 away from it, well
    // inside the far clip of 80.
    back->transform().SetLocalPosition({0.f, 0.f, 30.f});
    m_backMat = eng::Material::Create(eng::Colors::White, false);
    m_backMat->SetTransparent(true);
    m_backMat->cull = eng::CullMode::Off;
    back->AddComponent<eng::MeshRenderer>(eng::Mesh::Quad({120.f, 80.f}), m_backMat)->sortingOrder = -10;

    eng::Object* car = eng::Object::Create("CarContainer", &root);
    m_carContainer = &car->transform();
    // A child of the container and not of the turntable: the glow moves and shrinks with the car
    // but does not turn with it.
    eng::Object* glow = eng::Object::Create("Glow", m_carContainer);
    glow->transform().SetLocalPosition({0.f, 0.3f, 4.f});
    m_glowMat = eng::Material::Create(eng::Colors::White, false);
    m_glowMat->texture = eng::Texture::SharedSoftCircle(128);
    m_glowMat->SetTransparent(true);
    m_glowMat->cull = eng::CullMode::Off;
    glow->AddComponent<eng::MeshRenderer>(eng::Mesh::Quad({9.f, 7.f}), m_glowMat)->sortingOrder = -5;

    eng::Object* turn = eng::Object::Create("Turntable", m_carContainer);
    m_turntable = &turn->transform();
    const char* names[] = {"CarMount", "FrontWheelMount", "BackWheelMount"};
    // The mounts have the same indices as the first three slots of m_meshes: 0 body, 1 front
    // wheels, 2 back wheels.
    for (int i = 0; i < 3; ++i) m_meshParents[static_cast<size_t>(i)] = &eng::Object::Create(names[i], m_turntable)->transform();

    m_backColor = m_backColorArray[1];
    m_glowColor = m_glowColorArray[1];
    SetLayerDeep(root, kPreviewLayer);
    ApplyLook();
    // The callback holds this, so OnDestroy has to reset the subscription.
    m_viewsSub = eng::Subscription(eng::Camera::OnViewsUpdated(), [this] { PlaceCamera(); });
    // The children are switched off rather than the root, which carries this component.
    for (int i = 0; i < root.childCount(); ++i) root.GetChild(i)->object().SetActive(false);
}

void CarPreview::Start() {
    // ShowPreview may have equipped the parts already; they are not built a second time.
    if (!m_carEntry) SetCurrentEquippedGear();
}

void CarPreview::OnDestroy() {
    StopAll();
    m_viewsSub.Reset();
}

void CarPreview::StopAll() {
    m_containerPosTween.Kill();
    m_backTween.Kill();
    m_glowTween.Kill();
    m_canvasGroupTween.Kill();
}

void CarPreview::Update() {
    if (!m_shown) return;
    // A slow sway around the three-quarter view: every side of the car shows, the side most.
    m_phase += eng::Time::UnscaledDeltaTime() * turnSpeed;
    // The yaw swings between -58 and 18 degrees. Unscaled time keeps it moving when game time is
    // slowed or stopped.
    const float yaw = -20.f + 38.f * std::sin(m_phase);
    if (m_turntable) m_turntable->SetLocalEulerAngles({0.f, yaw, 0.f});
}

void CarPreview::PlaceCamera() {
    // Does nothing while hidden, so ShowPreview has to set m_shown before it calls this.
    if (!m_camera || !m_shown) return;
    // Every camera also follows the race's virtual cameras: this one is put back after them.
    const glm::vec3 origin = transform().position();
    m_camera->transform().SetPosition(origin + glm::vec3(0.f, 1.6f, -kCameraDistance));
    m_camera->transform().SetEulerAngles({8.f, 0.f, 0.f});
    m_camera->fieldOfView = 30.f;
    m_camera->viewport = {0.f, 0.f, 1.f, 1.f};
    // At least 1 pixel, so a window without a size does not lead to a division by zero below.
    const float w = static_cast<float>(std::max(1, eng::Screen::Width()));
    const float h = static_cast<float>(std::max(1, eng::Screen::Height()));
    if (m_carContainer) {
        // m_carPoint is a fraction of the screen, so the car keeps its relative place at any
        // resolution. The camera is tilted, so the point found can lie off the car's plane; only
        // its x and y are used.
        const glm::vec3 p = m_camera->ScreenToWorldPoint({m_carPoint.x * w, m_carPoint.y * h, kCameraDistance});
        m_carContainer->SetPosition({p.x, p.y, origin.z});
        // Narrower than 16:9 (tablets), the car shrinks with the width so the menus' columns stay clear.
        m_carContainer->SetLocalScale(glm::vec3(std::min(1.f, (w / h) / (16.f / 9.f))));
    }
}

void CarPreview::ApplyLook() {
    // m_alpha fades both materials, and the alpha in the two stored colours is ignored. The glow
    // reaches 0.55 at most.
    if (m_backMat) m_backMat->color = eng::Color(m_backColor.r, m_backColor.g, m_backColor.b, m_alpha);
    if (m_glowMat) m_glowMat->color = eng::Color(m_glowColor.r, m_glowColor.g, m_glowColor.b, 0.55f * m_alpha);
}

void CarPreview::ShowPreview(MenuType type) {
    // During a fade-out the preview still counts as shown, but it needs the full path below to
    // come back, not a mere change of menu.
    if (m_shown && !m_fadingOut) {
        ChangeCanvasPreview(type, true);
        return;
    }
    if (!m_carEntry) SetCurrentEquippedGear();
    m_shown = true;
    m_fadingOut = false;
    for (int i = 0; i < transform().childCount(); ++i) transform().GetChild(i)->object().SetActive(true);
    m_currentMenuType = type;
    // Also kills a fade-out in progress; its completion would otherwise switch the children off
    // again after this show.
    StopAll();
    const int t = static_cast<int>(type);
    m_carPoint = m_carPosesArray[static_cast<size_t>(t)];
    m_backColor = m_backColorArray[static_cast<size_t>(t)];
    m_glowColor = m_glowColorArray[static_cast<size_t>(t)];
    m_alpha = 0.f;
    ApplyLook();
    PlaceCamera();
    m_canvasGroupTween = eng::Tweens::Value(0.f, 1.f, kShowFade, [this](float a) {
                             m_alpha = a;
                             ApplyLook();
                         }).SetLink(this);
}

void CarPreview::ChangeCanvasPreview(MenuType type, bool animate) {
    m_currentMenuType = type;
    // The alpha fade is left running on purpose of the shown state: a menu change during the
    // fade-in must not leave the preview half transparent.
    m_containerPosTween.Kill();
    m_backTween.Kill();
    m_glowTween.Kill();
    const int t = static_cast<int>(type);
    const glm::vec2 toPos = m_carPosesArray[static_cast<size_t>(t)];
    const eng::Color toBack = m_backColorArray[static_cast<size_t>(t)], toGlow = m_glowColorArray[static_cast<size_t>(t)];
    if (!animate) {
        m_carPoint = toPos;
        m_backColor = toBack;
        m_glowColor = toGlow;
        ApplyLook();
        PlaceCamera();
        return;
    }
    // Starts from the current point, not from the last menu's, so a slide interrupted halfway goes
    // on without a jump.
    const glm::vec2 fromPos = m_carPoint;
    m_containerPosTween = eng::Tweens::Value(0.f, 1.f, kSlide, [this, fromPos, toPos](float k) {
                              // Only the value changes here; PlaceCamera moves the car at the next
                              // camera update. The colour tweens have no such later step and call
                              // ApplyLook themselves.
                              m_carPoint = glm::mix(fromPos, toPos, k);
                          })
                              .SetEase(eng::Ease::OutQuad)
                              .SetLink(this);
    m_backTween = eng::Tweens::Value(V(m_backColor), V(toBack), kBlend, [this](glm::vec4 c) {
                      m_backColor = eng::Color(c.r, c.g, c.b, c.a);
                      ApplyLook();
                  }).SetLink(this);
    m_glowTween = eng::Tweens::Value(V(m_glowColor), V(toGlow), kBlend, [this](glm::vec4 c) {
                      m_glowColor = eng::Color(c.r, c.g, c.b, c.a);
                      ApplyLook();
                  }).SetLink(this);
}

void CarPreview::HidePreview() {
    StopAll();
    if (!m_shown) return;
    // m_shown stays true until the fade ends, so the car keeps swaying and keeps its place while
    // it disappears.
    m_fadingOut = true;
    // A fade-in that is cut short fades out from the alpha it had reached.
    const float from = m_alpha;
    m_canvasGroupTween = eng::Tweens::Value(from, 0.f, kShowFade, [this](float a) {
                             m_alpha = a;
                             ApplyLook();
                         })
                             .OnComplete([this] {
                                 m_shown = false;
                                 m_fadingOut = false;
                                 for (int i = 0; i < transform().childCount(); ++i)
                                     transform().GetChild(i)->object().SetActive(false);
                             })
                             .SetLink(this);
}

void CarPreview::SetCurrentEquippedGear() {
    ContentOps* ops = content();
    // CAR comes last because MountCar paints the body, builds the wheels again at the car's own
    // radius and moves the flag to the car. On the first run BODY has no body to paint yet, and
    // the wheels and flag are first built with defaults.
    for (UnlockableContentType kind : {UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
                                       UnlockableContentType::CAR}) {
        // The current entry is asked for only if the list has entries; otherwise the fallback of
        // that kind is mounted.
        if (ops && !ops->GetUnlockableContentArray(kind).empty()) EquipUnlockableContent(ops->GetCurrentUnlockableContent(kind));
        else EquipUnlockableContent(car_factory::FallbackEntry(kind));
    }
}

// Null until a car has been mounted.
const PaintDatas* CarPreview::shownPaint() const { return m_carBody ? &m_carBody->paint() : nullptr; }

void CarPreview::Paint() {
    // Without a body there is nothing to paint yet; MountCar calls this again once it has built
    // one.
    if (!m_carBody) return;
    ContentOps* ops = content();
    const bool has = ops && !ops->GetUnlockableContentArray(UnlockableContentType::BODY).empty();
    m_carBody->Init(has ? ops->GetCurrentUnlockableContent(UnlockableContentType::BODY).paint
                        : car_factory::FallbackEntry(UnlockableContentType::BODY).paint);
}

// The car, wheel and flag mounts keep the address of the entry, so the caller must pass one that
// outlives its use here.
void CarPreview::EquipUnlockableContent(const UnlockableContentScriptable& entry) {
    switch (entry.contentType) {
        case UnlockableContentType::BODY:
            // The equipped paint, whatever entry was passed: browsing never shows an unowned paint.
            Paint();
            break;
        case UnlockableContentType::WHEEL: MountWheels(entry); break;
        case UnlockableContentType::FLAG: MountFlag(entry); break;
        case UnlockableContentType::CAR: MountCar(entry); break;
        case UnlockableContentType::FX: break;
    }
}

void CarPreview::MountCar(const UnlockableContentScriptable& car) {
    eng::Object* flag = m_meshes[3];
    // The flag hangs under the old car and would be destroyed with it, so it is moved to the root
    // first.
    if (flag) flag->transform().SetParent(&transform(), false);
    DestroyModel(m_meshes[0]);
    // Both pointers lead into the model just destroyed, so they are cleared before anything can
    // read them.
    m_carBody = nullptr;
    m_flagParent = nullptr;
    const CarModelDatas& model = car.carModel;
    // The car is centred on its mount, wheels included, so every car turns about its middle.
    glm::vec2 lo(-1.f), hi(1.f);
    if (!model.bodyOutline.empty()) {
        // The box starts at the first outline point, not at the default of -1 to 1, which would
        // otherwise widen a smaller car. The default serves only a model without an outline.
        lo = hi = model.bodyOutline[0];
        for (glm::vec2 p : model.bodyOutline) { lo = glm::min(lo, p); hi = glm::max(hi, p); }
    }
    // The lower wheel can reach below the body. With an outline from y = 0 to 1, wheel centres at
    // 0.1 and a radius of 0.4, lo.y becomes -0.3 and the middle lies at 0.35.
    lo.y = std::min(lo.y, std::min(model.wheelFront.y, model.wheelBack.y) - model.wheelRadius);
    const glm::vec2 mid = (lo + hi) * 0.5f;
    m_turntable->SetLocalPosition({0.f, 0.f, 0.f});
    // Moves the middle of the car onto the turntable's axis. The two wheel mounts are then
    // overwritten with their own places, shifted by the same amount.
    for (eng::Transform* mount : m_meshParents) mount->SetLocalPosition({-mid.x, -mid.y, 0.f});
    m_meshParents[1]->SetLocalPosition({model.wheelFront.x - mid.x, model.wheelFront.y - mid.y, 0.f});
    m_meshParents[2]->SetLocalPosition({model.wheelBack.x - mid.x, model.wheelBack.y - mid.y, 0.f});

    eng::Object* o = eng::Object::Create("CarModel", m_meshParents[0]);
    m_carBody = o->AddComponent<CarBody>();
    m_carBody->Build(model);
    m_meshes[0] = o;
    // Set before MountWheels below, which reads the wheel radius and body depth from this entry.
    m_carEntry = &car;
    Paint();
    m_flagParent = m_carBody->flagTransform;
    // If the new car has no flag mount, the flag stays under the root.
    if (flag && m_flagParent) {
        flag->transform().SetParent(m_flagParent, false);
        flag->transform().SetLocalPosition(glm::vec3(0.f));
    }
    // The wheels follow the car's own size and places.
    if (m_wheelEntry) MountWheels(*m_wheelEntry);
    SetLayerDeep(transform(), kPreviewLayer);
}

void CarPreview::MountWheels(const UnlockableContentScriptable& wheel) {
    DestroyModel(m_meshes[1]);
    DestroyModel(m_meshes[2]);
    m_wheelEntry = &wheel;
    // Falls back to 0.55 if no car is mounted yet or its radius is 0.05 or less; the depth below
    // works the same way with 1.5.
    const float radius = m_carEntry && m_carEntry->carModel.wheelRadius > 0.05f ? m_carEntry->carModel.wheelRadius : 0.55f;
    const float depth = m_carEntry && m_carEntry->carModel.bodyDepth > 0.05f ? m_carEntry->carModel.bodyDepth : 1.5f;
    const WheelModelDatas& look = wheel.wheel;
    // The width is given relative to the radius: 0.5 on a wheel of radius 0.55 is 0.275.
    const float width = std::clamp(look.width, 0.1f, 2.f) * radius;
    for (int slot = 1; slot <= 2; ++slot) {
        eng::Object* axle = eng::Object::Create(slot == 1 ? "FrontWheel" : "BackWheel", m_meshParents[static_cast<size_t>(slot)]);
        // A tire on each side of the body: the car turns, so both show.
        for (float side : {-1.f, 1.f}) {
            eng::Object* tire = eng::Object::Create("Tire", &axle->transform());
            // Sets the tire's centre a little inside the body's side: depth 1.5 and width 0.4 give
            // 0.75 - 0.14 = 0.61 to either side.
            tire->transform().SetLocalPosition({0.f, 0.f, side * (depth * 0.5f - width * 0.35f)});
            tire->AddComponent<eng::MeshRenderer>(car_meshes::BuildTireMesh(look, radius), eng::Material::Create(look.tireColor));
            eng::Object* rim = eng::Object::Create("Rim", &tire->transform());
            auto* r = rim->AddComponent<eng::MeshRenderer>(car_meshes::BuildRimMesh(look, radius), eng::Material::Create(look.rimColor));
            r->SetSharedMaterials({eng::Material::Create(look.rimColor), eng::Material::Create(look.hubColor)});
        }
        m_meshes[static_cast<size_t>(slot)] = axle;
    }
    // The preview camera draws only kPreviewLayer, so the objects just created need this pass to
    // show up.
    SetLayerDeep(transform(), kPreviewLayer);
}

void CarPreview::MountFlag(const UnlockableContentScriptable& flag) {
    DestroyModel(m_meshes[3]);
    m_flagEntry = &flag;
    // Before the first car is mounted the flag waits under the root; MountCar later moves it to
    // the car's flag mount.
    eng::Transform* parent = m_flagParent ? m_flagParent : &transform();
    eng::Object* o = eng::Object::Create("Flag", parent);
    o->AddComponent<Flag>()->Build(flag.flag);
    m_meshes[3] = o;
    SetLayerDeep(transform(), kPreviewLayer);
}
