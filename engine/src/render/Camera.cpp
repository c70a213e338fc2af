/*
 * Turns camera settings into matrices and converts between world, screen and viewport, and lets
 * virtual cameras steer the real ones. Both kinds join lists in the shared RenderWorld while
 * enabled. UpdateBrain picks the winning virtual camera, blends towards it and writes the result
 * into the camera's own transform and field of view, which the matrices then read; it therefore
 * has to run before the view is used for a frame. Space is left-handed, with clip depth from -1 to
 * 1.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderWorld.h"
#include "engine/Object.h"
#include "engine/render/Screen.h"
#include "engine/render/VirtualCamera.h"

namespace eng {

void Camera::OnEnable() { RenderWorld::Add(World().cameras, this); }
void Camera::OnDisable() { RenderWorld::Remove(World().cameras, this); }

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : World().cameras)
        if (!best || c->depth < best->depth) best = c;
    return best;
}

glm::vec4 Camera::PixelRect() const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const glm::vec4 v = glm::clamp(viewport, glm::vec4(0.f), glm::vec4(1.f));
    // A viewport of (0.5, 0, 0.5, 1) on 1280 by 720 gives (640, 0, 640, 720). The minimum of one
    // pixel keeps the divisions by width and height in aspect and the conversions away from zero.
    return {v.x * w, v.y * h, std::max(1.f, v.z * w), std::max(1.f, v.w * h)};
}

float Camera::aspect() const {
    const glm::vec4 r = PixelRect();
    return r.z / r.w;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const glm::vec3 p = t.position();
    return glm::lookAtLH(p, p + t.forward(), t.up());
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float a = aspect();
    // Near must be above zero and far beyond near, or the projection would divide by zero.
    const float n = std::max(1e-4f, nearClip), f = std::max(n + 1e-3f, farClip);
    if (orthographic) {
        // orthographicSize is half the visible height: 5 shows 10 units vertically.
        const float s = orthographicSize;
        return glm::orthoLH_NO(-s * a, s * a, -s, s, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1e-2f, 179.f)), a, n, f);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = ProjectionMatrix() * ViewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 r = PixelRect();
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    // Depth along the forward axis in world units, negative behind the camera. ScreenToWorldPoint
    // expects this same z, so the two undo each other.
    const float z = glm::dot(world - transform().position(), transform().forward());
    return {r.x + (ndc.x * 0.5f + 0.5f) * r.z, r.y + (ndc.y * 0.5f + 0.5f) * r.w, z};
}

glm::vec2 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec3 s = WorldToScreenPoint(world);
    const glm::vec4 r = PixelRect();
    return {(s.x - r.x) / r.z, (s.y - r.y) / r.w};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::vec4 r = PixelRect();
    const glm::vec2 ndc((screen.x - r.x) / r.z * 2.f - 1.f, (screen.y - r.y) / r.w * 2.f - 1.f);
    // Unprojecting one point on the near plane and one on the far plane serves perspective and
    // orthographic cameras alike. The ray thus starts on the near plane, not at the camera.
    const glm::mat4 inv = glm::inverse(ProjectionMatrix() * ViewMatrix());
    glm::vec4 nearP = inv * glm::vec4(ndc, -1.f, 1.f);
    glm::vec4 farP = inv * glm::vec4(ndc, 1.f, 1.f);
    nearP /= nearP.w;
    farP /= farP.w;
    Ray ray;
    ray.origin = glm::vec3(nearP);
    ray.direction = glm::normalize(glm::vec3(farP - nearP));
    return ray;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const {
    const Ray ray = ScreenPointToRay(glm::vec2(s));
    // `s.z` is the distance along the camera's forward axis, not along the ray.
    const glm::vec3 fwd = transform().forward();
    const float along = glm::dot(ray.direction, fwd);
    const glm::vec3 camPos = transform().position();
    const float startDepth = glm::dot(ray.origin - camPos, fwd);
    // The ray starts at depth startDepth and gains `along` per unit. For depth 10, a near plane at
    // 0.3 and along 0.8, t = 9.7 / 0.8 = 12.125.
    const float t = std::abs(along) > 1e-9f ? (s.z - startDepth) / along : 0.f;
    return ray.GetPoint(t);
}

VirtualCamera* Camera::liveVirtualCamera() const {
    auto& v = World().vcams;
    // m_live may point to a camera that has since been disabled, so it is compared by address with
    // the enabled ones and returned only if found.
    return std::find(v.begin(), v.end(), m_live) != v.end() ? m_live : nullptr;
}

Camera::Pose Camera::CurrentPose() const {
    return {transform().position(), transform().rotation(), fieldOfView};
}

Event<>& Camera::OnViewsUpdated() {
    // Never destroyed: tags may unsubscribe while the program exits.
    static auto* ev = new Event<>();
    return *ev;
}

void Camera::UpdateBrain(float dt) {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : World().vcams) {
        // Highest priority wins; among equals, the one with the latest activation order.
        if (!best || v->priority() > best->priority() ||
            (v->priority() == best->priority() && v->activationOrder() > best->activationOrder()))
            best = v;
    }
    if (!best) {
        // The transform is left alone, so the view stays at its last pose.
        m_live = nullptr;
        return;
    }
    if (best != liveVirtualCamera()) {
        // A blend needs a previous virtual camera that is still enabled; otherwise the view cuts
        // straight to the new one.
        const bool hadLive = liveVirtualCamera() != nullptr;
        m_live = best;
        if (hadLive && blendTime > 0.f) {
            m_blendFrom = CurrentPose();  // mid-blend too: the new blend starts where the view is
            m_blendT = 0.f;
            m_blendDuration = blendTime;
        } else {
            m_blendT = 1.f;
            m_blendDuration = 0.f;
        }
    } else if (m_blendT < 1.f && m_blendDuration > 0.f) {
        // With a 2 s blend, a dt of 0.5 adds 0.25. The switching frame itself adds nothing, so it
        // still shows the old pose.
        m_blendT = std::min(1.f, m_blendT + std::max(0.f, dt) / m_blendDuration);
    }
    Pose to{best->ViewPosition(), best->ViewRotation(), best->fieldOfView};
    if (m_blendT < 1.f && m_blendDuration > 0.f) {
        // A quarter of the way through gives 0.0625 * 2.5 = 0.156, halfway gives 0.5.
        const float e = m_blendT * m_blendT * (3.f - 2.f * m_blendT);  // ease in and out
        to.pos = glm::mix(m_blendFrom.pos, to.pos, e);
        to.rot = glm::slerp(m_blendFrom.rot, to.rot, e);
        to.fov = m_blendFrom.fov + (to.fov - m_blendFrom.fov) * e;
    }
    transform().SetPosition(to.pos);
    transform().SetRotation(to.rot);
    // Overwrites the camera's own value on each update with a live virtual camera; CurrentPose
    // reads it back as the start of the next blend.
    fieldOfView = to.fov;
}

// ---- VirtualCamera ---------------------------------------------------------------------------------

void VirtualCamera::OnEnable() {
    m_order = World().nextOrder++;
    RenderWorld::Add(World().vcams, this);
}
void VirtualCamera::OnDisable() { RenderWorld::Remove(World().vcams, this); }

void VirtualCamera::SetPriority(int p) {
    // A real change of priority counts as a new activation and wins ties; setting the same value
    // again does not.
    if (p != m_priority) m_order = World().nextOrder++;
    m_priority = p;
}

Transform* VirtualCamera::follow() const {
    Object* o = m_follow.get();
    return o ? &o->transform() : nullptr;
}
// Refers to the owning Object, and follow() looks its transform up again on each call.
void VirtualCamera::SetFollow(Transform* t) { m_follow = t ? Ref<Object>(&t->object()) : Ref<Object>(); }
Transform* VirtualCamera::lookAt() const {
    Object* o = m_lookAt.get();
    return o ? &o->transform() : nullptr;
}
void VirtualCamera::SetLookAt(Transform* t) { m_lookAt = t ? Ref<Object>(&t->object()) : Ref<Object>(); }

glm::vec3 VirtualCamera::ViewPosition() const {
    // The offset is in world axes and does not turn with the target.
    if (Transform* f = follow()) return f->position() + followOffset;
    return transform().position();
}

glm::quat VirtualCamera::ViewRotation() const {
    if (Transform* l = lookAt()) {
        const glm::vec3 d = l->position() - ViewPosition();
        // A target at the view position gives no direction to normalise, so the camera's own
        // rotation is used.
        if (glm::length(d) > 1e-6f) return glm::quatLookAtLH(glm::normalize(d), glm::vec3(0.f, 1.f, 0.f));
    }
    return transform().rotation();
}

bool VirtualCamera::isLive() const {
    for (Camera* c : World().cameras)
        if (c->liveVirtualCamera() == this) return true;
    return false;
}

}  // namespace eng
