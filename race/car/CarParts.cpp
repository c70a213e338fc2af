/*
 * Gives a car its visible parts and keeps them in step with its motion. CarBody and Flag create
 * their renderers in Build, and Init then applies a paint or an opponent's look to them, so Build
 * has to come first. Trail is a separate object that copies its target's position on each Update.
 * CarDust keeps a list of emitters, and its Update starts and stops them by reading the car's
 * tires and speed.
 */
#include "race/car/CarParts.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/Texture.h>
#include <engine/render/TrailRenderer.h>

#include "race/car/CarController.h"
#include "race/car/CarMeshes.h"
#include "race/car/Tire.h"

// --- CarBody ---------------------------------------------------------------------------------------

void CarBody::Build(const CarModelDatas& model) {
    // Kept for Init, which needs the body's outline to lay the paint texture over the same bounds
    // as the mesh.
    m_model = model;
    auto mesh = car_meshes::BuildBodyMesh(model);
    m_renderer = object().AddComponent<eng::MeshRenderer>();
    m_renderer->mesh = mesh;
    auto shell = eng::Material::Create(eng::Colors::White);
    shell->name = "CarPaint";
    auto glass = eng::Material::Create(eng::Color(0.2f, 0.25f, 0.3f, 1.f));
    glass->name = "CarGlass";
    auto lights = eng::Material::Create(eng::Color(1.f, 0.95f, 0.7f, 1.f), false);
    lights->name = "CarLights";
    auto tail = eng::Material::Create(eng::Color(0.85f, 0.08f, 0.06f, 1.f), false);
    tail->name = "CarTailLights";
    // The order must follow the sub-mesh numbers of car_meshes: shell 0, glass 1, lights 2, tail
    // lights 3.
    m_renderer->SetSharedMaterials({shell, glass, lights, tail});
    eng::Object* anchor = eng::Object::Create("FlagAnchor", &transform());
    anchor->transform().SetLocalPosition({model.flagAnchor.x, model.flagAnchor.y, 0.f});
    flagTransform = &anchor->transform();
}

void CarBody::Init(const UnlockableContentScriptable& bodyEntry) {
    if (const PaintDatas* paint = bodyEntry.contentToLoadMat()) Init(*paint);
    else eng::LogWarning("CarBody: '", bodyEntry.id, "' is not a paint; the body keeps its colours");
}

void CarBody::Init(const PaintDatas& paint) {
    // Without Build there is nothing to paint, and the call leaves no trace, not even in m_paint.
    if (!m_renderer) return;
    m_paint = paint;
    m_paintTexture = car_meshes::BuildPaintTexture(paint, m_model);
    eng::Material* shell = m_renderer->material(car_meshes::kBodyShell);
    shell->texture = m_paintTexture;
    // The texture carries the paint's colours, so the shell's own colour holds just the tint, as a
    // grey. Using m_tint here keeps an earlier Tint in force when the paint changes.
    shell->color = eng::Color(m_tint, m_tint, m_tint, 1.f);
    eng::Material* glass = m_renderer->material(car_meshes::kBodyGlass);
    glass->color = eng::Color(paint.trim.r * m_tint, paint.trim.g * m_tint, paint.trim.b * m_tint, 1.f);
}

void CarBody::Tint(float saturation) {
    // Stored before the renderer check, so a tint set before Build still reaches shell and glass
    // once Init paints them. A value that is not finite counts as 1, no darkening.
    m_tint = std::isfinite(saturation) ? std::clamp(saturation, 0.f, 1.f) : 1.f;
    if (!m_renderer) return;
    for (int i = 0; i < static_cast<int>(m_renderer->sharedMaterials().size()); ++i) {
        eng::Material* m = m_renderer->material(i);
        if (i == car_meshes::kBodyShell) m->SetColor("_Color", eng::Color(m_tint, m_tint, m_tint, 1.f));
        else m->color = eng::Color(m->color.r * m_tint, m->color.g * m_tint, m->color.b * m_tint, m->color.a);
    }
}

// --- Flag ------------------------------------------------------------------------------------------

