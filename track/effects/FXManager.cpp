/*
 * Runs one tween at a time on a full-screen image, so a new fade replaces the one in progress and
 * starts from whatever colour that one had reached. Create builds the object tree while it is
 * inactive, and activating it runs Awake, which claims Instance and hides the image. FadeIn and
 * FadeOut differ in target colour and in how they treat their static handlers: the first is
 * emptied before it runs, the second stays set. Flip feedback and coin bursts are independent of
 * the fade.
 */
#include "track/effects/FXManager.h"

#include <utility>

#include <engine/Log.h>
#include <engine/Object.h>
#include <engine/render/ParticleSystem.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include "core/ApplicationManager.h"
#include "core/config/GameConfig.h"

FXManager* FXManager::Create(eng::Transform* parent, const GameConfig* config) {
    eng::Object* root = eng::Object::Create("FXManager", parent);
    root->SetActive(false);  // fields first, then Awake sees them
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->sortingOrder = kCanvasSortingOrder;
    FXManager* fx = root->AddComponent<FXManager>();

    eng::Object* fade = eng::Object::Create("Fade", &root->transform());
    fade->AddComponent<eng::RectTransform>()->SetStretch();
    fx->m_fadeImg = fade->AddComponent<eng::Image>();
    fx->m_fadeImg->raycastTarget = true;  // swallows touches while shown

    eng::Object* money = eng::Object::Create("MoneyPS", &root->transform());
    auto* ps = money->AddComponent<eng::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 1.f;
    ps->rateOverTime = 0.f;
    ps->startLifetime = {0.8f, 1.2f};
    ps->startSpeed = {4.f, 8.f};
    ps->startSize = {0.3f, 0.45f};
    ps->startColor = eng::ColorRange(eng::Color(1.f, 0.82f, 0.2f, 1.f), eng::Color(1.f, 0.92f, 0.45f, 1.f));
    ps->gravityModifier = 0.8f;
    ps->shapeAngle = 35.f;
    ps->simulationSpace = eng::SimulationSpace::World;
    fx->m_moneyPS = ps;

    // A config passed in wins; otherwise the running application's is used, and with neither the
    // fade keeps its default of 0.5.
    if (!config && ApplicationManager::isInitialized()) config = &ApplicationManager::config();
    if (config) fx->m_fadeDuration = config->game.fadeTransitionDuration;
    root->SetActive(true);
    return fx;
}

void FXManager::Awake() {
    // A later manager must not take over Instance, so it leaves before that assignment.
    if (Instance && Instance != this) {
        eng::LogWarning("FXManager: a second effects manager destroys itself");
        m_duplicate = true;
        eng::Object::Destroy(&object());
        return;
    }
    Instance = this;
    if (m_fadeImg) {
        SetFadeColor(m_fadeColors[0]);
        m_fadeImg->object().SetActive(false);
    }
}

void FXManager::OnDestroy() {
    m_fade.Kill();
    // The check matters for a duplicate destroying itself: it must leave the first manager
    // registered.
    if (Instance == this) Instance = nullptr;
}

bool FXManager::fadeShown() const { return m_fadeImg && m_fadeImg->object().activeSelf(); }

void FXManager::SetFadeColor(eng::Color c) {
    if (m_fadeImg) m_fadeImg->color = c;
}

namespace {
glm::vec4 V(eng::Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void FXManager::FadeIn() {
    if (!m_fadeImg) {
        eng::LogError("FXManager: no fade image; the fade in completes at once");
        // The handler still runs without an image, before FadeIn returns, so a transition waiting
        // for the covered screen goes on.
        if (auto done = std::exchange(onFadeInFinishedAction, nullptr)) done();
        return;
    }
    StartFade(m_fadeColors[1], [] {
        // Taken before the call: the handler may set the next one and fade again.
        if (auto done = std::exchange(onFadeInFinishedAction, nullptr)) done();
    });
}

void FXManager::FadeOut() {
    if (!m_fadeImg) {
        if (onFadeOutFinishedAction) onFadeOutFinishedAction();
        return;
    }
    eng::Image* img = m_fadeImg;
    StartFade(m_fadeColors[0], [img] {
        // Hidden before the handler runs: a handler that starts a new fade shows the image again,
        // and hiding it afterwards would undo that.
        img->object().SetActive(false);
        if (onFadeOutFinishedAction) {
            auto done = onFadeOutFinishedAction;  // a copy: the handler may replace it
            done();
        }
    });
}

void FXManager::StartFade(eng::Color target, std::function<void()> onComplete) {
    // The opposite fade would otherwise finish later and hide the covered screen.
    m_fade.Kill();
    m_fadeImg->object().SetActive(true);
    eng::Image* img = m_fadeImg;
    // A negative duration counts as zero. The time is not shortened for a partial fade: turning
    // back at alpha 0.4 still takes the full duration.
    const float duration = m_fadeDuration > 0.f ? m_fadeDuration : 0.f;
    // Unscaled: a fade must finish even while the game is paused behind a video.
    m_fade = eng::Tweens::To([img] { return V(img->color); },
                             [img](glm::vec4 v) { img->color = eng::Color(v.r, v.g, v.b, v.a); },
                             V(target), duration)
                 .SetEase(eng::Ease::Linear)
                 .SetUpdate(true)
                 .SetLink(this)
                 .OnComplete(std::move(onComplete));
}

void FXManager::SpawnFlipFeedback(glm::vec3 position, eng::Transform* parent) {
    if (!m_flipFeedback) return;
    if (eng::Object* o = m_flipFeedback(parent)) o->transform().SetPosition(position);
}

void FXManager::PlayMoney(bool rewarded) {
    if (!m_moneyPS) return;
    if (rewarded) {
        // The burst list is replaced on each call, so the second burst of a rewarded play does not
        // carry over to an ordinary one.
        m_moneyPS->bursts = {eng::ParticleBurst{0.f, 20, 8, 0.05f}, eng::ParticleBurst{0.25f, 20, 8, 0.05f}};
    } else {
        m_moneyPS->bursts = {eng::ParticleBurst{0.f, 10, 8, 0.05f}};
    }
    m_moneyPS->Play();
}
