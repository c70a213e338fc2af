#pragma once
// What a car carries besides its physics: the painted body model, the flag, the wheel trails and
// the dust kicked up by the tires.
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Object.h>

#include "core/catalog/Enviro.h"
#include "core/catalog/UnlockableContent.h"

namespace eng {
class MeshRenderer;
class ParticleSystem;
class Rigidbody2D;
class Texture;
class TrailRenderer;
class Transform;
}  // namespace eng

// The car's body model, built from a car entry's outline and painted with a body entry.
class CarBody : public eng::Component {
public:
    eng::MeshRenderer* m_renderer = nullptr;
    eng::Transform* flagTransform = nullptr;  // foot of the flag pole

    // Builds the model of a car entry (called once, right after the component is added).
    void Build(const CarModelDatas& model);
    // Paints the body: shell texture from the paint, windows in its trim colour.
    void Init(const PaintDatas& paint);
    void Init(const UnlockableContentScriptable& bodyEntry);
    // Multiplies every body colour by (s, s, s) (opponents look washed out).
    void Tint(float saturation);

    const CarModelDatas& model() const { return m_model; }
    const PaintDatas& paint() const { return m_paint; }
    eng::Texture* paintTexture() const { return m_paintTexture.get(); }

private:
    CarModelDatas m_model;
    PaintDatas m_paint;
    std::shared_ptr<eng::Texture> m_paintTexture;
    float m_tint = 1.f;
};

// A flag on a pole: the cloth waves faster as the car it follows goes faster.
class Flag : public eng::Component {
public:
    eng::MeshRenderer* m_clothRenderer = nullptr;
    eng::MeshRenderer* m_poleRenderer = nullptr;
    float m_speed = 0.f;

    // Builds pole and cloth from a flag look, `height` being the pole's length.
    void Build(const FlagModelDatas& look, float height = 1.1f);
    // Links the flag to the body it follows; opponents' flags are washed out and see-through.
    void Init(bool isOpponent, eng::Rigidbody2D* body, float opponentSaturation = 0.5f, float opponentOpacity = 0.6f);
    void Update() override;

    eng::Rigidbody2D* linkedBody() const { return m_body.get(); }
    const FlagModelDatas& look() const { return m_look; }

private:
    eng::Ref<eng::Rigidbody2D> m_body;
    FlagModelDatas m_look;
};

// A trail renderer on its own object that follows a target every frame; emission can be switched.
class Trail : public eng::Component {
public:
    eng::TrailRenderer* trailRenderer = nullptr;

    // Creates a trail object (not parented, so the ribbon stays in the world) in the look of an
    // effect entry.
    static Trail* Create(const TrailDatas& look, eng::Transform* target, const char* name = "Trail");
    void SetTarget(eng::Transform* target) { m_target = target ? &target->object() : nullptr; }
    void SetLook(const TrailDatas& look);
    void SetEmitting(bool on);
    bool emitting() const;
    // Follows in Update so the renderer samples the new place in its LateUpdate.
    void Update() override;

private:
    eng::Ref<eng::Object> m_target;
};

// The dust under the tires. The first two emitters follow the back tire, the others the front one;
// each plays while its tire touches the ground and the car moves faster than 0.5.
class CarDust : public eng::Component {
public:
    std::vector<eng::ParticleSystem*> particleSystems;

    // Replaces every emitter by one in the environment's dust look, at the same place and parent.
    void SetEnviro(const ParticleDatas& dust);
    // Creates `count` emitters under the car in a default dust look.
    void Build(int count = 4);
    void Update() override;

private:
    static eng::ParticleSystem* MakeEmitter(eng::Transform& parent, const glm::vec3& localPos, const ParticleDatas& look);
    ParticleDatas m_look;
};
