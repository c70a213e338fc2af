#pragma once
// A counting label: shows an integer and counts to a new value over animDuration seconds.
#include <engine/Component.h>
#include <engine/Event.h>

namespace eng {
class Text;
}

class UICurrencyUpdater : public eng::Component {
public:
    float animDuration = 1.f;
    eng::Event<> onAnimationEndEvent;
    int lastDisplayedValue = 0;
    int toDisplayValue = 0;
    int currentDisplayedValue = 0;
    int currentDisplayed = 0;
    bool m_animateOnEnable = true;
    eng::Text* field = nullptr;  // defaults to the label on its object

    void UpdateValue(int from, int to, bool animate);
    void TriggerUpdate(float duration);
    void UpdateValue();
    void SetAmount(int amount);
    bool counting() const { return static_cast<bool>(m_count); }

    void Awake() override;
    void OnEnable() override;

private:
    eng::Routine Count(int diff, float duration);
    eng::RoutineHandle m_count;
};
