#pragma once
// A candidate view for the camera brain (see Camera). Of the enabled virtual cameras the one with the
// highest priority is live; on equal priority the one enabled or re-prioritised last wins.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"

namespace eng {

class VirtualCamera : public Component {
public:
    // With a follow target the view sits at target position + followOffset (world axes); otherwise
    // at this object's position. With a look-at target it turns towards it; otherwise it keeps this
    // object's rotation.
    Transform* follow() const;
    void SetFollow(Transform* t);
    Transform* lookAt() const;
    void SetLookAt(Transform* t);
    glm::vec3 followOffset{0.f};
    float fieldOfView = 60.f;

    int priority() const { return m_priority; }
    void SetPriority(int p);
    std::uint64_t activationOrder() const { return m_order; }

    glm::vec3 ViewPosition() const;
    glm::quat ViewRotation() const;
    bool isLive() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    int m_priority = 10;
    std::uint64_t m_order = 0;
    Ref<Object> m_follow, m_lookAt;
};

}  // namespace eng
