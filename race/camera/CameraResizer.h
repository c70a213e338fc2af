#pragma once
// Keeps a camera's framing right on every screen shape. Each camera names the aspect ratio it was
// framed for and its field of view (or orthographic size) there, and what to do on wider and on
// narrower screens: nothing, crop (bars) or zoom.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <engine/Component.h>

namespace eng {
class Camera;
class VirtualCamera;
}  // namespace eng

enum class ResizeMode { None = 0, Crop = 1, Zoom = 2 };

struct CameraFraming {
    float view = 60.f;                       // field of view (degrees) or orthographic size
    glm::vec4 viewport{0.f, 0.f, 1.f, 1.f};  // normalised x, y, width, height
};

// The framing for a screen of `screen` pixels. A screen within a relative 1e-6 of the target ratio,
// or an empty one, keeps the default framing.
CameraFraming ComputeFraming(glm::vec2 screen, glm::vec2 targetAspect, float targetView, ResizeMode wider,
                             ResizeMode narrower);

// One component for every camera kind: on a Camera it sets the field of view (or orthographic size)
// and the viewport; on a VirtualCamera the field of view, and a crop goes to the brain camera
// (Camera::main()), which draws whatever virtual camera is live.
class CameraResizer : public eng::Component {
public:
    glm::vec2 targetAspect{16.f, 9.f};
    float targetView = 40.f;
    ResizeMode widerMode = ResizeMode::Zoom;
    ResizeMode narrowerMode = ResizeMode::Zoom;

    // Applies on the next frame even if the screen did not change (after editing the fields).
    void MarkDirty() { m_pending = true; }
    // Applies now for the current screen size.
    void Apply();

    void Start() override;
    void Update() override;

private:
    bool m_pending = true;
    int m_lastW = -1, m_lastH = -1;
};
