#pragma once
// Dust puffs where a tire or a car hits mud or rock hard enough. On a mud patch (type Mud) only the
// player's car raises dust; on a tire-type source any contact does.
#include <string>

#include <glm/vec3.hpp>

#include <engine/Component.h>

#include "core/catalog/Enviro.h"

namespace eng {
class Object;
}

enum class CollisionType { Enter = 0, Stay = 1, Exit = 2 };
enum class TypeCollider { Tire = 0, Mud = 1 };

// The dust puff an FXOnCollision creates: a short burst in the environment's dust look.
struct DustFxTemplate {
    ParticleDatas look;
    glm::vec3 eulerAngles{-90.f, 0.f, 0.f};  // the template's own rotation (bursts open upwards)
    int count = 10;
    float lifetime = 0.7f;

    static constexpr const char* kObjectName = "DustPuff";
    // A puff at a world position, unparented; with `templateRotation` false it is not turned. It
    // removes itself once its particles are gone.
    eng::Object* Spawn(glm::vec3 position, bool templateRotation) const;
};

class FXOnCollision : public eng::Component {
public:
    static constexpr float kStayInterval = 0.1f;  // game seconds between checks while touching

    CollisionType m_collisionType = CollisionType::Enter;
    float m_magnitudeForFX = 5.f;
    DustFxTemplate m_fxDust;
    TypeCollider m_type = TypeCollider::Mud;
    double lastTime = -1.0;

    void SetFX(const DustFxTemplate& fx) { m_fxDust = fx; }

    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnCollisionStay(const eng::Collision& collision) override;

private:
    bool Counts(const eng::Collision& collision) const;
    void TwoPuffs(const eng::Collision& collision) const;
};
