/*
 * Shows a currency amount as text, counts it from an old value to a new one over time, slides its
 * parent in and out, and plays punch, loop and shake effects. Both UpdateDisplay overloads store
 * the number style and go through Change, which either bursts at once or lets one CountRoutine
 * step through the start, increment and time held in members. ResetAll clears the effects before
 * others start, but leaves the slide, the fade and the count itself alone.
 */
#include "ui/CurrencyCounter.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

#include <engine/Time.h>
#include <engine/render/ParticleSystem.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "ui/MathHelper.h"
#include "ui/UiFactory.h"

namespace {
// Leaves an empty handle behind, so the member no longer refers to the ended tween and can be
// killed again before its next use.
void KillTween(eng::Tween& t) {
    t.Pause();
    t.Kill();
    t = eng::Tween();
}
}  // namespace

// Fills the anchors on first use, so SetVisible and ResetToHiddenPos work whichever comes first.
const std::array<glm::vec3, 2>& CurrencyCounter::AnchorPosArray() {
    if (!m_initDone) Init();
    return m_anchorPosArray;
}

// Takes the parent's present position as the hidden place [0] and adds m_hiddenOffset for the
// shown place [1]. It has to run before anything moves the parent, or the moved position becomes
// the base. Without a parent the base is zero.
void CurrencyCounter::Init() {
    m_initDone = true;
    const glm::vec2 p = m_rectTransformParent ? m_rectTransformParent->anchoredPosition : glm::vec2(0.f);
    m_anchorPosArray[0] = glm::vec3(p, 0.f);
    m_anchorPosArray[1] = glm::vec3(p + m_hiddenOffset, 0.f);
    m_t = 99.f;
}

// In fractional mode m_format must consume exactly one double; an empty one means %g. The number
// is cut at 63 characters, the prefix is not. In whole mode a negative value shows as 0.
void CurrencyCounter::Write(float value) {
    if (!m_counterText) return;
    if (m_fractional) {
        char buf[64];
        std::snprintf(buf, sizeof buf, m_format.empty() ? "%g" : m_format.c_str(), static_cast<double>(value));
        m_counterText->text = m_prefix + buf;
    } else {
        // A float near the top of the balance rounds past 2^64: held below it before the cast.
        const double v = std::clamp(static_cast<double>(value), 0.0, 18446744073709549568.0);
        m_counterText->text = MathHelper::ConvertToEngineeringNotation(static_cast<std::uint64_t>(v), 3, 3);
    }
}

// The text is made from the integer itself, not through Write, because a float holds every whole
// number exactly only up to 16777216.
void CurrencyCounter::SetCurrencyInstant(std::uint64_t currency) {
    m_fractional = false;
    m_currentCurrency = static_cast<float>(currency);
    if (m_counterText) m_counterText->text = MathHelper::ConvertToEngineeringNotation(currency, 3, 3);
}

void CurrencyCounter::SetCurrencyInstant(const std::string& prefix, float currency, const std::string& stringFormat) {
    m_fractional = true;
    m_prefix = prefix;
    m_format = stringFormat;
    m_currentCurrency = currency;
    Write(currency);
}

void CurrencyCounter::SetVisible(bool visible) {
    const auto& anchors = AnchorPosArray();
    KillTween(m_parentVisibleTween);
    if (!m_rectTransformParent) return;
    glm::vec2 target = visible ? glm::vec2(anchors[1]) : glm::vec2(anchors[0]);
    // Hides by the current width instead of the fixed offset, going back against the sign of
    // m_hiddenOffset.x. With the shown x at -100, an offset of -200 and a width of 150, the target
    // x is 50.
    if (!visible && m_useDynamicOffset && m_shakeParent) {
        const float w = m_shakeParent->size().x;
        target = glm::vec2(anchors[1]);
        target.x += m_hiddenOffset.x > 0.f ? -w : w;
    }
    eng::RectTransform* r = m_rectTransformParent;
    m_parentVisibleTween = eng::Tweens::To([r] { return r->anchoredPosition; }, [r](glm::vec2 v) { r->anchoredPosition = v; }, target,
                                           m_moveDuration)
                               .SetLink(r);
    if (m_useFade && m_canvasGroup) {
        KillTween(m_fadeTween);
        eng::CanvasGroup* g = m_canvasGroup;
        m_fadeTween = UiFactory::FadeGroup(*g, visible ? 1.f : 0.f, m_moveDuration);
    }
}

// Jumps without a tween; the running slide and fade are killed first, as they would go on moving
// the values set here.
void CurrencyCounter::ResetToHiddenPos() {
    const auto& anchors = AnchorPosArray();
    KillTween(m_parentVisibleTween);
    if (m_rectTransformParent) m_rectTransformParent->anchoredPosition = glm::vec2(anchors[0]);
    if (m_useFade && m_canvasGroup) {
        KillTween(m_fadeTween);
        m_canvasGroup->alpha = 0.f;
    }
}

void CurrencyCounter::UpdateDisplay(std::uint64_t oldCoin, std::uint64_t currentCoin) {
    m_fractional = false;
    Change(static_cast<float>(oldCoin), static_cast<float>(currentCoin));
}

void CurrencyCounter::UpdateDisplay(const std::string& prefix, float oldCoin, float currentCoin, const std::string& stringFormat) {
    m_fractional = true;
    m_prefix = prefix;
    m_format = stringFormat;
    Change(oldCoin, currentCoin);
}

