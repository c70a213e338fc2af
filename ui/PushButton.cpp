/*
 * Turns engine button events into the game's click behaviour and runs the button's scale, shine,
 * fade and hold effects. A click reaches OnClick through the listener added in Awake, or from
 * Update while a hold repeats, and OnClick raises this class's own onClick, which is a separate
 * event from the base class's. The wish and the ad availability meet in UpdateInteractableState,
 * which passes the result to InteractableChanged to start or stop the idle effects. Press, click,
 * bounce and slow scale all write the scale of the rectangle chosen by AnimRect, so the stop
 * methods put it back to 1.
 */
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

#include <engine/Time.h>
#include <engine/render/ParticleSystem.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "core/sound/Vibration.h"
#include "services/MDAnalytics.h"

namespace {
// Reads as 0 until the application is initialized, which selects the old skin.
int ButtonSkinCohort() { return ApplicationManager::isInitialized() ? ApplicationManager::config().game.cohortButtonSkin : 0; }
}  // namespace

eng::RectTransform* PushButton::AnimRect() const {
    return m_animationTransform ? m_animationTransform : GetComponent<eng::RectTransform>();
}

void PushButton::Awake() {
    eng::Button::Awake();
    m_clickListener = eng::Button::onClick.Add([this] { OnClick(); });
    const int skin = ButtonSkinCohort();
    for (eng::Object* o : m_oldSkinGOArray)
        if (o) o->SetActive(skin == 0);
    for (eng::Object* o : m_newSkinGOArray)
        if (o) o->SetActive(skin == 1);
    // The event's own argument is ignored; availability is asked for again, so the listener,
    // OnEnable and SetAdButton share one source.
    if (m_adButton) m_adListener = ApplicationManager::onRewardedVideoAvailabilityChange.Add([this](bool) {
        m_isAdAvailable = ApplicationManager::canWatchRewardedVideo();
        UpdateInteractableState();
    });
    m_canvasGroup = GetComponent<eng::CanvasGroup>();
}

// Both listeners capture this, and the availability event belongs to the application and not to
// the button, so a listener left behind would call into a destroyed button.
void PushButton::OnDestroy() {
    eng::Button::onClick.Remove(m_clickListener);
    ApplicationManager::onRewardedVideoAvailabilityChange.Remove(m_adListener);
    m_adListener = 0;
}

void PushButton::SetAdButton(bool ad) {
    // An unchanged value returns early and leaves the present listener and availability as they
    // are.
    if (ad == m_adButton) return;
    m_adButton = ad;
    ApplicationManager::onRewardedVideoAvailabilityChange.Remove(m_adListener);
    m_adListener = 0;
    if (ad)
        m_adListener = ApplicationManager::onRewardedVideoAvailabilityChange.Add([this](bool) {
            m_isAdAvailable = ApplicationManager::canWatchRewardedVideo();
            UpdateInteractableState();
        });
    // Asked for at once, because the listener reports only later changes. For a plain button the
    // value is false, and UpdateInteractableState then ignores it.
    m_isAdAvailable = ad && ApplicationManager::canWatchRewardedVideo();
    UpdateInteractableState();
}

bool PushButton::isInteractable() const { return interactable; }

void PushButton::SetInteractable(bool wish) {
    // The wish is kept apart from the effective state. An ad button with wish true and no video
    // stays disabled, then becomes enabled through the availability listener without another call
    // here.
    m_isInteractable = wish;
    UpdateInteractableState();
}

void PushButton::UpdateInteractableState() {
    const bool v = m_isInteractable && (!m_adButton || m_isAdAvailable);
    interactable = v;
    // Runs even when the value has not changed, so onInteractableChangeAction can get the same
    // value twice and the idle effects start over.
    InteractableChanged(v);
}

void PushButton::InteractableChanged(bool v) {
    if (onInteractableChangeAction) onInteractableChangeAction(v);
    // m_isShining, m_isBouncing and isScalingSlowly are settings that say which effects this
    // button has, not whether they are running now. They stay set while it is disabled, which is
    // how the effects come back on enabling.
    if (v) {
        if (m_isShining) StartShining();
        if (m_isBouncing) StartBouncing();
        if (isScalingSlowly) ActivateSlowScale();
        if (m_blackVeil) m_blackVeil->SetActive(false);
    } else {
        m_shineStartDelaySequence.Kill();  // a pending start must not light up a disabled button
        m_bounceStartDelaySequence.Kill();
        if (m_isShining) StopShining();
        if (m_isBouncing) StopBouncing();
        if (isScalingSlowly) StopSlowScale();
        if (m_blackVeil) m_blackVeil->SetActive(true);
        EndHold();
    }
}

