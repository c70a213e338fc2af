/*
 * Builds a podium from primitive shapes and plays the win ceremony on it with coroutines and
 * tweens. PlayTournamentWin starts WinRoutine, which raises the camera, picks the leaders with
 * PodiumCars and passes them to RankCars; that starts RankRoutine, which calls ShowTrophy once and
 * PlaceCar for each step. The later stages hang on the completion callbacks of the earlier tweens,
 * so timing lives partly in the routines and partly in the tweens. OnEnable must have run before
 * ShowTrophy, since it records where the trophy belongs and lifts it out of view. Cars are held
 * through Ref across the waits, because they can be destroyed meanwhile.
 */
#include "race/camera/Podium.h"

#include <engine/Log.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/VirtualCamera.h>
#include <engine/tween/Tween.h>

#include "race/car/CarController.h"

namespace {

// Index 0 is the winner's step here, in kStepX and in truckTransforms, so the three arrays must
// keep the same order. The winner stands in the middle at height 3, second place at x -4.5 and
// third at x 4.5.
constexpr float kStepHeights[Podium::kSlotCount] = {3.f, 2.f, 1.2f};
constexpr float kStepX[Podium::kSlotCount] = {0.f, -4.5f, 4.5f};

eng::Object* Block(const char* name, eng::Transform* parent, glm::vec3 size, glm::vec3 local, eng::Color color) {
    eng::Object* o = eng::Object::Create(name, parent);
    o->transform().SetLocalPosition(local);
    o->AddComponent<eng::MeshRenderer>(eng::Mesh::Box(size), eng::Material::Create(color));
    return o;
}

// A gold cup on a dark plinth: the object it returns is what spins and drops; the parts hang below it.
eng::Object* BuildTrophy(eng::Transform* parent, glm::vec3 local) {
    eng::Object* trophy = eng::Object::Create("Trophy", parent);
    trophy->transform().SetLocalPosition(local);
    eng::Transform* t = &trophy->transform();
    const eng::Color gold(1.f, 0.82f, 0.22f, 1.f), plinth(0.25f, 0.18f, 0.12f, 1.f);
    auto part = [&](const char* name, std::shared_ptr<eng::Mesh> mesh, glm::vec3 at, glm::vec3 euler, glm::vec3 scale,
                    eng::Color color) {
        eng::Object* o = eng::Object::Create(name, t);
        o->transform().SetLocalPosition(at);
        o->transform().SetLocalEulerAngles(euler);
        o->transform().SetLocalScale(scale);
        o->AddComponent<eng::MeshRenderer>(std::move(mesh), eng::Material::Create(color));
    };
    // Cylinders run along z: turned by 90 degrees about x they stand upright.
    part("Plinth", eng::Mesh::Box({1.2f, 0.35f, 1.2f}), {0.f, -0.95f, 0.f}, {}, glm::vec3(1.f), plinth);
    part("Foot", eng::Mesh::Cylinder(0.42f, 0.15f, 20), {0.f, -0.7f, 0.f}, {90.f, 0.f, 0.f}, glm::vec3(1.f), gold);
    part("Stem", eng::Mesh::Cylinder(0.12f, 0.55f, 12), {0.f, -0.4f, 0.f}, {90.f, 0.f, 0.f}, glm::vec3(1.f), gold);
    part("Bowl", eng::Mesh::Sphere(0.6f, 18), {0.f, 0.2f, 0.f}, {}, {1.f, 0.9f, 1.f}, gold);
    part("Rim", eng::Mesh::Cylinder(0.62f, 0.12f, 24), {0.f, 0.62f, 0.f}, {90.f, 0.f, 0.f}, glm::vec3(1.f), gold);
    for (float side : {-1.f, 1.f}) {
        part("Handle", eng::Mesh::Box({0.14f, 0.55f, 0.14f}), {side * 0.78f, 0.28f, 0.f}, {}, glm::vec3(1.f), gold);
        part("Handle", eng::Mesh::Box({0.3f, 0.12f, 0.14f}), {side * 0.68f, 0.52f, 0.f}, {}, glm::vec3(1.f), gold);
        part("Handle", eng::Mesh::Box({0.3f, 0.12f, 0.14f}), {side * 0.68f, 0.04f, 0.f}, {}, glm::vec3(1.f), gold);
    }
    return trophy;
}

}  // namespace

