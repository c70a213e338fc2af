#pragma once
// Buoyancy: a body carrying a FloatingObject is pushed up by the part of its box that lies inside a
// trigger tagged "Water", in proportion to that area, and slowed by water drag while inside.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>

namespace eng {
class Collider;
class Rigidbody2D;
}  // namespace eng

// The water's box in world units.
struct WaterBox {
    float left = 0.f, right = 0.f, bottom = 0.f, top = 0.f;
};

class FloatingObject : public eng::Component {
public:
    eng::Rigidbody2D* m_rigidbody2D = nullptr;
    glm::vec2 m_volume{1.f, 1.f};        // width and height of the floating box, world units
    bool m_applyLocalScale = false;       // multiply m_volume by the object's own scale when created
    float m_waterDensityMultiplier = 1.f;
    // When >= 0: the layer the object moves to once it has been pushed out over the end of its
    // water. Light rocks shoved out of a pool roll back down the next climb and wedge under a
    // wheel; on this layer the ground still holds them but the cars pass them by.
    int m_strayLayer = -1;

    static constexpr float kWaterLinearDrag = 1.f;
    static constexpr float kWaterAngularDrag = 0.5f;
    static constexpr float kAirLinearDrag = 0.f;
    static constexpr float kAirAngularDrag = 0.05f;

    // Prepares the component from its own collider: density multiplier d, scale s (its x scales both
    // sides of the volume).
    void Init(float d, glm::vec3 s);

    // The buoyancy force on a box of `volume` (width, height) centred at `pos`, turned by
    // `rotationDeg`, in `water`. The box's extent is that of the turned rectangle, so a square turned
    // 45 degrees is as wide as its diagonal; a degenerate box (no width or height) gets no force.
    static glm::vec2 BuoyancyForce(const WaterBox& water, glm::vec2 pos, float rotationDeg, glm::vec2 volume,
                                   float density, glm::vec2 gravity);
    // The water box of a trigger collider (its world bounds).
    static WaterBox BoxOf(const eng::Collider& water);

    int waterContacts() const { return m_inWater; }
    bool strayed() const { return m_strayed; }
    glm::vec2 lastForce() const { return m_lastForce; }

    void Awake() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

private:
    eng::Rigidbody2D* Body();
    int m_inWater = 0;  // water triggers overlapped now: drag is restored when the last one is left
    bool m_strayed = false;
    glm::vec2 m_lastForce{0.f};
};