void CurrencyCounter::Change(float oldValue, float newValue) {
    ResetAll();
    // Read before m_timer and m_t change below, since it must tell about the count that was under
    // way before this call.
    const bool running = counting();
    m_currencyStart = oldValue;
    m_currencyFinal = newValue;
    m_currencyInc = newValue - oldValue;
    m_timer = kCountLimit;
    // A small or zero change skips the count; the particles play only when the amount rose.
    if (std::abs(m_currencyInc) <= m_minCurrencyToBurstUpdate) {
        if (running) {
            m_t = 99.f;  // the running count ends at its next step on the new final value
        } else {
            m_currentCurrency = m_fractional ? newValue : std::trunc(newValue);
            Write(m_currentCurrency);
        }
        BurstFx(m_currencyInc > 0.f);
        return;
    }
    m_t = 0.f;
    if (m_currencyInc > 0.f) {
        StartLoopFx(true);
    } else {
        StartLoopFx(false);
        // A decrease counts for one second instead of kCountLimit.
        m_timer = 1.f;
    }
    // A running routine reads the new members at its next step. A second one would advance m_t
    // twice a frame.
    if (!running) StartRoutine(CountRoutine());
}

// The value follows m_t / m_timer, cut to a whole number outside fractional mode. From 200 to 150
// in one second with frames of 0.25 s it shows 200, 187, 175, 162.
eng::Routine CurrencyCounter::CountRoutine() {
    while (m_t < m_timer) {
        const float v = m_currencyStart + (m_t / m_timer) * m_currencyInc;
        m_currentCurrency = m_fractional ? v : std::trunc(v);
        Write(m_currentCurrency);
        co_await eng::NextFrame();
        m_t += eng::Time::DeltaTime();
    }
    m_t = 99.f;
    // The loop ends once m_t reaches m_timer, so its last value falls short; the exact final one
    // is written here, 150 in that example.
    m_currentCurrency = m_fractional ? m_currencyFinal : std::trunc(m_currencyFinal);
    Write(m_currentCurrency);
    ResetAll();
    if (m_useEndBurst) BurstFx(true);
}

void CurrencyCounter::ResetAll() {
    if (m_loopParticleSystem) m_loopParticleSystem->Stop();
    KillTween(m_burstTextTween);
    KillTween(m_burstIconTween);
    KillTween(m_textLoopTween);
    KillTween(m_IconLoopTween);
    KillTween(m_shakeTween);
    KillTween(m_shakeColorTween);
    // A tween killed midway leaves its scale or colour where it was, so both go back to their
    // resting values, from which the next effect starts.
    if (m_iconRect) m_iconRect->transform().SetLocalScale(glm::vec3(1.f));
    if (m_counterText) {
        m_counterText->transform().SetLocalScale(glm::vec3(1.f));
        m_counterText->color = eng::Colors::White;
    }
}

// Without withPS a burst still playing is stopped and only the punches run.
void CurrencyCounter::BurstFx(bool withPS) {
    ResetAll();
    if (m_iconRect) m_burstIconTween = eng::Tweens::PunchScale(m_iconRect->transform(), m_burstNewScale, m_burstDuration, 10, 1.f);
    if (m_counterText) m_burstTextTween = eng::Tweens::PunchScale(m_counterText->transform(), m_burstNewScale, m_burstDuration, 10, 1.f);
    if (m_burstParticleSystem) {
        m_burstParticleSystem->Stop();
        if (withPS) m_burstParticleSystem->Play();
    }
}

// The two scale tweens swing back and forth without end, until ResetAll kills them.
void CurrencyCounter::StartLoopFx(bool withPS) {
    if (m_loopParticleSystem) {
        m_loopParticleSystem->Stop();
        if (withPS) m_loopParticleSystem->Play();
    }
    KillTween(m_textLoopTween);
    KillTween(m_IconLoopTween);
    if (m_counterText)
        m_textLoopTween = eng::Tweens::Scale(m_counterText->transform(), m_loopNewScale, m_loopDuration).SetLoops(-1, eng::LoopType::Yoyo);
    if (m_iconRect) m_IconLoopTween = eng::Tweens::Scale(m_iconRect->transform(), m_loopNewScale, m_loopDuration).SetLoops(-1, eng::LoopType::Yoyo);
}

// Stops the loop effects of a running count, but the count goes on writing its numbers.
void CurrencyCounter::ShakeFx() {
    ResetAll();
    if (m_shakeParent) {
        eng::RectTransform* r = m_shakeParent;
        // m_shakeForceX is the x the tween heads for, not an amount added to the present one; a
        // filled curve replaces the default easing on the way.
        m_shakeTween = eng::Tweens::To([r] { return r->anchoredPosition.x; }, [r](float x) { r->anchoredPosition.x = x; }, m_shakeForceX,
                                       m_shakeDuration)
                           .SetLink(r);
        if (!m_shakeCurveX.empty()) m_shakeTween.SetEase(m_shakeCurveX);
    }
    if (m_counterText) {
        eng::Text* t = m_counterText;
        // Set at once, then faded to white, the same colour ResetAll restores if the shake is cut
        // short.
        t->color = m_shakeColor;
        const glm::vec4 from(m_shakeColor.r, m_shakeColor.g, m_shakeColor.b, m_shakeColor.a);
        m_shakeColorTween = eng::Tweens::Value(from, glm::vec4(1.f), m_shakeDuration, [t](glm::vec4 c) { t->color = {c.r, c.g, c.b, c.a}; })
                                .SetLink(t);
    }
}
