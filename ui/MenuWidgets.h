#pragma once
// Small behaviours placed on menu objects: a settings switch's two looks, a labelled value, a shake,
// a colour pulse, and font sizes that follow the screen's shape. None keeps state beyond its object.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Component.h>
#include <engine/render/Color.h>
#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/tween/Ease.h>
#include <engine/tween/Tween.h>

class PushButton;
namespace eng {
class Image;
class RawImage;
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

// Moves `m_target` from m_localPoses[0] to m_localPoses[1] over and over, waiting `m_delay` before
// the first move and `m_pause` before each later one. Hidden, it stops where it is; shown again, it
// starts over.
class AutoMoveGameObject : public eng::Component {
public:
    eng::RectTransform* m_target = nullptr;
    glm::vec2 m_localPoses[2] = {glm::vec2(0.f), glm::vec2(0.f)};
    float m_duration = 0.5f;
    float m_delay = 0.f;
    float m_pause = 0.f;
    eng::Ease m_ease = eng::Ease::Linear;
    int cycles() const { return m_cycles; }
    void OnEnable() override;
    void OnDisable() override;

private:
    void Cycle(float pause);
    eng::Tween m_move;
    int m_cycles = 0;
};

// An endlessly scrolling pattern: the raw image's texture rectangle follows unscaled time.
class RawImgScroll : public eng::Component {
public:
    eng::RawImage* image = nullptr;
    float scroolSpeedX = 2.f, scroolSpeedY = 2.f;
    void Update() override;
};

// Holds the button of its object back until three toggles are on; `overlay` covers it meanwhile.
class ToggleCheck : public eng::Component {
public:
    eng::Object* overlay = nullptr;
    void OnSwitch(bool on);
    int toggledOn() const { return _nbToggleOn; }
    void Start() override;

private:
    void Apply();
    PushButton* m_button = nullptr;
    int _nbToggleOn = 0;
};

// A vibration switch on a push button: shows the on or off picture by the saved switch; a click flips
// the switch (saved, and the haptics follow it) and plays a medium impact when it turns on.
class VibrateButton : public eng::Component {
public:
    PushButton* m_pushButton = nullptr;
    eng::Text* m_image = nullptr;  // drawn as a symbol
    std::string m_vibration = "\u2248", m_noVibration = "\u2715";
    void Refresh();
    void Start() override;
    void OnDestroy() override;

private:
    void OnClick();
    eng::Ref<PushButton> m_listened;
    eng::ListenerId m_listener = 0;
};

// One page dot: its inner mark grows when the dot is the current page.
class PagePoint : public eng::Component {
public:
    eng::RectTransform* m_rectTransform = nullptr;
    eng::RectTransform* m_inner = nullptr;
    eng::Tween m_tweener;

    bool IsCurrent() const { return m_isCurrent; }
    void SetIsCurrent(bool v);
    void OnDisable() override;
    void OnDestroy() override { m_tweener.Kill(); }

private:
    bool m_isCurrent = false;
};

// Page dots (the skin shop's pages): made on demand, never destroyed, hidden past the page count.
class PagePointManager : public eng::Component {
public:
    std::vector<PagePoint*> m_points;

    void SetPageCount(int count);
    void SetPageIndex(int index);
    int shownCount() const;
};
