#pragma once
// Where the player hears from. Spatial AudioSources are attenuated by their distance to the active
// listener: the one enabled most recently that is still enabled (a car's own listener takes over
// from the camera's while the car exists, and hands back when it goes).
#include "engine/Component.h"

namespace eng {

class AudioListener : public Component {
public:
    // The active listener, or null.
    static AudioListener* Active();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace eng
