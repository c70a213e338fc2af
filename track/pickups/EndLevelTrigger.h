#pragma once
// The finish line: the first car through decides the race. The player's car first wins (the car is
// stopped); an opponent first loses. Any other collider leaves it armed.
#include <vector>

#include <engine/Component.h>

class ITrackLevel;
namespace eng {
class ParticleSystem;
}

class EndLevelTrigger : public eng::Component {
public:
    ITrackLevel* m_level = nullptr;  // null: the level now running (ITrackLevel::current)
    std::vector<eng::Ref<eng::ParticleSystem>> m_listPS;
    bool m_isTriggered = false;

    void OnTriggerEnter(eng::Collider& other) override;
    // Arms the finish again.
    void Retry();
    bool isTriggered() const { return m_isTriggered; }
};
