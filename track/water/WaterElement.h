#pragma once
// A pool or river: a trigger tagged "Water" that floats whatever carries a FloatingObject, takes the
// environment's water material and throws a splash (particles and the "Splash" sound) when a car
// drops in.
#include <vector>

#include <engine/physics/Physics2D.h>

#include "core/catalog/Enviro.h"
#include "track/obstacles/EnviroElement.h"

namespace eng {
class Collider;
class MeshRenderer;
class Object;
}  // namespace eng

class WaterElement : public EnviroElement {
public:
    std::vector<eng::MeshRenderer*> m_waterRenderers;
    ParticleDatas m_waterSplash{{0.85f, 0.95f, 1.f, 0.85f}, 0.35f, 0.f};  // the splash's look
    eng::LayerMask m_waterLayermask = 0;  // layer of the surface collider the splash ray looks for

    // Physics layer of water objects; the terrain does not collide with it.
    static constexpr int kWaterLayer = 4;

    void SetupElement() override;
    void OnTriggerEnter(eng::Collider& other) override;

    int splashCount() const { return m_splashes; }
    // Builds a splash effect at `point` facing along `normal`, in the world; it removes itself.
    static eng::Object* SpawnSplash(const ParticleDatas& look, glm::vec3 point, glm::vec2 normal);

private:
    int m_splashes = 0;
};
