/*
 * Latches the race result on the first car's contact and hands it to the level. After a decision
 * the component disables itself as well, and Retry undoes both.
 */
#include "track/pickups/EndLevelTrigger.h"

#include <engine/Log.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/ParticleSystem.h>

#include "track/terrain/TrackLevel.h"

void EndLevelTrigger::OnTriggerEnter(eng::Collider& other) {
    if (m_isTriggered) return;
    ITrackLevel* level = m_level ? m_level : ITrackLevel::current;
    eng::Object& o = other.object();
    if (o.CompareTag("Player")) {
        // The car component may sit above the collider that touched the line; without one,
        // freezing the rigid body stops it.
        if (auto* car = o.GetComponentInParent<IStoppableCar>()) car->StopCar();
        else if (auto* rb = other.attachedRigidbody()) rb->SetConstraints(eng::FreezeAll);
        if (level) level->OnLevelWon();
        else eng::LogWarning("Finish reached with no level running");
        for (auto& ps : m_listPS)
            if (auto* p = ps.get()) p->Play();
    } else if (o.CompareTag("Enemy")) {
        if (level) level->OnLevelFailed(transform().position().x);
        else eng::LogWarning("Finish reached with no level running");
    } else {
        // Leaves before the latch, so debris cannot use up the finish.
        return;
    }
    m_isTriggered = true;
    SetEnabled(false);
}

void EndLevelTrigger::Retry() {
    m_isTriggered = false;
    SetEnabled(true);
}
