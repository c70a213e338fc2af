#pragma once
// Vehicle swap point and collectible money: kept for level content; nothing in the race listens to
// their events yet.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Event.h>

enum class VehicleType : int { Truck = 0, Moto = 1, Glider = 2 };

class SwapVehicleTrigger : public eng::Component {
public:
    VehicleType m_nextVehicleType = VehicleType::Truck;
    bool isTriggered = false;
    static inline eng::Event<glm::vec2> OnSwapVehicle;

    void OnTriggerEnter(eng::Collider& other) override;
};

class CollectibleMoney : public eng::Component {
public:
    eng::Ref<eng::Object> m_mesh;
    eng::Ref<eng::Collider> m_collider;
    eng::Ref<eng::Object> m_animator;
    eng::Ref<eng::Component> m_particleSystem;
    float m_value = 1.f;
    static inline eng::Event<float, glm::vec3> OnMoneyEarned;

    void Awake() override;
    // A collider tagged "Cornbag" entered.
    void OnTriggerEnter(eng::Collider& other) override;
    bool collected() const { return m_collected; }

private:
    bool m_collected = false;
};