// Starts the idle effects again after OnDisable has stopped them. An ad button refreshes its
// availability first, so that the effects follow the current state.
void PushButton::OnEnable() {
    if (m_adButton) {
        m_isAdAvailable = ApplicationManager::canWatchRewardedVideo();
        UpdateInteractableState();
    } else {
        InteractableChanged(interactable);
    }
}

void PushButton::OnDisable() {
    eng::Button::OnDisable();
    m_shineStartDelaySequence.Kill();
    m_bounceStartDelaySequence.Kill();
    // A button that is not interactable had its effects and hold ended by
    // InteractableChanged(false) already.
    if (interactable) {
        if (m_isShining) StopShining();
        if (m_isBouncing) StopBouncing();
        if (isScalingSlowly) StopSlowScale();
        if (m_repeatOnHold) EndHold();
    }
}

// The argument is ignored: pausing and resuming both end a hold, so repeats do not carry on across
// the interruption.
void PushButton::OnApplicationPause(bool) {
    if (m_repeatOnHold) EndHold();
}

void PushButton::OnPointerDown(const eng::PointerEventData& e) {
    eng::Button::OnPointerDown(e);
    // Cleared before the interactable check, so a click from an earlier press cannot affect the
    // next release animation.
    m_isClicked = false;
    if (!IsInteractable()) return;
    if (m_bounceOnClick) {
        // The idle bounce drives the same scale as the press tween, so it has to stop first.
        if (m_isBouncing) StopBouncing();
        if (eng::RectTransform* r = AnimRect()) {
            m_bounceSequenceOnPointer.Kill();
            m_pressTween.Kill();
            m_pressTween = eng::Tweens::Scale(r->transform(), UiStyle::Get().pressScale, 0.1f).SetEase(eng::Ease::OutCubic);
        }
    }
    if (m_repeatOnHold) {
        m_isHolding = true;
        m_holdTimer = 0.f;
        // The repeat timer starts full, so the first repeat comes as soon as the hold delay has
        // passed instead of one interval later.
        m_holdFrequencyTimer = m_holdFrequency;
    }
}

void PushButton::OnPointerUp(const eng::PointerEventData& e) {
    if (m_repeatOnHold) EndHold();
    if (m_bounceOnClick) {
        // The idle bounce returns after its start delay, 0.5 s by default, while the release
        // animation takes 0.2 s at most.
        if (m_isBouncing) StartBouncing();
        if (eng::RectTransform* r = AnimRect()) {
            m_pressTween.Kill();
            m_bounceSequenceOnPointer.Kill();
            m_bounceSequenceOnPointer = eng::Tweens::NewSequence();
            // True here when OnClick has run since the press, for instance through a hold repeat.
            // The scale then swells to 1.1 before settling at 1; otherwise it goes straight back
            // to 1.
            if (m_isClicked) m_bounceSequenceOnPointer.Append(eng::Tweens::Scale(r->transform(), 1.1f, 0.1f).SetEase(eng::Ease::OutCubic));
            m_bounceSequenceOnPointer.Append(eng::Tweens::Scale(r->transform(), 1.f, 0.1f).SetEase(eng::Ease::OutBounce));
            m_bounceSequenceOnPointer.SetLink(this);
        }
    }
    m_isClicked = false;
    eng::Button::OnPointerUp(e);
}

void PushButton::OnClick() {
    m_isClicked = true;
    if (m_bounceOnClick)
        if (eng::RectTransform* r = AnimRect()) {
            m_bounceSequenceOnClick.Kill();
            m_bounceSequenceOnClick = eng::Tweens::NewSequence();
            m_bounceSequenceOnClick.Append(eng::Tweens::Scale(r->transform(), 1.1f, 0.05f).SetEase(eng::Ease::OutCubic))
                .Append(eng::Tweens::Scale(r->transform(), 1.f, 0.05f).SetEase(eng::Ease::OutBounce))
                .SetLink(this);
        }
    const std::string id = object().name();  // the handlers may rename or destroy the button
    onClick.Raise();
    MDAnalytics::NewDesignEvent(id, 0.f);
    Vibration::Haptic(HapticTypes::Selection);
    if (m_playSoundOnClick) Singleton<SoundManager>::Instance()->PlaySfx("Click");
}

