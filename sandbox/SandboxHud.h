#pragma once
// The sandbox overlay: speed, what to do, and a note that pops in when the car crosses the bridge
// or splashes into the pond.
#include <engine/Component.h>
#include <engine/Event.h>
#include <engine/Object.h>

namespace eng {
class Text;
}

namespace sandbox {

class SandboxCar;

class SandboxHud : public eng::Component {
public:
    // The canvas and its labels, bound to the car.
    static SandboxHud* Create(SandboxCar* car);

    eng::Text* status() const { return m_status.get(); }
    eng::Text* hint() const { return m_hint.get(); }
    eng::Text* toast() const { return m_toast.get(); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Toast(const std::string& text);
    eng::Ref<SandboxCar> m_car;
    eng::Ref<eng::Text> m_status, m_hint, m_toast;
    eng::ListenerId m_crossListener = 0, m_waterListener = 0;
    bool m_wasHeld = false;
    int m_shownSpeed = -1;
};

}  // namespace sandbox