void Flag::Build(const FlagModelDatas& look, float height) {
    m_look = look;
    eng::Object* pole = eng::Object::Create("Pole", &transform());
    // The children take the layer the flag has now, so it should be set before Build.
    pole->SetLayer(object().layer());
    pole->transform().SetLocalPosition({0.f, height * 0.5f, 0.f});
    m_poleRenderer = pole->AddComponent<eng::MeshRenderer>(eng::Mesh::Box({0.05f, height, 0.05f}),
                                                           eng::Material::Create(look.poleColor));
    const float clothHeight = height * 0.42f;
    eng::Object* cloth = eng::Object::Create("Cloth", &transform());
    cloth->SetLayer(object().layer());
    // The cloth grows upward from its origin, so this puts its top level with the pole's: at
    // height 1 it spans 0.58 to 1. The offset of 0.02 starts it inside the pole, whose half width
    // is 0.025, and leaves no gap.
    cloth->transform().SetLocalPosition({-0.02f, height - clothHeight, 0.f});
    auto mat = eng::Material::Create(eng::Colors::White);
    mat->name = "FlagCloth";
    // Without graphics nobody sees the cloth: skip painting its picture.
    if (eng::Display::Draws()) mat->texture = car_meshes::BuildFlagTexture(look);
    // The cloth is a single sheet facing -z; with culling it would vanish when seen from behind.
    mat->cull = eng::CullMode::Off;
    mat->waveAmplitude = 0.05f;
    mat->waveFrequency = 7.f;
    mat->SetFloat("_Speed", 5.f);
    m_clothRenderer = cloth->AddComponent<eng::MeshRenderer>(car_meshes::BuildFlagCloth(look.aspect, clothHeight), mat);
}

void Flag::Init(bool isOpponent, eng::Rigidbody2D* body, float opponentSaturation, float opponentOpacity) {
    // Stored for every car, since Update needs it for the wave; the changes below are for
    // opponents only.
    m_body = body;
    if (!isOpponent) return;
    if (m_clothRenderer) {
        eng::Material* m = m_clothRenderer->material();
        m->SetFloat("_Saturation", opponentSaturation);
        m->SetFloat("_Opacity", opponentOpacity);
        m->SetTransparent(true);
    }
    if (m_poleRenderer) {
        eng::Material* m = m_poleRenderer->material();
        m->SetTransparent(true);
        // The pole has no saturation setting here, so its colour is replaced by a plain grey of
        // that brightness.
        m->color = eng::Color(opponentSaturation, opponentSaturation, opponentSaturation, opponentOpacity);
    }
}

void Flag::Update() {
    eng::Rigidbody2D* body = m_body.get();
    if (!body) return;
    const float speed = body->velocity().x;
    // The material is touched only after the speed has moved by more than 1 since the last change.
    // From 10, which sets 10 * 5 + 5 = 55, a speed of 10.6 changes nothing and 11.2 sets 61.
    if (std::fabs(speed - m_speed) > 1.f) {
        m_speed = speed;
        if (m_clothRenderer) m_clothRenderer->material()->SetFloat("_Speed", m_speed * 5.f + 5.f);
    }
}

// --- Trail -----------------------------------------------------------------------------------------

Trail* Trail::Create(const TrailDatas& look, eng::Transform* target, const char* name) {
    // Created without a parent, so the trail is not part of the car's object tree and follows by
    // position alone. It is placed at the target before the renderer is added, so that the strip
    // does not begin at the origin.
    eng::Object* o = eng::Object::Create(name);
    if (target) o->transform().SetPosition(target->position());
    auto* renderer = o->AddComponent<eng::TrailRenderer>();
    auto* trail = o->AddComponent<Trail>();
    // Must be set before SetLook, which does nothing without a renderer.
    trail->trailRenderer = renderer;
    renderer->minVertexDistance = 0.08f;
    trail->SetLook(look);
    trail->SetTarget(target);
    return trail;
}

void Trail::SetLook(const TrailDatas& look) {
    if (!trailRenderer) return;
    // A negative lifetime becomes 0, and one that is not finite becomes 0.5.
    trailRenderer->time = std::isfinite(look.lifetime) ? std::max(0.f, look.lifetime) : 0.5f;
    trailRenderer->SetWidths(look.startWidth, look.endWidth);
    trailRenderer->SetColors(look.startColor, look.endColor);
}

void Trail::SetEmitting(bool on) {
    if (trailRenderer) trailRenderer->emitting = on;
}

bool Trail::emitting() const { return trailRenderer && trailRenderer->emitting; }

