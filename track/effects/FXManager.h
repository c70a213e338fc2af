#pragma once
// The scene's effects manager: the screen fade between races, the floating flip feedback and the
// coin bursts.
//
// Fade protocol: put a one-shot handler into onFadeInFinishedAction, call FadeIn() and continue in
// the handler once the screen is covered; call FadeOut() when the next screen is ready. While the
// fade image shows it takes every touch, so nothing under it can be pressed mid-transition.
#include <functional>

#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

class GameConfig;
namespace eng {
class Image;
class Object;
class ParticleSystem;
class Transform;
}  // namespace eng

class FXManager : public eng::Component {
public:
    static constexpr int kCanvasSortingOrder = 1000;  // above every menu and popup

    static inline FXManager* Instance = nullptr;
    // Called once when the next fade in completes, then cleared.
    static inline std::function<void()> onFadeInFinishedAction;
    // Called each time a fade out completes (not cleared).
    static inline std::function<void()> onFadeOutFinishedAction;

    eng::ParticleSystem* m_moneyPS = nullptr;
    // Builds the flip feedback under a parent; unset, SpawnFlipFeedback does nothing.
    std::function<eng::Object*(eng::Transform* parent)> m_flipFeedback;
    eng::Image* m_fadeImg = nullptr;
    eng::Color m_fadeColors[2] = {eng::Color(0.f, 0.f, 0.f, 0.f), eng::Color(0.f, 0.f, 0.f, 1.f)};
    float m_fadeDuration = 0.5f;  // the configuration's fadeTransitionDuration when created through Create

    // A manager with its own top canvas, full-screen fade image and coin effect, under `parent`.
    static FXManager* Create(eng::Transform* parent = nullptr, const GameConfig* config = nullptr);

    void FadeIn();
    void FadeOut();
    void SpawnFlipFeedback(glm::vec3 position, eng::Transform* parent);
    void PlayMoney(bool rewarded);

    bool fadeShown() const;
    bool fading() const { return m_fade.IsActive(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void StartFade(eng::Color target, std::function<void()> onComplete);
    void SetFadeColor(eng::Color c);
    eng::Tween m_fade;
    bool m_duplicate = false;
};
