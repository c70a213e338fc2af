#include "race/camera/EndOfRaceCamera.h"

#include <engine/render/VirtualCamera.h>

EndOfRaceCamera* EndOfRaceCamera::Create(eng::Transform* parent, eng::VirtualCamera* raceCamera,
                                         eng::Transform* lookAt) {
    eng::Object* o = eng::Object::Create("EndOfRaceCamera", parent);
    auto* vcam = o->AddComponent<eng::VirtualCamera>();
    vcam->SetLookAt(lookAt);
    vcam->SetPriority(kPriority);
    auto* end = o->AddComponent<EndOfRaceCamera>();
    end->m_camera = vcam;
    end->m_raceCamera = raceCamera;
    end->LateUpdate();
    return end;
}

void EndOfRaceCamera::LateUpdate() {
    eng::VirtualCamera* cam = m_camera.get();
    eng::VirtualCamera* race = m_raceCamera.get();
    if (!cam || !race) return;
    // Until it is live it stands where the race camera's view is, so taking over is not a jump: from
    // the same place, looking at the same target, the view is the same.
    if (cam->isLive()) return;
    transform().SetPosition(race->ViewPosition());
    cam->fieldOfView = race->fieldOfView;
}