void Trail::Update() {
    // Without a target the trail stays where it last was.
    if (eng::Object* t = m_target.get()) transform().SetPosition(t->transform().position());
}

// --- CarDust ---------------------------------------------------------------------------------------

eng::ParticleSystem* CarDust::MakeEmitter(eng::Transform& parent, const glm::vec3& localPos, const ParticleDatas& look) {
    eng::Object* o = eng::Object::Create("Dust", &parent);
    o->transform().SetLocalPosition(localPos);
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = true;
    // Particles live in world space, so dust already thrown up stays behind when the emitter moves
    // on with the car.
    ps->simulationSpace = eng::SimulationSpace::World;
    ps->startLifetime = {0.4f, 0.8f};
    ps->startSpeed = {0.6f, 1.6f};
    ps->startSize = {look.size * 0.6f, look.size * 1.3f};
    ps->startColor = eng::ColorRange(look.color, eng::Color(look.color.r * 0.8f, look.color.g * 0.8f, look.color.b * 0.8f, look.color.a));
    ps->rateOverTime = std::max(0.f, look.rate);
    ps->gravityModifier = -0.05f;
    ps->drag = 1.5f;
    ps->shape = eng::EmitShape::Cone;
    ps->shapeAngle = 35.f;
    ps->shapeRadius = 0.1f;
    ps->useColorOverLifetime = true;
    ps->colorOverLifetime = eng::Gradient(eng::Colors::White, eng::Color(1.f, 1.f, 1.f, 0.f));
    ps->useSizeOverLifetime = true;
    ps->sizeOverLifetime = eng::LineCurve::Linear(0.6f, 1.6f);
    // Wheels left of the car's centre have negative positions: seed through a signed value.
    ps->SetRandomSeed(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(localPos.x * 1000.f + localPos.z * 10.f + 7.f))));
    // Emitters begin stopped; Update decides when they play.
    ps->Stop();
    return ps;
}

// Emitters alternate between the two sides in depth, and Update gives the first two to the back
// tire and the rest to the front one, so a count of 4 makes a pair for each wheel. Calling it
// again adds more.
void CarDust::Build(int count) {
    for (int i = 0; i < count; ++i)
        particleSystems.push_back(MakeEmitter(transform(), {0.f, 0.f, i % 2 == 0 ? -0.4f : 0.4f}, m_look));
}

void CarDust::SetEnviro(const ParticleDatas& dust) {
    // Remembered as well, so a look set before Build is the one Build uses.
    m_look = dust;
    std::vector<eng::ParticleSystem*> replaced;
    for (eng::ParticleSystem* old : particleSystems) {
        if (!old) continue;
        // Parent and position are read before the old emitter is destroyed, so that the new one
        // takes its place. It starts stopped, and the next Update sets it going if its wheel is
        // throwing up dust.
        eng::Transform* parent = old->transform().parent();
        glm::vec3 pos = old->transform().localPosition();
        old->object().SetActive(false);
        eng::Object::Destroy(&old->object());
        replaced.push_back(MakeEmitter(parent ? *parent : transform(), pos, dust));
    }
    particleSystems = std::move(replaced);
}

void CarDust::Update() {
    auto* car = GetComponentInParent<CarController>();
    if (!car || !car->rigidBody) return;
    const float speed = glm::length(car->rigidBody->velocity());
    // Without graphics no dust is drawn: the emitters still start and stop, but are not moved.
    const bool seen = eng::Display::Draws();
    for (size_t i = 0; i < particleSystems.size(); ++i) {
        eng::ParticleSystem* ps = particleSystems[i];
        Tire* tire = i < 2 ? car->backTire() : car->frontTire();
        if (!ps || !tire) continue;
        if (seen) {
            const glm::vec3 c = tire->transform().position();
            const float z = ps->transform().position().z;
            // Placed 0.8 of the radius below the tire's centre, 0.4 for a radius of 0.5, close to
            // the ground. z is kept so that each emitter stays on its own side.
            ps->transform().SetPosition({c.x, c.y - tire->m_outerRadius * 0.8f, z});
        }
        // A tire in the air or a car almost at rest makes no dust. The checks below call Play and
        // Stop only when the state changes.
        const bool on = tire->contactCount > 0 && speed > 0.5f;
        if (on && !ps->isEmitting()) ps->Play();
        else if (!on && ps->isEmitting()) ps->Stop();
    }
}
