/*
 * Gates the checkpoint with a latch set ahead of the effects, so a later contact of the same car
 * changes nothing. The caption event goes out inside the trigger call; the respawn event waits in
 * a coroutine.
 */
#include "track/pickups/Checkpoint.h"

#include <engine/physics/Collider.h>
#include <engine/render/ParticleSystem.h>
#include <engine/tween/Tween.h>

#include "track/pickups/TrackFeedback.h"

void Checkpoint::OnTriggerEnter(eng::Collider& other) {
    if (m_triggered || !other.object().CompareTag("Player")) return;
    m_triggered = true;
    for (auto& a : m_listAnim)
        if (auto* o = a.get()) eng::Tweens::PunchScale(o->transform(), glm::vec3(0.35f), 0.6f).SetLink(o);
    for (auto& ps : m_listPS)
        if (auto* p = ps.get()) p->Play();
    OnCheckpointShowTxt.Raise();
    StartRoutine(DelayTriggerEvent());
    TrackFeedback::Haptic();
    TrackFeedback::PlaySfx("Checkpoint");
}

eng::Routine Checkpoint::DelayTriggerEvent() {
    co_await eng::WaitSeconds(1.0);
    OnCheckpointTrigger.Raise(this);
}