Podium* Podium::Create(eng::Transform* parent, glm::vec3 position) {
    eng::Object* root = eng::Object::Create("Podium", parent);
    // The root stays inactive until everything is built. OnEnable returns early while trophy is
    // null and records the trophy's world position as its home, so it has to run after both the
    // root's position and the trophy are set.
    root->SetActive(false);
    root->transform().SetPosition(position);
    Podium* p = root->AddComponent<Podium>();
    const eng::Color stepColors[kSlotCount] = {eng::Color(0.95f, 0.78f, 0.2f, 1.f), eng::Color(0.75f, 0.77f, 0.8f, 1.f),
                                               eng::Color(0.8f, 0.5f, 0.3f, 1.f)};
    for (int i = 0; i < kSlotCount; ++i) {
        const float h = kStepHeights[i];
        // A box is centred on its own origin, so it is raised by half its height to stand on the
        // ground: the winner's step of height 3 sits at y 1.5 and its slot, the top surface, at y
        // 3.
        Block("Step", &root->transform(), {4.4f, h, 4.f}, {kStepX[i], h * 0.5f, 0.f}, stepColors[i]);
        eng::Object* slot = eng::Object::Create("Slot", &root->transform());
        slot->transform().SetLocalPosition({kStepX[i], h, 0.f});
        p->truckTransforms[i] = &slot->transform();
    }
    p->trophy = BuildTrophy(&root->transform(), {0.f, kStepHeights[0] + 5.f, 1.5f});

    eng::Object* fx = eng::Object::Create("Celebration", &root->transform());
    fx->transform().SetLocalPosition({0.f, kStepHeights[0] + 4.f, 0.f});
    auto* ps = fx->AddComponent<eng::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 2.f;
    // With no steady rate, the particles come from the burst alone, and only when ShowTrophy's
    // last callback calls Play.
    ps->rateOverTime = 0.f;
    ps->bursts = {eng::ParticleBurst{0.f, 60, 3, 0.3f}};
    ps->startSpeed = {5.f, 9.f};
    ps->startLifetime = {1.2f, 2.f};
    ps->startSize = {0.15f, 0.3f};
    ps->startColor = eng::ColorRange(eng::Color(1.f, 0.3f, 0.3f, 1.f), eng::Color(0.3f, 0.6f, 1.f, 1.f));
    ps->gravityModifier = 0.5f;
    ps->shapeAngle = 40.f;
    p->effectParticleSystem = ps;

    eng::Object* camObj = eng::Object::Create("PodiumCamera", &root->transform());
    camObj->transform().SetLocalPosition({0.f, 6.f, -24.f});
    auto* vcam = camObj->AddComponent<eng::VirtualCamera>();
    vcam->fieldOfView = 40.f;
    vcam->SetLookAt(p->truckTransforms[0]);
    vcam->SetPriority(0);  // live only when the win flow raises it
    p->podiumVirtualCamera = vcam;

    root->SetActive(true);
    return p;
}

std::vector<CarController*> Podium::PodiumCars(const std::vector<CarController*>& ranking) {
    std::vector<CarController*> out;
    // Walks the ranking from its end, because the leader is last there. With {a, b, c, d} the
    // result is {d, c, b}; if c is null it is {d, b, a}, since a null entry takes up no place.
    for (auto it = ranking.rbegin(); it != ranking.rend() && static_cast<int>(out.size()) < kSlotCount; ++it)
        if (*it) out.push_back(*it);
    return out;
}

void Podium::Awake() {
    // A curve set before Awake is kept; this one is only the default.
    if (m_bounceAnimationCurve.empty())
        m_bounceAnimationCurve = eng::KeyedCurve::Smooth({{0.f, 0.f}, {0.35f, 1.2f}, {0.7f, 0.9f}, {1.f, 1.f}});
}

void Podium::OnEnable() {
    if (!trophy) return;
    // The home is recorded only the first time. Each enable leaves the trophy raised by
    // kTrophyRise, so reading it again would move the home up by 15 every time the podium is
    // shown.
    if (!m_homeKnown) {
        m_trophyHome = trophy->transform().position();
        m_homeKnown = true;
    }
    // A tween still running from an earlier showing would pull the trophy away from the raised
    // position set next.
    eng::Tweens::Kill(&trophy->transform());
    trophy->transform().SetPosition(m_trophyHome + glm::vec3(0.f, kTrophyRise, 0.f));
}

glm::vec3 Podium::RestPosition(int slot) const {
    // A bad slot gives the podium's own position, so callers always get a usable point.
    if (slot < 0 || slot >= kSlotCount || !truckTransforms[slot]) return transform().position();
    return truckTransforms[slot]->position() + glm::vec3(0.f, kRestHeight, 0.f);
}

