#pragma once
// A pool: a trigger box tagged "Water" that lifts and slows every body inside it in proportion to
// how deep it sits, splashes where something falls in and gently bobs its surface.
#include <vector>

#include <engine/Component.h>
#include <engine/Object.h>

namespace eng {
class Collider;
class ParticleSystem;
}  // namespace eng

namespace sandbox {

class SandboxWater : public eng::Component {
public:
    // Water from x0 to x1 between bottomY and the surface `level`; the visible mesh reaches down to
    // the ground given by groundY.
    static SandboxWater* Create(float x0, float x1, float bottomY, float level, float (*groundY)(float));

    float level = 0.f;
    float buoyancy = 1.25f;  // share of a body's weight lifted when fully under
    float drag = 1.6f;       // velocity lost per second when fully under
    float splashSpeed = 1.f; // slower entries make no splash

    eng::ParticleSystem* splash() const { return m_splash.get(); }
    int splashCount() const { return m_splashes; }
    int bodiesInside() const { return static_cast<int>(m_inside.size()); }

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

private:
    struct Inside { eng::Ref<eng::Collider> collider; int count = 0; };
    std::vector<Inside> m_inside;
    eng::Ref<eng::ParticleSystem> m_splash;
    eng::Ref<eng::Object> m_surface;
    int m_splashes = 0;
};

}  // namespace sandbox
