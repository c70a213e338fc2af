/*
 * Implements several small pieces of interface that sit above the menus or serve them. The money
 * canvas passes coin changes from the application to its counter, and the options canvas slides
 * its bar through the damped mover. The mover and the counting label both run a routine over
 * several frames and keep enough state to be redirected or restarted midway. The black screen is a
 * single shared instance, driven through Show and Hide, whose one tween handle lets a new fade
 * replace the last.
 */
#include "ui/TopCanvases.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>

#include <engine/Time.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "ui/BlackScreen.h"
#include "ui/CurrencyCounter.h"
#include "ui/MathHelper.h"
#include "ui/RectTransformPositionsLerp.h"
#include "ui/UICurrencyUpdater.h"

// ---- Money ------------------------------------------------------------------------------------------

void MoneyTopCanvas::SetVisible(bool visible) {
    m_visible = visible;
    if (!m_softCounter) return;
    if (ApplicationManager::isInitialized()) m_softCounter->SetCurrencyInstant(ApplicationManager::datas().softCurrency());
    m_softCounter->SetVisible(visible);
}

void MoneyTopCanvas::UpdateSoftDisplay(std::uint64_t oldValue, std::uint64_t current) {
    if (m_softCounter) m_softCounter->UpdateDisplay(oldValue, current);
}

void MoneyTopCanvas::ShakeCoinDisplay() {
    if (m_softCounter) m_softCounter->ShakeFx();
}

void MoneyTopCanvas::Start() {
    // The listener captures this, so it stays paired with the removal in OnDestroy.
    m_coinsListener = ApplicationManager::onCoinsChange.Add([this](std::uint64_t o, std::uint64_t n) { UpdateSoftDisplay(o, n); });
}

void MoneyTopCanvas::OnDestroy() { ApplicationManager::onCoinsChange.Remove(m_coinsListener); }

void OptionsTopCanvas::SetVisible(bool visible) {
    m_visible = visible;
    // Index 1 is the shown position and 0 the hidden one, in the order BuildOptionsTopCanvas fills
    // m_poses.
    if (m_posLerp) m_posLerp->SetPos(visible ? 1 : 0, false);
}

// ---- Damped mover ---------------------------------------------------------------------------------------

glm::vec2 RectTransformPositionsLerp::Target() const {
    // Before any SetPos the index is -1; returning the present position then means no movement.
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(m_poses.size())) return m_rect ? m_rect->anchoredPosition : glm::vec2(0.f);
    return m_poses[static_cast<size_t>(m_currentIndex)];
}

// An instant call stops a running move and writes the position, even on an inactive object. A
// gliding call is ignored when the object is inactive or the index is already current, and
// m_currentIndex then stays as it was.
void RectTransformPositionsLerp::SetPos(int index, bool instant) {
    if (index < 0 || index >= static_cast<int>(m_poses.size())) {
        eng::LogError("RectTransformPositionsLerp on ", object().name(), ": no position ", index);
        return;
    }
    if (instant) {
        StopRoutine(m_routine);
        m_isInLerp = false;
        m_currentOffset = 999.f;
        m_currentIndex = index;
        if (m_rect) m_rect->anchoredPosition = m_poses[static_cast<size_t>(index)];
        return;
    }
    if (index == m_currentIndex || !object().activeInHierarchy()) return;
    m_currentOffset = 999.f;
    m_currentIndex = index;
    // A running Move reads Target() every frame, so it turns to the new index by itself; a second
    // routine would move the rectangle twice per frame.
    if (!m_isInLerp) m_routine = StartRoutine(Move());
}

// Covers a share of the remaining distance each frame. With m_damp 3 and a frame of 1/60 s, k is
// 0.05, so 240 units shrink by 12 in the first step, then by 11.4. The clamp to 1 keeps a long
// frame from overshooting, and the last line removes the small rest.
eng::Routine RectTransformPositionsLerp::Move() {
    m_isInLerp = true;
    while (m_currentOffset > m_minOffsetToValidate && m_rect) {
        const glm::vec2 target = Target();
        const glm::vec2 d = target - m_rect->anchoredPosition;
        m_currentOffset = std::sqrt(d.x * d.x + d.y * d.y);
        const float k = std::clamp(m_damp * eng::Time::DeltaTime(), 0.f, 1.f);
        m_rect->anchoredPosition += d * k;
        co_await eng::NextFrame();
    }
    m_isInLerp = false;
    if (m_rect) m_rect->anchoredPosition = Target();
}

// Finishes the move at once, so the rectangle is not left halfway when the object is hidden.
void RectTransformPositionsLerp::OnDisable() {
    if (!m_isInLerp) return;
    StopRoutine(m_routine);
    m_isInLerp = false;
    if (m_rect) m_rect->anchoredPosition = Target();
}

