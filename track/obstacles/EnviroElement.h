#pragma once
// Environment elements: components on level and pattern objects that dress themselves for the race's
// environment (rock materials, mud patches, waterfalls, wheel dust).
//
// The level raises EnviroElement::OnEnviroTypeUpdate once, at its start, after choosing the
// environment; every element alive then is dressed. The environment records come from the running
// application's catalog, or from the one given to SetCatalog (tests, tools).
#include <functional>
#include <vector>

#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/physics/Physics2D.h>

#include "core/catalog/Enviro.h"

class GameAssets;

namespace eng {
class MeshRenderer;
class ParticleSystem;
class Material;
}  // namespace eng

class EnviroElement : public eng::Component {
public:
    // Raised by the level once it has chosen the environment.
    static eng::Event<EnviroType> OnEnviroTypeUpdate;

    // The catalog the elements read environments from when no application runs (null: none).
    static void SetCatalog(const GameAssets* assets);
    // The environment record for a type: the catalog's, or null when there is no catalog.
    static const Enviro* EnviroOf(EnviroType type);

    void Awake() override;
    void OnDestroy() override;

    void EnviroSwitch(EnviroType type);
    EnviroType enviroType() const { return m_enviroType; }
    bool dressed() const { return m_dressed; }

    virtual void SetupElement() {}

protected:
    const Enviro* enviro() const { return EnviroOf(m_enviroType); }
    EnviroType m_enviroType = EnviroType::Green;
    bool m_dressed = false;

private:
    eng::ListenerId m_listener = 0;
};

// Fixed rocks: their renderers get the environment's rock material (own instance each).
class RockElement : public EnviroElement {
public:
    std::vector<eng::MeshRenderer*> m_meshRendererList;
    void SetupElement() override;
};

// Loose rocks: one shared material for the whole group.
class PhysicsRocksEnviroElement : public EnviroElement {
public:
    std::vector<eng::MeshRenderer*> m_rendererArray;
    void SetupElement() override;
};

// Placeholder replaced by the environment's mud patch (a sibling object "Mud" of the same size).
class MudElement : public EnviroElement {
public:
    glm::vec2 size{4.f, 0.25f};  // length along the track and thickness of the patch, world units
    void SetupElement() override;
};

// The layers an effect's particles collide with. The engine's particles have no collision stage yet:
// the mask is kept on the effect (and its first child) for when they do.
class ParticleCollisionMask : public eng::Component {
public:
    eng::LayerMask mask = 0;
};

// Placeholder waterfalls replaced by the environment's falling-water effect.
class WaterFallElement : public EnviroElement {
public:
    std::vector<eng::ParticleSystem*> m_listWaterfall2D;
    std::vector<eng::LayerMask> layerMasks;  // one per waterfall: what its particles collide with
    std::vector<eng::MeshRenderer*> m_sheetRenderers;  // the falling water's surface: the water material
    void SetupElement() override;
};

// Dust at the wheels of a car. The car side supplies the wheel states; this element swaps the
// placeholders for the environment's dust and plays each while its wheel rolls on the ground.
class VehicleElement : public EnviroElement {
public:
    std::vector<eng::ParticleSystem*> m_listPSDust;  // the first two at the rear wheel
    // Read every frame; unset means "not grounded".
    std::function<bool()> backTireGrounded;
    std::function<bool()> frontTireGrounded;
    std::function<float()> bodySpeed;
    // Called with the dressed list (the car keeps it as its particleSystems).
    std::function<void(const std::vector<eng::ParticleSystem*>&)> onDustReady;
    // Environment read at creation (the level's current one); set before the element is added.
    static EnviroType (*currentEnviro)();

    void Awake() override;
    void SetupElement() override;
    void Update() override;
};

// Marker without behaviour.
class CartoonRealistElement : public eng::Component {};
