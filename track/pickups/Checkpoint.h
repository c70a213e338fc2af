#pragma once
// The mid-race checkpoint: the player's car passing it records the respawn point (one second later)
// and shows the caption at once. Opponents never trigger it; it fires once per level.
#include <vector>

#include <engine/Component.h>
#include <engine/Event.h>

namespace eng {
class ParticleSystem;
}

class Checkpoint : public eng::Component {
public:
    std::vector<eng::Ref<eng::ParticleSystem>> m_listPS;
    std::vector<eng::Ref<eng::Object>> m_listAnim;  // punched when passed
    bool m_triggered = false;

    static inline eng::Event<Checkpoint*> OnCheckpointTrigger;
    static inline eng::Event<> OnCheckpointShowTxt;

    void OnTriggerEnter(eng::Collider& other) override;
    bool triggered() const { return m_triggered; }

private:
    eng::Routine DelayTriggerEvent();
};
