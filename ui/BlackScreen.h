#pragma once
// A full-screen black veil that fades in and out; one per process.
#include <functional>

#include <engine/Component.h>
#include <engine/tween/Tween.h>

namespace eng {
class Image;
}

class BlackScreen : public eng::Component {
public:
    static inline BlackScreen* singleton = nullptr;
    eng::Image* m_image = nullptr;
    std::function<void()> onShowComplete;  // one-shot, after Show's fade

    static void Show(float fadeTime);
    static void Hide(float fadeTime);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    eng::Tween m_fade;
};
