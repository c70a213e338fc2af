#pragma once
// A small drivable track for trying the car before a level exists: ground on layer 9 (flat, or
// gently hilly), an optional kicker ramp and an optional rock, drawn as simple low-poly strips. Tests,
// benchmarks and screenshots build it; the game itself builds its tracks from level data.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Object.h>

namespace eng {
class Camera;
}

struct CarTestTrackOptions {
    float startX = -20.f;
    float length = 400.f;
    int pointCount = 200;      // ground surface points (>= 2)
    float hillHeight = 0.f;    // 0: flat; else the amplitude of gentle hills after the first 30 units
    float hillLength = 60.f;   // wavelength of the hills
    bool ramp = true;
    float rampX = 30.f;        // foot of the ramp
    float rampLength = 10.f;
    float rampHeight = 3.5f;
    bool rock = false;
    float rockX = 12.f;
    float rockRadius = 0.45f;
    float groundFriction = 0.6f;
};

class CarTestTrack {
public:
    // Builds the track under a root object named "CarTestTrack" and returns the root.
    static eng::Object* Build(const CarTestTrackOptions& options = {});
    // Ground height of the built surface at x (ramp and rock excluded).
    static float SurfaceY(const CarTestTrackOptions& options, float x);
    // A camera on the game's side-view offset that follows `target` every frame.
    static eng::Camera* AddFollowCamera(eng::Transform& target, glm::vec3 offset = {-12.37f, 4.37f, -15.52f},
                                        float fieldOfView = 40.f);
};

// Keeps a camera at a fixed offset from a target, looking at it.
class FollowCamera : public eng::Component {
public:
    eng::Ref<eng::Object> target;
    glm::vec3 offset{-12.37f, 4.37f, -15.52f};
    glm::vec3 lookOffset{4.f, 0.5f, 0.f};
    void LateUpdate() override;
    void Snap();
};
