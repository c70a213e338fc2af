#pragma once
// A group of loose rocks that float in water: Init gives every rock of the group a FloatingObject.
#include <functional>

#include <engine/Component.h>

namespace eng {
class Object;
class Transform;
}  // namespace eng

class PhysicsRocks : public eng::Component {
public:
    eng::Transform* m_singleTransform = nullptr;  // parent of single rocks
    eng::Transform* m_multiTransofrm = nullptr;   // parent of grouped rocks
    float m_waterDensityMultiplier = 1.f;

    // Called for each single rock after its FloatingObject is ready, so the contact-sound component
    // (when the rock carries one) can take the rock's body and audio source.
    static inline std::function<void(eng::Object& rock)> onSingleRockPrepared;

    // Takes (or adds) each rock's FloatingObject and initialises it with the multiplier and the
    // group's own local scale. The builders call it when a group is created.
    void Init();
};
