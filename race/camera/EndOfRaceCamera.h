#pragma once
// The view once a race is over: it stays where the race camera stood when the race ended and turns to
// watch the car run out past the finish (or lie where it failed). It rests one step below the race
// camera, so it takes over as soon as the level drops the race camera's priority to 0, and hands
// back when a respawn restores it.
#include <engine/Component.h>
#include <engine/Object.h>

namespace eng {
class Transform;
class VirtualCamera;
}  // namespace eng

class EndOfRaceCamera : public eng::Component {
public:
    // Below the race camera's, above a race camera at 0.
    static constexpr int kPriority = 5;

    // An end-of-race camera under `parent` that shadows `raceCamera` and watches `lookAt`.
    static EndOfRaceCamera* Create(eng::Transform* parent, eng::VirtualCamera* raceCamera, eng::Transform* lookAt);

    eng::VirtualCamera* virtualCamera() const { return m_camera.get(); }

    void LateUpdate() override;

private:
    eng::Ref<eng::VirtualCamera> m_camera;
    eng::Ref<eng::VirtualCamera> m_raceCamera;
};