void Podium::ShowTrophy() {
    if (!trophy) return;
    eng::Transform& t = trophy->transform();
    // Without a recorded home the trophy is taken to be in its raised position, and the home is
    // worked out by going back down.
    const glm::vec3 home = m_homeKnown ? m_trophyHome : t.position() - glm::vec3(0.f, kTrophyRise, 0.f);
    // The first move covers 10 of the 15 units, so the trophy spins while hovering 5 above its
    // home. The completion of the spin, which lasts equally long, starts the final bounce down.
    // With a home at y 8 it goes from 23 to 13 and then to 8.
    eng::Tweens::Move(t, t.position() - glm::vec3(0.f, 10.f, 0.f), 2.5f).SetEase(eng::Ease::OutBack);
    eng::ParticleSystem* ps = effectParticleSystem;
    eng::Tweens::Rotate(t, t.eulerAngles() + glm::vec3(0.f, 720.f, 0.f), 2.5f, eng::RotateMode::FastBeyond360)
        .SetEase(eng::Ease::InOutSine)
        .OnComplete([&t, home, ps] {
            eng::Tweens::Move(t, home, 0.5f).SetEase(eng::Ease::OutBounce).OnComplete([ps] {
                if (ps) ps->Play();
            });
        });
}

void Podium::PlaceCar(CarController* car, int slot) {
    if (!car || slot < 0 || slot >= kSlotCount || !truckTransforms[slot]) return;
    // Physics must let go of the car first, or gravity and the wheel joints would work against the
    // tweens that move its transform.
    car->SetCarKinematic();
    eng::Transform& t = car->transform();
    // Ends tweens already acting on the car, such as the levelling rotation that StopCar starts,
    // before the pose is set.
    eng::Tweens::Kill(&t);
    const glm::vec3 onSlot = truckTransforms[slot]->position();
    t.SetEulerAngles({0.f, 90.f, 0.f});
    // The camera looks from the negative depth side: "toward the camera" is -z.
    t.SetPosition(onSlot + glm::vec3(0.f, kDropHeight, -kDropTowardCamera));
    // The callback runs a second later, so it takes its own copy of the curve and a Ref to the
    // podium. The landing is counted only if the podium still exists then.
    const eng::KeyedCurve curve = m_bounceAnimationCurve;
    eng::Ref<Podium> self(this);
    eng::Tweens::Move(t, onSlot, 1.f).SetEase(eng::Ease::InQuad).OnComplete([&t, onSlot, curve, self] {
        eng::Tweens::PunchScale(t, glm::vec3(0.6f), 0.3f, 0, 0.f);
        // The curve goes past 1 before it settles: with a rest height of 0.5 the car rises to 0.6,
        // dips to 0.45 and stops at 0.5.
        eng::Tweens::Move(t, onSlot + glm::vec3(0.f, kRestHeight, 0.f), 0.7f).SetEase(curve);
        if (Podium* p = self.get()) ++p->m_landed;
    });
}

// The list is taken by value because the routine outlives the call that started it. A car
// destroyed during a wait yields null, which PlaceCar ignores. The waits run even for empty steps,
// so the winner drops at 1.0 s however many cars there are.
eng::Routine Podium::RankRoutine(std::vector<eng::Ref<CarController>> cars) {
    ShowTrophy();
    co_await eng::WaitSeconds(0.5);
    if (cars.size() > 2) PlaceCar(cars[2].get(), 2);
    co_await eng::WaitSeconds(0.25);
    if (cars.size() > 1) PlaceCar(cars[1].get(), 1);
    co_await eng::WaitSeconds(0.25);
    if (!cars.empty()) PlaceCar(cars[0].get(), 0);
}

void Podium::RankCars(const std::vector<CarController*>& cars) {
    std::vector<eng::Ref<CarController>> refs;
    for (CarController* c : cars) {
        if (static_cast<int>(refs.size()) == kSlotCount) break;
        // A null car still takes its place in the list, so its step stays empty and the cars
        // behind it do not move up.
        refs.emplace_back(c);
    }
    if (cars.empty()) eng::LogWarning("Podium: no car to rank");
    m_landed = 0;
    // A ranking still in progress is stopped, so that two routines do not drop cars onto the same
    // steps.
    StopRoutine(m_rank);
    m_rank = StartRoutine(RankRoutine(std::move(refs)));
}

eng::Routine Podium::WinRoutine(std::vector<eng::Ref<CarController>> ranking, std::function<void()> showWinPanel) {
    if (auto* cam = podiumVirtualCamera.get()) cam->SetPriority(kPodiumCameraPriority);
    co_await eng::WaitSeconds(1.5);
    // Cars destroyed during the wait are dropped here with the order kept, so PodiumCars can fill
    // the steps from those that remain.
    std::vector<CarController*> alive;
    for (auto& r : ranking)
        if (CarController* c = r.get()) alive.push_back(c);
    RankCars(PodiumCars(alive));
    co_await eng::WaitSeconds(4.0);
    if (showWinPanel) showWinPanel();
}

void Podium::PlayTournamentWin(const std::vector<CarController*>& ranking, std::function<void()> showWinPanel) {
    std::vector<eng::Ref<CarController>> refs(ranking.begin(), ranking.end());
    StopRoutine(m_win);
    m_win = StartRoutine(WinRoutine(std::move(refs), std::move(showWinPanel)));
}
