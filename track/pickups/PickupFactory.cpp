/*
 * Builds trigger objects from primitive meshes, a 2D trigger collider and the component that
 * reacts to it. The checkpoint and gem first try a named template and return it untouched apart
 * from its position; the finish is built in code every time. Part and Burst supply the visuals,
 * and the spawners then store the pieces in the component's references, which its effects use.
 */
#include "track/pickups/PickupFactory.h"

#include <engine/Templates.h>
#include <engine/physics/Collider.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/MeshRenderer.h>
#include <engine/render/ParticleSystem.h>

#include "track/pickups/Checkpoint.h"
#include "track/pickups/Diamond.h"
#include "track/pickups/EndLevelTrigger.h"

namespace {

// The position is relative to the parent, so a part hung on another part moves and scales with it.
eng::Object* Part(eng::Transform* parent, const char* name, std::shared_ptr<eng::Mesh> mesh, eng::Color c,
                  glm::vec3 local, bool lit = true) {
    eng::Object* o = eng::Object::Create(name, parent);
    o->transform().SetLocalPosition(local);
    auto mat = eng::Material::Create(c, lit);
    o->AddComponent<eng::MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

// Returns a silent one-shot: it neither loops nor plays on waking and emits nothing over time, so
// the count appears at once when a trigger calls Play.
eng::ParticleSystem* Burst(eng::Transform* parent, eng::Color c, int count, float size) {
    eng::Object* o = eng::Object::Create("Burst", parent);
    auto* ps = o->AddComponent<eng::ParticleSystem>();
    ps->looping = false;
    ps->playOnAwake = false;
    ps->duration = 1.f;
    ps->rateOverTime = 0.f;
    ps->bursts = {eng::ParticleBurst{0.f, count, 1, 0.01f}};
    ps->startColor = eng::ColorRange{c};
    ps->startSize = eng::FloatRange{size};
    ps->shape = eng::EmitShape::Sphere;
    ps->shapeRadius = 0.5f;
    ps->gravityModifier = 0.3f;
    return ps;
}

// Null tells the caller to build the object in code; an empty or unknown name gives that result.
eng::Object* FromTemplate(const std::string& name, eng::Transform* parent, glm::vec3 pos) {
    if (name.empty() || !eng::Templates::Has(name)) return nullptr;
    eng::Object* o = eng::Templates::Instantiate(name, parent);
    if (o) o->transform().SetPosition(pos);
    return o;
}

}  // namespace

eng::Object* SpawnCheckpoint(eng::Transform* parent, glm::vec3 pos, const std::string& templateName) {
    if (eng::Object* t = FromTemplate(templateName, parent, pos)) return t;
    eng::Object* o = eng::Object::Create("Checkpoint", parent);
    o->transform().SetPosition(pos);
    auto* trig = o->AddComponent<eng::BoxCollider2D>();
    trig->SetTrigger(true);
    // Twelve units high and raised by six, the trigger reaches from the spawn height to 12 above
    // it, so a jumping car is still caught.
    trig->SetSize({1.5f, 12.f});
    trig->SetOffset({0.f, 6.f});
    auto* cp = o->AddComponent<Checkpoint>();
    const eng::Color post = eng::ColorFromHex("#F4F4F4");
    const eng::Color flag = eng::ColorFromHex("#2E9AFE");
    // Seen from the side: a pole on each edge of the road, each flying a flag towards the finish.
    for (float z : {-2.4f, 2.4f}) {
        eng::Object* p = Part(&o->transform(), "Post", eng::Mesh::Box({0.25f, 5.f, 0.25f}), post, {0.f, 2.5f, z});
        // A child of the post, so punching the post's scale carries the flag along. Its centre is
        // 1.85 above the post's centre, 4.35 above the ground, and its top at 4.9 stays just below
        // the post's top at 5.
        Part(&p->transform(), "Flag", eng::Mesh::Box({1.8f, 1.1f, 0.08f}), flag, {0.95f, 1.85f, 0.f}, false);
        cp->m_listAnim.push_back(eng::Ref<eng::Object>(p));
    }
    Part(&o->transform(), "Banner", eng::Mesh::Box({0.2f, 0.5f, 5.f}), flag, {0.f, 4.8f, 0.f});
    cp->m_listPS.push_back(eng::Ref<eng::ParticleSystem>(Burst(&o->transform(), flag, 30, 0.35f)));
    cp->m_listPS.push_back(eng::Ref<eng::ParticleSystem>(Burst(&o->transform(), post, 20, 0.25f)));
    return o;
}

eng::Object* SpawnDiamond(eng::Transform* parent, glm::vec3 pos, const std::string& templateName) {
    if (eng::Object* t = FromTemplate(templateName, parent, pos)) return t;
    eng::Object* o = eng::Object::Create("Diamond", parent);
    o->transform().SetPosition(pos);
    auto* trig = o->AddComponent<eng::CircleCollider2D>();
    trig->SetTrigger(true);
    trig->SetRadius(0.9f);
    const eng::Color gemColor = eng::ColorFromHex("#35E0F0");
    // The special decoration exists before the component wakes, so it can show or hide it.
    eng::Object* halo = Part(&o->transform(), "SpecialHalo", eng::Mesh::Cylinder(0.9f, 0.05f, 12),
                             eng::ColorFromHex("#FFD040"), {0.f, 0.f, 0.3f}, false);
    eng::Object* gem = Part(&o->transform(), "Gem", eng::Mesh::Sphere(0.6f, 4), gemColor, {0.f, 0.f, 0.f});
    gem->transform().SetLocalScale({1.f, 1.4f, 1.f});
    eng::Object* left = Part(&o->transform(), "GemLeft", eng::Mesh::Sphere(0.2f, 3), gemColor, {-0.9f, 0.3f, 0.f});
    eng::Object* right = Part(&o->transform(), "GemRight", eng::Mesh::Sphere(0.2f, 3), gemColor, {0.9f, 0.3f, 0.f});
    // Reuses the burst setup with a count of 0, then turns it into a steady emitter: looping,
    // started on waking, six particles per second and no bursts.
    auto* idle = Burst(&o->transform(), gemColor * 1.2f, 0, 0.15f);
    idle->looping = true;
    idle->playOnAwake = true;
    idle->rateOverTime = 6.f;
    idle->bursts.clear();
    auto* collect = Burst(&o->transform(), gemColor, 25, 0.3f);
    auto* d = o->AddComponent<Diamond>();
    d->m_diamondTFM = gem;
    d->m_diamondChildLeft = left;
    d->m_diamondChildRight = right;
    d->m_basePS = idle;
    d->m_collectPS = collect;
    d->m_specialLevelSpecificGO = halo;
    // The references are filled in after AddComponent, so an Awake that ran inside it had no halo
    // to switch. Setting it here covers that case, and a later Awake would set it again.
    halo->SetActive(d->special);
    return o;
}

eng::Object* SpawnFinish(eng::Transform* parent, glm::vec3 pos, float depth) {
    eng::Object* o = eng::Object::Create("Arrival", parent);
    o->transform().SetPosition(pos);
    auto* trig = o->AddComponent<eng::BoxCollider2D>();
    trig->SetTrigger(true);
    // With the offset of 15 the trigger spans from 5 below the position to 35 above, so neither a
    // dip nor a high jump passes it.
    trig->SetSize({2.f, 40.f});
    trig->SetOffset({0.f, 15.f});
    o->AddComponent<EndLevelTrigger>();
    // Poles stand 2.2 outside the lanes on both sides: depth 0 gives z from -2.2 to 2.2 and a span
    // of 4.4, depth 10 gives a span of 14.4.
    const float zFront = -2.2f, zBack = depth + 2.2f;
    const float span = zBack - zFront;
    for (float z : {zFront, zBack})
        Part(&o->transform(), "Pole", eng::Mesh::Box({0.35f, 7.f, 0.35f}), eng::ColorFromHex("#303030"), {0.f, 3.5f, z});
    // A chequered board on each pole, facing the camera, and a chequered band across the road.
    const int cols = 6, rows = 3;
    // Half a cell is added to each column, so the board's left edge lies at x 0.2, just clear of
    // the pole's half width of 0.175. Row centres go down from 6.8 to 5.9.
    const float cell = 0.45f;
    for (float z : {zFront, zBack})
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < cols; ++i)
                Part(&o->transform(), "Check", eng::Mesh::Box({cell, cell, 0.08f}),
                     (i + r) % 2 ? eng::ColorFromHex("#FAFAFA") : eng::ColorFromHex("#151515"),
                     {0.2f + cell * (static_cast<float>(i) + 0.5f), 6.8f - cell * static_cast<float>(r), z}, false);
    // Eight flat tiles share the span whatever the depth; with a span of 4.4 each is 0.55 deep and
    // the first is centred at z -1.925.
    for (int i = 0; i < 8; ++i)
        Part(&o->transform(), "Check", eng::Mesh::Box({0.5f, 0.02f, span / 8.f}),
             i % 2 ? eng::ColorFromHex("#FAFAFA") : eng::ColorFromHex("#151515"),
             {0.f, 0.02f, zFront + span * (static_cast<float>(i) + 0.5f) / 8.f}, false);
    auto* end = o->GetComponent<EndLevelTrigger>();
    end->m_listPS.push_back(eng::Ref<eng::ParticleSystem>(Burst(&o->transform(), eng::ColorFromHex("#FFD040"), 60, 0.3f)));
    return o;
}
