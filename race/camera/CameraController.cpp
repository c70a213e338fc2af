/*
 * Moves its own object to a followed target plus an offset, taken from the configuration when
 * there is one and otherwise left at the default.
 */
#include "race/camera/CameraController.h"

#include "core/ApplicationManager.h"
#include "core/config/GameConfig.h"

void CameraController::Awake() {
    const GameConfig* cfg = configOverride;
    if (!cfg && ApplicationManager::isInitialized()) cfg = &ApplicationManager::config();
    if (cfg) m_offset = cfg->game.cameraOffset;
}

void CameraController::SetTarget(eng::Transform* target) { m_followTFM = target ? &target->object() : nullptr; }

eng::Transform* CameraController::target() const {
    eng::Object* o = m_followTFM.get();
    return o ? &o->transform() : nullptr;
}

// Runs after the updates, so the target has already moved this frame; without a target the object
// stays put.
void CameraController::LateUpdate() {
    eng::Transform* t = target();
    if (!t) return;
    const glm::vec3 p = t->position();
    const float z = transform().position().z;
    transform().SetPosition({p.x + m_offset.x, p.y + m_offset.y, z});
}
