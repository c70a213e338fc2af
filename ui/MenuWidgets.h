#pragma once
// Small behaviours placed on menu objects: a settings switch's two looks, a labelled value, a shake,
// a colour pulse, and font sizes that follow the screen's shape. None keeps state beyond its object.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

class PushButton;
namespace eng {
class Image;
class Object;
class RectTransform;
class Text;
class Texture;
}  // namespace eng

namespace menu_widgets {
// A tick box with a label on the left of a toggle button; returns the tick (shown = on).
eng::Object* AddTickBox(eng::Object* button, const std::string& label);
// A ring of symbols that bursts out and fades when played (inactive until then).
eng::Object* BuildBurst(eng::Object* parent, const std::string& name, eng::Color c, glm::vec2 pos, float radius,
                        const char* glyph = nullptr);
void PlayBurst(eng::Object* burst);
// Light rays turning slowly behind a badge or an icon.
eng::Object* BuildRays(eng::Object* parent, glm::vec2 pos, float size, eng::Color c);
}  // namespace menu_widgets

// Turns its object steadily (light rays, spinners).
class Spin : public eng::Component {
public:
    float degreesPerSecond = 20.f;
    void Update() override;
};

// A two-state settings switch on the push button of its object: the enabled look and text when on,
// the disabled ones when off.
class UISettingsButton : public eng::Component {
public:
    std::string m_enableTooltip, m_disableTooltip;
    eng::Color m_enabledColor{1.f}, m_disabledColor{1.f};  // the icon's tint in each state
    std::string m_enabledGlyph, m_disabledGlyph;           // the icon, drawn as a symbol
    eng::Text* m_iconText = nullptr;
    eng::Image* m_background = nullptr;
    eng::Color m_enabledBack{1.f}, m_disabledBack{1.f};

    void SetState(bool on);
    bool state() const { return m_on; }
    void Awake() override;

private:
    PushButton* m_button = nullptr;
    bool m_on = true;
};

// Two labels written as properties.
class UILabelledValue : public eng::Component {
public:
    eng::Text* m_label = nullptr;
    eng::Text* m_value = nullptr;
    void SetLabel(const std::string& s);
    void SetValue(const std::string& s);
    void SetActive(bool on);
};

// Shakes a rectangle sideways along a curve, back at its resting place whenever shown.
class ShakeRectTfm : public eng::Component {
public:
    eng::RectTransform* rect = nullptr;
    float speed = 3.f;
    float force = 30.f;
    // Displacement over the shake's normalised time, -1..1; a damped swing by default.
    float (*shakeXCurve)(float t) = nullptr;

    void Shake();
    bool shaking() const { return m_shaking; }
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    glm::vec2 m_start{0.f};
    float m_t = 0.f;
    bool m_shaking = false;
};

// Pulses an image between two colours along a curve of time (a triangle wave by default).
class AutoAnimateColor : public eng::Component {
public:
    eng::Image* img = nullptr;
    eng::Text* text = nullptr;  // or a label
    eng::Color colors[2] = {eng::Color(1.f), eng::Color(1.f)};
    float speed = 1.f;
    void Update() override;

private:
    float m_time = 0.f;
};

// Smaller fonts on narrow screens (width / height < 1.5, tablets).
class TextResizer : public eng::Component {
public:
    std::vector<eng::Text*> texts;
    float smallSize = 40.f, bigSize = 48.f;
    void Resize();
    void OnEnable() override { Resize(); }
};