void PushButton::Update() {
    if (!m_repeatOnHold || !m_isHolding) return;
    const float dt = eng::Time::DeltaTime();
    m_holdTimer += dt;
    // With a delay of 0.5 and a frequency value of 0.2, the first repeat comes in the first frame
    // at or past 0.5 s, and later ones each time more than 0.2 s has built up. The frequency is
    // thus an interval in seconds; at 0 it repeats every frame that has a positive delta.
    if (m_holdTimer < m_holdDelay) return;
    m_holdFrequencyTimer += dt;
    if (m_holdFrequencyTimer > m_holdFrequency) {
        m_holdFrequencyTimer = 0.f;
        OnClick();
    }
}

// ---- Labels and icons -----------------------------------------------------------------------------------

std::string PushButton::text() const { return m_texts.empty() || !m_texts.front() ? std::string() : m_texts.front()->text; }
// The setters for text, colour and icon write to all non-null entries, while the getters read just
// the first entry and fall back to an empty text, white or null.
void PushButton::SetText(const std::string& t) {
    for (eng::Text* l : m_texts)
        if (l) l->text = t;
}
eng::Color PushButton::textColor() const { return m_texts.empty() || !m_texts.front() ? eng::Colors::White : m_texts.front()->color; }
void PushButton::SetTextColor(eng::Color c) {
    for (eng::Text* l : m_texts)
        if (l) l->color = c;
}
std::shared_ptr<eng::Texture> PushButton::icon() const { return m_icons.empty() || !m_icons.front() ? nullptr : m_icons.front()->sprite; }
void PushButton::SetIcon(std::shared_ptr<eng::Texture> sprite) {
    for (eng::Image* i : m_icons) {
        if (!i) continue;
        i->sprite = sprite;
        // A null sprite hides the icon objects, and a later non-null one shows them again.
        i->object().SetActive(sprite != nullptr);
    }
}
eng::Color PushButton::iconColor() const { return m_icons.empty() || !m_icons.front() ? eng::Colors::White : m_icons.front()->color; }
void PushButton::SetIconColor(eng::Color c) {
    for (eng::Image* i : m_icons)
        if (i) i->color = c;
}

eng::ParticleSystem* PushButton::ParticleSystem() const { return ButtonSkinCohort() != 0 ? m_newPS : m_oldPS; }

// ---- Show, hide, fade -----------------------------------------------------------------------------------

void PushButton::Hide(float fadeTime) {
    // The wish is dropped before the fade, so the button refuses clicks from its start. Without a
    // fade group this is all that Hide does.
    m_isInteractable = false;
    UpdateInteractableState();
    if (!m_fadeGroup) return;
    eng::CanvasGroup* g = m_fadeGroup;
    // Show and Hide share this tween, so whichever is called last takes over from a fade still
    // running.
    m_fadeTween.Kill();
    m_fadeTween = UiFactory::FadeGroup(*g, 0.f, fadeTime).SetEase(eng::Ease::InSine);
    g->blocksRaycasts = false;
}

void PushButton::Show(float fadeTime) {
    // Replaces an earlier SetInteractable(false); a caller that wants the button shown but
    // disabled must set that after Show.
    m_isInteractable = true;
    UpdateInteractableState();
    if (!m_fadeGroup) return;
    eng::CanvasGroup* g = m_fadeGroup;
    m_fadeTween.Kill();
    m_fadeTween = UiFactory::FadeGroup(*g, 1.f, fadeTime).SetEase(eng::Ease::InSine);
    g->blocksRaycasts = true;
}

void PushButton::Fade(float fadeValue, float time) {
    // Works on the group found on the button itself in Awake, not on m_fadeGroup, and leaves the
    // interactable state alone. Without such a group, or before Awake, it does nothing.
    if (!m_canvasGroup) return;
    eng::CanvasGroup* g = m_canvasGroup;
    eng::Tweens::Kill(g);
    m_groupFadeTween = UiFactory::FadeGroup(*g, fadeValue, time).SetTarget(g);
}

