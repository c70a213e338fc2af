/*
 * Works out a view size and viewport that suit the screen's shape, then writes them to the camera
 * on the same object. The calculation is a pure function; the component repeats it when the screen
 * size changes or a change was marked.
 */
#include "race/camera/CameraResizer.h"

#include <cmath>

#include <engine/render/Camera.h>
#include <engine/render/Screen.h>
#include <engine/render/VirtualCamera.h>

CameraFraming ComputeFraming(glm::vec2 screen, glm::vec2 targetAspect, float targetView, ResizeMode wider,
                             ResizeMode narrower) {
    CameraFraming f;
    f.view = targetView;
    // Written as a negated test so that NaN sizes also keep the default framing.
    if (!(screen.x > 0.f && screen.y > 0.f && targetAspect.x > 0.f && targetAspect.y > 0.f)) return f;
    const float screenRatio = screen.x / screen.y;
    const float targetRatio = targetAspect.x / targetAspect.y;
    if (std::fabs(screenRatio - targetRatio) <= 1e-6f * targetRatio) return f;
    if (screenRatio > targetRatio) {
        // A 2400x1080 screen against 16:9 gives k = 0.8: zoom turns a view of 40 into 32, crop
        // leaves a strip 0.8 wide starting at 0.1.
        const float k = targetRatio / screenRatio;  // < 1
        if (wider == ResizeMode::Zoom) f.view = targetView * k;
        else if (wider == ResizeMode::Crop) f.viewport = {(1.f - k) * 0.5f, 0.f, k, 1.f};
    } else {
        // A 4:3 screen against 16:9 gives k = 0.75: zoom widens 40 to about 53.3, crop keeps a
        // height of 0.75 starting at 0.125.
        const float k = screenRatio / targetRatio;  // < 1
        if (narrower == ResizeMode::Zoom) f.view = targetView / k;
        else if (narrower == ResizeMode::Crop) f.viewport = {0.f, (1.f - k) * 0.5f, 1.f, k};
    }
    return f;
}

void CameraResizer::Start() { Apply(); }

void CameraResizer::Update() {
    if (m_pending || eng::Screen::Width() != m_lastW || eng::Screen::Height() != m_lastH) Apply();
}

void CameraResizer::Apply() {
    m_pending = false;
    m_lastW = eng::Screen::Width();
    m_lastH = eng::Screen::Height();
    const CameraFraming f = ComputeFraming({static_cast<float>(m_lastW), static_cast<float>(m_lastH)}, targetAspect,
                                           targetView, widerMode, narrowerMode);
    if (auto* cam = GetComponent<eng::Camera>()) {
        if (cam->orthographic) cam->orthographicSize = f.view;
        else cam->fieldOfView = f.view;
        cam->viewport = f.viewport;
    } else if (auto* vcam = GetComponent<eng::VirtualCamera>()) {
        vcam->fieldOfView = f.view;
        if (eng::Camera* brain = eng::Camera::main()) brain->viewport = f.viewport;
    }
}
