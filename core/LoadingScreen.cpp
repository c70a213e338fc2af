/*
 * Start runs two routines side by side: one fades the logo in, the other loads the main scene in
 * the background and holds back its activation. They meet in m_logoShown, which the fade sets
 * last.
 */
#include "core/LoadingScreen.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/Scene.h>
#include <engine/Time.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>

#include "core/ASceneManager.h"

void LoadingScreen::Start() {
    StartRoutine(FadeLogo());
    StartRoutine(LoadMainScene());
}

eng::Routine LoadingScreen::FadeLogo() {
    float t = 0.f;
    auto apply = [this](float a) {
        if (m_logoGroup) m_logoGroup->alpha = a;
        else if (m_logo) m_logo->color.a = a;
    };
    apply(0.f);
    while (t < kLogoFadeSeconds) {
        co_await eng::NextFrame();
        t += eng::Time::DeltaTime();
        // The last frame can overshoot: t = 0.52 gives 1.04, which is cut to 1.
        apply(std::min(1.f, t / kLogoFadeSeconds));
    }
    m_logoShown = true;
}

eng::Routine LoadingScreen::LoadMainScene() {
    co_await eng::NextFrame();
    m_load = eng::Scenes::LoadAsync(static_cast<int>(ASceneManager::Scene::MainScene));
    // Without a load operation there is nothing to follow, and the screen stays as it is.
    if (!m_load) co_return;
    // Keeps the loaded scene from taking over until the loop below allows it.
    m_load->allowSceneActivation = false;
    eng::LogInfo("Pro :", m_load->progress);
    while (!m_load->isDone) {
        if (m_progressBar) m_progressBar->fillAmount = m_load->progress;
        // The logo finishes fading in first, so a fast load never just flashes it.
        if (m_load->progress >= 0.9f && m_logoShown) m_load->allowSceneActivation = true;
        co_await eng::NextFrame();
    }
}
