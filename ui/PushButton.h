#pragma once
// The button of every menu: press and release scale feedback, optional idle shine, bounce and slow
// breathing, hold-to-repeat, the click sound and haptic, an analytics design event named after the
// button's object, and ad buttons that are interactable only while a rewarded video is available.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/Event.h>
#include <engine/render/Color.h>
#include <engine/render/Texture.h>
#include <engine/tween/Tween.h>
#include <engine/ui/Button.h>

namespace eng {
class CanvasGroup;
class Image;
class ParticleSystem;
class RectTransform;
class Text;
}  // namespace eng

class PushButton : public eng::Button {
public:
    std::function<void(bool)> onInteractableChangeAction;
    std::vector<eng::Object*> m_oldSkinGOArray;
    std::vector<eng::Object*> m_newSkinGOArray;
    eng::ParticleSystem* m_oldPS = nullptr;
    eng::ParticleSystem* m_newPS = nullptr;
    eng::RectTransform* m_animationTransform = nullptr;
    eng::CanvasGroup* m_fadeGroup = nullptr;
    eng::Object* m_blackVeil = nullptr;  // optional
    std::vector<eng::Text*> m_texts;
    std::vector<eng::Image*> m_icons;
    bool m_isShining = false;
    eng::Image* m_shineImage = nullptr;
    float m_shineStartDelay = 0.5f;
    float m_shinePauseDuration = 2.f;
    float m_shineDuration = 2.f;
    bool m_isBouncing = false;
    float m_bounceStartDelay = 0.5f;
    float m_bouncePauseDuration = 2.f;
    float m_bounceDuration = 0.4f;
    bool isScalingSlowly = false;
    float m_slowScaleTargetScale = 1.1f;
    float m_slowScaleDuration = 1.f;
    bool m_bounceOnClick = false;
    bool m_repeatOnHold = false;
    float m_holdFrequency = 0.f;
    float m_holdDelay = 0.f;
    bool m_playSoundOnClick = true;

    // What game code subscribes to.
    eng::Event<> onClick;
    void ResetOnClick() { onClick.Clear(); }
    // Raises onClick without the click feedback, sound or analytics.
    void InvokeOnClick() { onClick.Raise(); }

    // Effective state (the wish, and for ad buttons a video available); the setter stores the wish.
    bool isInteractable() const;
    void SetInteractable(bool wish);
    bool AdButton() const { return m_adButton; }
    void SetAdButton(bool ad);
    bool IsAdAvailable() const { return m_isAdAvailable; }
    void SetIsAdAvailable(bool available) { m_isAdAvailable = available; }
    void UpdateInteractableState();

    std::string text() const;
    void SetText(const std::string& text);
    eng::Color textColor() const;
    void SetTextColor(eng::Color c);
    std::shared_ptr<eng::Texture> icon() const;
    void SetIcon(std::shared_ptr<eng::Texture> sprite);
    eng::Color iconColor() const;
    void SetIconColor(eng::Color c);
    // The skin's particle effect (new skin unless the button-skin cohort is 0).
    eng::ParticleSystem* ParticleSystem() const;

    void Show(float fadeTime);
    void Hide(float fadeTime);
    void Fade(float fadeValue, float time);

    void StartShining();
    void ActivateShining();
    void StopShining();
    void StartBouncing();
    void ActivateBouncing();
    void StopBouncing();
    void ActivateSlowScale();
    void StopSlowScale();

    // The click behaviour: feedback, onClick, analytics, haptic, sound.
    virtual void OnClick();

    bool isHolding() const { return m_isHolding; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnPointerDown(const eng::PointerEventData& e) override;
    void OnPointerUp(const eng::PointerEventData& e) override;

private:
    void InteractableChanged(bool value);
    void EndHold() { m_isHolding = false; }
    eng::RectTransform* AnimRect() const;

    bool m_adButton = false;
    bool m_isInteractable = true;
    bool m_isAdAvailable = false;
    bool m_isHolding = false;
    bool m_isClicked = false;
    float m_holdTimer = 0.f, m_holdFrequencyTimer = 0.f;
    eng::CanvasGroup* m_canvasGroup = nullptr;
    eng::Sequence m_shineSequence, m_shineStartDelaySequence, m_bounceSequence, m_bounceStartDelaySequence;
    eng::Sequence m_bounceSequenceOnPointer, m_bounceSequenceOnClick;
    eng::Tween m_slowScaleTweener, m_pressTween, m_fadeTween, m_groupFadeTween;
    eng::ListenerId m_clickListener = 0, m_adListener = 0;
};
