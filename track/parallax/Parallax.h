#pragma once
// Background layers that slide behind the track at their own speed. The environment's background
// sits under the camera; each layer keeps its place relative to where the camera was when the race
// began, scaled by its speed: 1 keeps the layer fixed in the world, 0 carries it with the camera.
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/Component.h>

class ParallaxElement : public eng::Component {
public:
    float m_speedParallax = 0.5f;
    glm::vec3 m_parentBasePos{0.f};
    glm::vec3 m_baseLocalPos{0.f};
    bool m_parallaxSetup = false;

    // Whether the race accepts input yet (the game manager's canInput); unset: at once.
    static inline std::function<bool()> canInput;

    void MultiplySpeed(float v) { m_speedParallax *= v; }
    void SetupParallax();
    void Update() override;
    // The same placement as Update, for callers that move the camera outside the frame loop.
    void Follow();
};

class ParallaxManager : public eng::Component {
public:
    std::vector<eng::Ref<ParallaxElement>> m_parallaxElements;
    float m_globalSpeed = 1.f;

    void Awake() override;
    float GlobalSpeed() const { return m_globalSpeed; }
    // Multiplies every element's speed: successive settings multiply together.
    void SetGlobalSpeed(float v);
};
