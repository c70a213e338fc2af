#pragma once
// Drifts its object to the left at a set speed and removes it once it has left the scene (x < -20).
#include <engine/Component.h>

class AutoMoveAndDestroy : public eng::Component {
public:
    static constexpr float kDestroyX = -20.f;
    float m_speedMove = 1.f;

    void Init(float speed) { m_speedMove = speed; }
    void Update() override;
};
