#pragma once
// The point the race camera follows: every frame, after the updates, it takes the followed car's x
// and y plus the configured offset and keeps its own depth (a car in the opponents' lane never pulls
// the camera in depth).
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/Object.h>

class GameConfig;

class CameraController : public eng::Component {
public:
    glm::vec3 m_offset{-12.37f, 4.37f, -15.52f};

    // The configuration read when the component is created (null: the running application's).
    static inline const GameConfig* configOverride = nullptr;

    void SetTarget(eng::Transform* target);
    eng::Transform* target() const;

    void Awake() override;
    void LateUpdate() override;

private:
    eng::Ref<eng::Object> m_followTFM;
};
