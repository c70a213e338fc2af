#pragma once
// A coin counter that slides in and out and animates changes: a change of at most
// m_minCurrencyToBurstUpdate pulses; a larger one counts up over 1.75 s (with coin particles) or
// down over 1 s while the figure and the icon pulse in a loop.
#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <engine/Component.h>
#include <engine/math/KeyedCurve.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

namespace eng {
class CanvasGroup;
class ParticleSystem;
class RectTransform;
class Text;
}  // namespace eng

class CurrencyCounter : public eng::Component {
public:
    static constexpr float kCountLimit = 1.75f;  // no count is longer: m_t below it means a count runs

    float m_minCurrencyToBurstUpdate = 3.f;
    eng::RectTransform* m_iconRect = nullptr;
    eng::Text* m_counterText = nullptr;
    eng::CanvasGroup* m_canvasGroup = nullptr;
    eng::RectTransform* m_rectTransformParent = nullptr;
    glm::vec2 m_hiddenOffset{0.f};
    float m_moveDuration = 0.5f;
    bool m_useFade = false;
    bool m_useEndBurst = false;
    bool m_useDynamicOffset = false;
    eng::ParticleSystem* m_burstParticleSystem = nullptr;
    glm::vec3 m_burstNewScale{0.2f};
    float m_burstDuration = 0.3f;
    eng::ParticleSystem* m_loopParticleSystem = nullptr;  // optional
    glm::vec3 m_loopNewScale{1.15f};
    float m_loopDuration = 0.15f;
    eng::RectTransform* m_shakeParent = nullptr;
    float m_shakeForceX = 20.f;
    eng::KeyedCurve m_shakeCurveX;
    float m_shakeDuration = 1.f;
    eng::Color m_shakeColor = eng::Colors::Red;

    const std::array<glm::vec3, 2>& AnchorPosArray();
    void Init();
    void SetCurrencyInstant(std::uint64_t currency);
    void SetCurrencyInstant(const std::string& prefix, float currency, const std::string& stringFormat);
    void SetVisible(bool visible);
    void ResetToHiddenPos();
    void UpdateDisplay(std::uint64_t oldCoin, std::uint64_t currentCoin);
    void UpdateDisplay(const std::string& prefix, float oldCoin, float currentCoin, const std::string& stringFormat);

    void BurstFx(bool withPS);
    void StartLoopFx(bool withPS);
    void EndLoopFx() { ResetAll(); }
    void ShakeFx();
    void ResetAll();

    bool counting() const { return m_t < kCountLimit; }
    float countLength() const { return m_timer; }
    float currentCurrency() const { return m_currentCurrency; }

    void Awake() override { Init(); }

private:
    eng::Routine CountRoutine();
    void Write(float value);
    void Change(float oldValue, float newValue);

    std::array<glm::vec3, 2> m_anchorPosArray{};
    bool m_initDone = false;
    eng::Tween m_fadeTween, m_parentVisibleTween, m_textLoopTween, m_IconLoopTween, m_shakeTween, m_shakeColorTween,
        m_burstTextTween, m_burstIconTween;
    float m_currencyInc = 0.f, m_currencyStart = 0.f, m_currencyFinal = 0.f, m_currentCurrency = 0.f;
    float m_t = 99.f;
    float m_timer = kCountLimit;
    bool m_fractional = false;  // the prefix/format form is in use
    std::string m_prefix, m_format;
};
