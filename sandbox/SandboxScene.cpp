#include "sandbox/SandboxScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <engine/Scene.h>
#include <engine/Time.h>
#include <engine/math/KeyedCurve.h>
#include <engine/math/Mathf.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/VirtualCamera.h>

#include "core/Random.h"
#include "sandbox/SandboxBridge.h"
#include "sandbox/SandboxCar.h"
#include "sandbox/SandboxHud.h"
#include "sandbox/SandboxMeshes.h"
#include "sandbox/SandboxWater.h"

void RegisterSandboxScene() {
    eng::Scenes::Register(kSandboxSceneIndex, {"Sandbox", {}, [] { sandbox::BuildSandboxScene(); }});
}

namespace sandbox {

using namespace eng;

namespace {

// The ground as a keyed curve over x with flat tangents (smoothstep between keys), like the race
// ground: rolling hills, a ravine with the bridge, a pond just after it, then the way on.
const KeyedCurve& GroundCurve() {
    static const KeyedCurve curve = [] {
        KeyedCurve c = KeyedCurve::Flat({
            {-30.f, 0.f},   {8.f, 0.f},     {20.f, 0.6f},   {32.f, 0.1f},   {44.f, 1.1f},   {56.f, 0.5f},
            {68.f, 1.7f},   {80.f, 1.3f},   {90.f, 2.6f},   {96.f, 2.6f},   {96.6f, -7.f},  {109.4f, -7.f},
            {113.f, 3.0f},  {118.f, 0.9f},  {126.f, 0.9f},  {133.f, 3.4f},  {145.f, 3.9f},  {170.f, 3.9f},
        });
        // The far bank leaves the ravine at the slope of the loaded deck, so the car rolls off the
        // bridge instead of being thrown by a kink.
        c.AddKey({110.f, 2.6f, 0.f, 0.3f});
        return c;
    }();
    return curve;
}

constexpr float kGroundStart = -30.f;
constexpr float kGroundEnd = 170.f;
constexpr float kColliderStep = 0.5f;  // the wheels roll on this
constexpr float kMeshStep = 1.f;       // the eye needs less than the wheels
// Behind and above the car, looking at it; more from the side than the race camera, so the way
// behind (the bridge, the pond) stays in view a little longer.
constexpr glm::vec3 kCameraOffset{-6.5f, 4.8f, -19.5f};
constexpr std::uint64_t kDecorSeed = 20240611u;

// Top of the ground, left to right: a regular grid plus every key, so edges stay sharp.
std::vector<glm::vec2> GroundTop(float step) {
    std::vector<float> xs;
    for (float x = kGroundStart; x <= kGroundEnd + 1e-3f; x += step) xs.push_back(x);
    for (const Keyframe& k : GroundCurve().keys())
        if (k.time > kGroundStart && k.time < kGroundEnd) xs.push_back(k.time);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end(), [](float a, float b) { return std::fabs(a - b) < 0.05f; }), xs.end());
    std::vector<glm::vec2> top;
    top.reserve(xs.size());
    for (float x : xs) top.push_back({x, GroundHeight(x)});
    return top;
}

// Keeps the camera's target on the car, smoothing the vertical bounce and leading a little with
// speed so more of the way ahead shows.
class SandboxFollow : public Component {
public:
    Ref<Rigidbody2D> car;
    void Start() override { Snap(); }
    void LateUpdate() override {
        Rigidbody2D* rb = car.get();
        if (!rb) return;
        const float dt = Time::DeltaTime();
        const glm::vec2 p = rb->position();
        const float lead = std::clamp(rb->velocity().x * 0.05f, 0.f, 1.f);
        m_x = Mathf::SmoothDamp(m_x, p.x + lead, m_vx, 0.25f, 1000.f, dt);
        m_y = Mathf::SmoothDamp(m_y, p.y, m_vy, 0.45f, 1000.f, dt);
        transform().SetPosition({m_x, m_y, 0.f});
    }

private:
    void Snap() {
        if (Rigidbody2D* rb = car.get()) {
            m_x = rb->position().x;
            m_y = rb->position().y;
            transform().SetPosition({m_x, m_y, 0.f});
        }
    }
    float m_x = 0.f, m_y = 0.f, m_vx = 0.f, m_vy = 0.f;
};

}  // namespace