// ---- Idle animations ------------------------------------------------------------------------------------

void PushButton::StartShining() {
    // Dropping the pending start means that repeated calls leave one delayed start, counted from
    // the last call.
    m_shineStartDelaySequence.Kill();
    m_shineStartDelaySequence = eng::Tweens::NewSequence();
    m_shineStartDelaySequence.AppendInterval(m_shineStartDelay).AppendCallback([this] { ActivateShining(); }).SetLink(this);
}

void PushButton::ActivateShining() {
    if (!m_shineImage) return;
    // Puts the strip back at its starting place, so that the x read below is the start and not a
    // point in mid-sweep.
    StopShining();
    eng::RectTransform* shine = m_shineImage->rectTransform();
    eng::RectTransform* self = GetComponent<eng::RectTransform>();
    if (!shine) return;
    const float w = shine->size().x, x = shine->anchoredPosition.x, b = self ? self->size().x : 0.f;
    // With a strip 100 wide and a button 300 wide, StopShining leaves x at -50 and the target is
    // 100 - 50 + 300 = 350.
    const float target = w + x + b;
    m_shineSequence = eng::Tweens::NewSequence();
    m_shineSequence
        .Append(eng::Tweens::To([shine] { return shine->anchoredPosition.x; }, [shine](float v) { shine->anchoredPosition.x = v; },
                                target, m_shineDuration)
                    .SetEase(eng::Ease::InOutQuad))
        .AppendInterval(m_shinePauseDuration)
        .SetLoops(-1)
        .SetAutoKill(false)
        .SetLink(this);
}

void PushButton::StopShining() {
    if (!m_shineImage) return;
    // The position is written after the kill, so nothing the ending tween does to it remains. A
    // pending delayed start is not cancelled here; InteractableChanged and OnDisable kill that
    // sequence themselves.
    m_shineSequence.Kill(true);
    m_shineSequence = eng::Sequence();
    if (eng::RectTransform* shine = m_shineImage->rectTransform()) shine->anchoredPosition = -shine->size() * 0.5f;
}

void PushButton::StartBouncing() {
    m_bounceStartDelaySequence.Kill();
    m_bounceStartDelaySequence = eng::Tweens::NewSequence();
    m_bounceStartDelaySequence.AppendInterval(m_bounceStartDelay).AppendCallback([this] { ActivateBouncing(); }).SetLink(this);
}

void PushButton::ActivateBouncing() {
    // Ends a running bounce and restores scale 1, so that punches do not build on a scale left in
    // mid-motion.
    StopBouncing();
    eng::RectTransform* r = AnimRect();
    if (!r) return;
    m_bounceSequence = eng::Tweens::NewSequence();
    m_bounceSequence.Append(eng::Tweens::PunchScale(r->transform(), glm::vec3(0.1f), m_bounceDuration, 10, 0.6f))
        .AppendInterval(m_bouncePauseDuration)
        .SetLoops(-1)
        .SetAutoKill(false)
        .SetLink(this);
}

void PushButton::StopBouncing() {
    m_bounceSequence.Kill(true);
    m_bounceSequence = eng::Sequence();
    if (eng::RectTransform* r = AnimRect()) r->transform().SetLocalScale(glm::vec3(1.f));
}

void PushButton::ActivateSlowScale() {
    // Starting from scale 1, the yoyo swings between 1 and the target; by default it takes 1 s up
    // to 1.1 and 1 s back.
    StopSlowScale();
    eng::RectTransform* r = AnimRect();
    if (!r) return;
    m_slowScaleTweener = eng::Tweens::Scale(r->transform(), m_slowScaleTargetScale, m_slowScaleDuration)
                             .SetEase(eng::Ease::InOutSine)
                             .SetLoops(-1, eng::LoopType::Yoyo)
                             .SetLink(this);
}

void PushButton::StopSlowScale() {
    m_slowScaleTweener.Pause();
    m_slowScaleTweener.Kill();
    if (eng::RectTransform* r = AnimRect()) r->transform().SetLocalScale(glm::vec3(1.f));
}
