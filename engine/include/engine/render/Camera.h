#pragma once
// A perspective (or orthographic) camera at its object's transform, looking along the transform's
// forward (+z) with its up (+y). The camera is also the brain of the virtual cameras: while any
// VirtualCamera is enabled, the live one (highest priority) drives this camera's transform and field
// of view, with a timed ease-in-out blend whenever the live one changes.
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/render/Color.h"

namespace eng {

class VirtualCamera;

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Gradient: a vertical blend from clearColor at the bottom of the viewport to clearColorTop at its
// top, in place of the colour clear: drawn after the opaque surfaces, only where none covered the
// screen (a sky for less than a clear costs).
enum class ClearFlags { Color, DepthOnly, Nothing, Gradient };

class Camera : public Component {
public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view height in world units
    Color clearColor{0.19f, 0.30f, 0.47f, 1.f};
    Color clearColorTop{0.19f, 0.30f, 0.47f, 1.f};  // ClearFlags::Gradient only
    ClearFlags clearFlags = ClearFlags::Color;
    glm::vec4 viewport{0.f, 0.f, 1.f, 1.f};  // normalised x, y, width, height (bottom-left origin)
    float depth = 0.f;                       // cameras draw in increasing depth
    int cullingMask = -1;                    // object layers drawn (bit per layer)

    // Brain: blend length when the live virtual camera changes (0 = cut).
    float blendTime = 2.f;

    // The enabled camera drawn first (lowest depth), or null.
    static Camera* main();

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;  // for the current screen size and viewport
    float aspect() const;
    glm::vec4 PixelRect() const;  // viewport in pixels: x, y, width, height

    // Pixels from the bottom-left of the screen; z = distance in front of the camera (negative: behind).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec2 WorldToViewportPoint(const glm::vec3& world) const;  // 0..1 over the viewport
    // The ray from the camera through a screen pixel (bottom-left origin).
    Ray ScreenPointToRay(const glm::vec2& screen) const;
    // The world point at distance `depth` in front of the camera under a screen pixel.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenAndDepth) const;

    // Virtual cameras: the live one (null without any), and whether a blend is running.
    VirtualCamera* liveVirtualCamera() const;
    bool isBlending() const { return m_blendT < 1.f && m_blendDuration > 0.f; }
    // Moves this camera to the live virtual camera's view; the display calls it every frame after
    // the updates (with the frame's game time). Public for runs without a display.
    void UpdateBrain(float dt);
    // Raised by the display once every camera has taken its view for the frame: what is placed over
    // the world in screen space (name tags) follows here so it never trails the view by a frame.
    static Event<>& OnViewsUpdated();

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Pose { glm::vec3 pos{0.f}; glm::quat rot{1.f, 0.f, 0.f, 0.f}; float fov = 60.f; };
    Pose CurrentPose() const;
    VirtualCamera* m_live = nullptr;
    Pose m_blendFrom;
    float m_blendT = 1.f;
    float m_blendDuration = 0.f;
};

}  // namespace eng