// ---- Counting label -------------------------------------------------------------------------------------

void UICurrencyUpdater::Awake() {
    if (!field) field = GetComponent<eng::Text>();
}

void UICurrencyUpdater::UpdateValue(int from, int to, bool animate) {
    lastDisplayedValue = from;
    toDisplayValue = to;
    // Makes the two values equal, so the next UpdateValue() or OnEnable sees nothing to animate.
    if (!animate) currentDisplayedValue = to;
}

void UICurrencyUpdater::TriggerUpdate(float duration) {
    animDuration = duration;
    UpdateValue();
}

// Starts a fresh count from lastDisplayedValue, but continues an interrupted one from the number
// on screen, so the label does not jump back.
void UICurrencyUpdater::UpdateValue() {
    if (!isActiveAndEnabled() || currentDisplayedValue == toDisplayValue) return;
    if (!m_count) currentDisplayed = lastDisplayedValue;
    else StopRoutine(m_count);
    const int diff = toDisplayValue - currentDisplayed;
    if (diff == 0) {
        SetAmount(toDisplayValue);
        return;
    }
    m_count = StartRoutine(Count(diff, animDuration));
}

void UICurrencyUpdater::OnEnable() {
    if (currentDisplayedValue != toDisplayValue && m_animateOnEnable) UpdateValue();
    else SetAmount(toDisplayValue);
}

void UICurrencyUpdater::SetAmount(int amount) {
    if (field) field->text = MathHelper::FormatGrouped(amount, ApplicationManager::currentCulture);
    currentDisplayed = currentDisplayedValue = amount;
}

// Going from 100 to 250 in 1 s gives a rate of 150; frames of 1/60 s add 2.5, so the label shows
// 102, then 105. The running value stays a float so that the fractions are not lost, and min or
// max stops at the target.
eng::Routine UICurrencyUpdater::Count(int diff, float duration) {
    float v = static_cast<float>(currentDisplayed);
    const float rate = static_cast<float>(diff) / std::max(1e-3f, duration);
    while (diff >= 0 ? currentDisplayed < toDisplayValue : currentDisplayed > toDisplayValue) {
        co_await eng::NextFrame();
        v += rate * eng::Time::DeltaTime();
        const int whole = static_cast<int>(v);
        if (whole != currentDisplayed) SetAmount(diff >= 0 ? std::min(whole, toDisplayValue) : std::max(whole, toDisplayValue));
    }
    SetAmount(toDisplayValue);
    // Cleared before the event, so a listener sees counting() as false and can start a new count.
    m_count = {};
    onAnimationEndEvent.Raise();
}

// ---- Black screen ---------------------------------------------------------------------------------------

void BlackScreen::Awake() {
    if (singleton && singleton != this) {
        eng::Object::Destroy(&object());
        return;
    }
    singleton = this;
}

void BlackScreen::Start() {
    if (singleton != this) return;
    if (!m_image) m_image = GetComponentInChildren<eng::Image>(true);
    if (!m_image) return;
    m_image->color = {0.f, 0.f, 0.f, 0.f};
    m_image->object().SetActive(false);
}

void BlackScreen::OnDestroy() {
    // A destroyed duplicate must not clear the pointer to the real instance.
    if (singleton == this) singleton = nullptr;
}

void BlackScreen::Show(float fadeTime) {
    BlackScreen* s = singleton;
    if (!s || !s->m_image) return;
    eng::Image* img = s->m_image;
    img->object().SetActive(true);
    // Ends an earlier fade first, so two tweens do not pull the alpha in different directions.
    s->m_fade.Kill();
    s->m_fade = eng::Tweens::Fade([img] { return img->color.a; }, [img](float a) { img->color.a = a; }, 1.f, fadeTime)
                    .SetLink(img)
                    .OnComplete([s] {
                        // The callback is moved out and cleared before it runs, so it fires once
                        // and may itself set the next onShowComplete.
                        std::function<void()> fn = std::move(s->onShowComplete);
                        s->onShowComplete = nullptr;
                        if (fn) fn();
                    });
}

void BlackScreen::Hide(float fadeTime) {
    BlackScreen* s = singleton;
    if (!s || !s->m_image) return;
    eng::Image* img = s->m_image;
    s->m_fade.Kill();
    s->m_fade = eng::Tweens::Fade([img] { return img->color.a; }, [img](float a) { img->color.a = a; }, 0.f, fadeTime)
                    .SetLink(img)
                    .OnComplete([img] { img->object().SetActive(false); });
}
