#pragma once
// The start scene's loading screen: fades the logo in and shows the main scene's background load.
#include <memory>

#include <engine/Component.h>

namespace eng {
class Image;
class CanvasGroup;
class AsyncOperation;
}  // namespace eng

class LoadingScreen : public eng::Component {
public:
    eng::Image* m_logo = nullptr;
    eng::CanvasGroup* m_logoGroup = nullptr;  // the logo's emblem and title fade together
    eng::Image* m_progressBar = nullptr;       // filled image, fillAmount = load progress

    static constexpr float kLogoFadeSeconds = 0.5f;

    void Start() override;

private:
    eng::Routine FadeLogo();
    eng::Routine LoadMainScene();
    std::shared_ptr<eng::AsyncOperation> m_load;
    bool m_logoShown = false;
};