float GroundHeight(float x) { return GroundCurve().Evaluate(x); }

void BuildSandboxScene() {
    Random rng(kDecorSeed);  // the look of the decoration, the same on every run
    SceneLighting& light = Lighting();
    light.direction = {0.4f, -0.8f, 0.5f};
    light.lightColor = {1.f, 0.96f, 0.88f, 1.f};
    light.ambient = {0.5f, 0.53f, 0.6f, 1.f};

    // The camera, with the sky hung in front of it so it always fills the view.
    Object* camObj = Object::Create("Main Camera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->clearColor = ColorFromHex("#BFE2FA");
    cam->nearClip = 0.5f;
    cam->farClip = 1000.f;
    cam->blendTime = 0.f;
    Object* sky = Object::Create("Sky", &camObj->transform());
    auto skyMat = Material::Create(Colors::White, false);
    skyMat->renderQueue = RenderQueue::Geometry + 200;  // after everything opaque: only gaps are shaded
    sky->AddComponent<MeshRenderer>(BuildSkyMesh(), skyMat);

    // Near things first: drawn first, they hide what is behind them from the pixel shader.
    const float startY = GroundHeight(layout::kCarStartX) + 1.15f;
    SandboxCar* car = SandboxCar::Create({layout::kCarStartX, startY}, layout::kBridgeRight.x);
    SandboxBridge::Create(layout::kBridgeLeft, layout::kBridgeRight, layout::kPlankCount);

    // Decoration before the ground: the meadow behind the trees is then rejected, not shaded twice.
    Object* decor = Object::Create("Decor");
    decor->AddComponent<MeshRenderer>(
        BuildDecorMesh(&GroundHeight, kGroundStart, kGroundEnd, {layout::kBridgeLeft, layout::kBridgeRight}, rng),
        Material::Create(Colors::White));

    Object* ground = Object::Create("Ground");
    ground->SetLayer(layout::kGroundLayer);
    std::vector<glm::vec2> outline = GroundTop(kColliderStep);
    outline.push_back({kGroundEnd, layout::kFloorY});
    outline.push_back({kGroundStart, layout::kFloorY});
    auto* poly = ground->AddComponent<PolygonCollider2D>();
    poly->SetPoints(std::move(outline));
    poly->SetMaterial({0.9f, 0.f});
    ground->AddComponent<MeshRenderer>(BuildGroundMesh(GroundTop(kMeshStep), rng), Material::Create(Colors::White));

    // Invisible walls keep the car in the world.
    for (float x : {layout::kWorldMinX, layout::kWorldMaxX}) {
        Object* wall = Object::Create("Wall");
        wall->SetLayer(layout::kGroundLayer);
        wall->transform().SetPosition({x + (x < 0.f ? -1.f : 1.f), 10.f, 0.f});
        wall->AddComponent<BoxCollider2D>()->SetSize({2.f, 60.f});
    }

    SandboxWater::Create(layout::kPondMinX, layout::kPondMaxX, layout::kWaterBottom, layout::kWaterLevel, &GroundHeight);

    Object* far = Object::Create("Hills");
    auto farMat = Material::Create(Colors::White, false);
    farMat->renderQueue = RenderQueue::Geometry + 100;
    far->AddComponent<MeshRenderer>(BuildFarMesh(kGroundStart, kGroundEnd, {(layout::kBridgeLeft.x + layout::kBridgeRight.x) * 0.5f}, rng), farMat);

    // The view: a virtual camera at a fixed offset from a smoothed target on the car.
    Object* target = Object::Create("CameraTarget");
    target->AddComponent<SandboxFollow>()->car = car->body();
    auto* vcam = Object::Create("SandboxCamera")->AddComponent<VirtualCamera>();
    vcam->SetFollow(&target->transform());
    vcam->SetLookAt(&target->transform());
    vcam->followOffset = kCameraOffset;
    vcam->fieldOfView = 42.f;

    SandboxHud::Create(car);
}

}  // namespace sandbox
