/*
 * Builds small menu decorations and runs the behaviours that animate or switch them. The builders
 * return objects the caller keeps, such as a burst that stays hidden until it is played.
 * Continuous effects advance in Update, while one-off moves are tweens that are killed before a
 * replacement starts, so that two never drive the same value. Callbacks that may outlive their
 * object hold a Ref and check it first. Most components tolerate unset pointers and skip the part
 * that is missing.
 */
#include "ui/MenuWidgets.h"

#include <algorithm>
#include <cmath>

#include <engine/Time.h>
#include <engine/Transform.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/render/Screen.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/sound/Vibration.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace menu_widgets {

eng::Object* AddTickBox(eng::Object* button, const std::string& label) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* tickBox = UiFactory::MakeRect("TickBox", button, {0.f, 0.5f}, {0.f, 0.5f}, {56.f, 56.f}, {44.f, 0.f});
    // The box must not take the pointer, or clicks on it would miss the button underneath.
    UiFactory::AddImage(tickBox, st.text, 10.f)->raycastTarget = false;
    eng::Object* tick = UiFactory::MakeStretched("Tick", tickBox);
    UiFactory::AddText(tick, eng::Icons::Check, 48.f, st.success, true);
    // The label is 90 units narrower than the button and shifted 40 to the right, which leaves the
    // left end to the tick box.
    eng::Object* l = UiFactory::MakeRect("Label", button, {0.f, 0.f}, {1.f, 1.f}, {-90.f, 0.f}, {40.f, 0.f});
    UiFactory::AddText(l, label, 40.f, st.text, true);
    return tick;
}

eng::Object* BuildBurst(eng::Object* parent, const std::string& name, eng::Color c, glm::vec2 pos, float radius, const char* glyph) {
    eng::Object* burst = UiFactory::MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {radius * 2.f, radius * 2.f}, pos);
    auto* g = burst->AddComponent<eng::CanvasGroup>();
    // The group lets one alpha fade all sparks together, and the burst never swallows clicks meant
    // for the buttons below it.
    g->blocksRaycasts = false;
    constexpr int kSparks = 12;
    for (int i = 0; i < kSparks; ++i) {
        // Twelve sparks stand 30 degrees apart, the odd ones smaller and at 80% of the radius:
        // with radius 100, spark 3 sits at 90 degrees, 80 units out.
        const float a = static_cast<float>(i) / kSparks * 6.2831853f;
        const float r = (i % 2) ? radius * 0.8f : radius;
        eng::Object* s = UiFactory::MakeRect("Spark", burst, {0.5f, 0.5f}, {0.5f, 0.5f}, {90.f, 90.f}, {std::cos(a) * r, std::sin(a) * r});
        UiFactory::AddText(s, glyph ? glyph : eng::Icons::Star, (i % 2) ? 48.f : 72.f, c, true);
    }
    burst->SetActive(false);
    return burst;
}

void PlayBurst(eng::Object* burst) {
    if (!burst) return;
    burst->SetActive(true);
    eng::Transform& t = burst->transform();
    eng::Tweens::Kill(&t);
    t.SetLocalScale(glm::vec3(0.3f));
    eng::Tweens::Scale(t, 1.15f, 0.9f).SetEase(eng::Ease::OutQuad);
    if (auto* g = burst->GetComponent<eng::CanvasGroup>()) {
        g->alpha = 1.f;
        eng::Ref<eng::Object> ref(burst);
        // Fade and growth both last 0.9 s, so the burst vanishes at its full size and then
        // deactivates, ready for the next play. The Ref covers a burst destroyed midway.
        UiFactory::FadeGroup(*g, 0.f, 0.9f).SetEase(eng::Ease::InQuad).OnComplete([ref] {
            if (eng::Object* o = ref.get()) o->SetActive(false);
        });
    }
}

eng::Object* BuildRays(eng::Object* parent, glm::vec2 pos, float size, eng::Color c) {
    eng::Object* rays = UiFactory::MakeRect("Rays", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {size, size}, pos);
    // Each bar runs through the centre and shows at both ends, so 6 bars at 30-degree steps over
    // half a turn look like 12 rays.
    constexpr int kRays = 6;
    for (int i = 0; i < kRays; ++i) {
        eng::Object* r = UiFactory::MakeRect("Ray", rays, {0.5f, 0.5f}, {0.5f, 0.5f}, {size, size * 0.16f});
        UiFactory::AddImage(r, c, size * 0.03f)->raycastTarget = false;
        r->transform().SetLocalEulerAngles({0.f, 0.f, 180.f / kRays * static_cast<float>(i)});
    }
    rays->AddComponent<Spin>();
    return rays;
}

}  // namespace menu_widgets

void Spin::Update() {
    eng::Transform& t = transform();
    glm::vec3 e = t.localEulerAngles();
    // Wrapping at 360 keeps the angle small however long the object turns; at the default 20
    // degrees per second a turn takes 18 s.
    e.z = std::fmod(e.z + degreesPerSecond * eng::Time::DeltaTime(), 360.f);
    t.SetLocalEulerAngles(e);
}

void UISettingsButton::Awake() { m_button = object().GetComponent<PushButton>(); }

void UISettingsButton::SetState(bool on) {
    m_on = on;
    // SetState may come before Awake, so the button is looked up here too.
    if (!m_button) m_button = object().GetComponent<PushButton>();
    if (m_button) m_button->SetText(on ? m_enableTooltip : m_disableTooltip);
    if (m_iconText) {
        m_iconText->text = on ? m_enabledGlyph : m_disabledGlyph;
        m_iconText->color = on ? m_enabledColor : m_disabledColor;
    }
    if (m_background) m_background->color = on ? m_enabledBack : m_disabledBack;
}

void UILabelledValue::SetLabel(const std::string& s) {
    if (m_label) m_label->text = s;
}
void UILabelledValue::SetValue(const std::string& s) {
    if (m_value) m_value->text = s;
}
void UILabelledValue::SetActive(bool on) { object().SetActive(on); }

namespace {
// Three full sine swings whose height falls linearly to 0 at t = 1. At t = 1/12 the sine is 1 and
// the result about 0.92, which is 27.5 units at the default force of 30.
float DampedSwing(float t) { return std::sin(t * 6.2831853f * 3.f) * (1.f - t); }
}  // namespace

void ShakeRectTfm::Awake() {
    if (!rect) rect = object().GetComponent<eng::RectTransform>();
    // The resting place is taken once, here; a later move of the rectangle is undone by the next
    // enable or shake.
    if (rect) m_start = rect->anchoredPosition;
}

// Hiding the object mid-shake stops Update and leaves the rectangle displaced, so showing it again
// clears the shake and puts it back.
void ShakeRectTfm::OnEnable() {
    m_shaking = false;
    m_t = 0.f;
    if (rect) rect->anchoredPosition = m_start;
}

void ShakeRectTfm::Shake() {
    // A hidden object gets no Update, so the request is dropped rather than kept for later. A call
    // during a shake restarts it from the beginning.
    if (!object().activeInHierarchy()) return;
    m_shaking = true;
    m_t = 0.f;
}

void ShakeRectTfm::Update() {
    if (!m_shaking || !rect) return;
    // Speed is the inverse of the duration: the default 3 gives a shake of a third of a second.
    m_t = std::min(1.f, m_t + eng::Time::DeltaTime() * speed);
    const float x = (shakeXCurve ? shakeXCurve(m_t) : DampedSwing(m_t)) * force;
    rect->anchoredPosition = {m_start.x + x, m_start.y};
    if (m_t >= 1.f) {
        m_t = 0.f;
        m_shaking = false;
        // Snaps back exactly, since a custom curve need not end at 0.
        rect->anchoredPosition = m_start;
    }
}

void AutoAnimateColor::Update() {
    m_time += eng::Time::DeltaTime();
    // The phase runs from 0 to 2 and is folded at 1 into a there-and-back blend: 0.75 and 1.25
    // both give 0.75. At speed 1 a full pulse takes 2 s.
    const float phase = std::fmod(m_time * speed, 2.f);
    const float c = std::clamp(phase < 1.f ? phase : 2.f - phase, 0.f, 1.f);
    const eng::Color& a = colors[0];
    const eng::Color& b = colors[1];
    const eng::Color mix(a.r + (b.r - a.r) * c, a.g + (b.g - a.g) * c, a.b + (b.b - a.b) * c, a.a + (b.a - a.a) * c);
    if (img) img->color = mix;
    if (text) text->color = mix;
}

void TextResizer::Resize() {
    const float w = static_cast<float>(eng::Screen::Width()), h = static_cast<float>(eng::Screen::Height());
    // A 4:3 screen (1.33) gets the small size and 16:9 (1.78) the big one; a zero height falls to
    // the big size without dividing. A screen that changes shape while this is shown needs another
    // call.
    const float size = h > 0.f && w / h < 1.5f ? smallSize : bigSize;
    for (eng::Text* t : texts)
        if (t) t->fontSize = size;
}

void AutoMoveGameObject::OnEnable() {
    m_cycles = 0;
    Cycle(m_delay);
}

// Pausing rather than finishing leaves the target where it is; the next OnEnable kills this tween
// through Cycle.
void AutoMoveGameObject::OnDisable() { m_move.Pause(); }

// Runs one move and, on completion, calls itself for the next. The target jumps to the start
// before the wait, so it rests there during the pause. With delay 1, duration 0.5 and pause 2,
// moves begin at about 1, 3.5 and 6 s.
void AutoMoveGameObject::Cycle(float pause) {
    m_move.Kill();
    if (!m_target) return;
    m_target->anchoredPosition = m_localPoses[0];
    eng::Ref<eng::RectTransform> r(m_target);
    eng::Ref<AutoMoveGameObject> self(this);
    // Copied for this move, so changed poses take effect from the next cycle.
    const glm::vec2 from = m_localPoses[0], to = m_localPoses[1];
    m_move = eng::Tweens::Value(0.f, 1.f, m_duration, [r, from, to](float t) {
                 if (auto* rt = r.get()) rt->anchoredPosition = from + (to - from) * t;
             })
                 .SetEase(m_ease)
                 .SetDelay(pause)
                 .SetLink(this)
                 .OnComplete([self] {
                     if (AutoMoveGameObject* a = self.get()) {
                         ++a->m_cycles;
                         a->Cycle(a->m_pause);
                     }
                 });
}

void RawImgScroll::Update() {
    if (!image) return;
    // Unscaled time keeps the pattern moving while the game's time scale is 0. Only the offset is
    // written; the rectangle's size is kept.
    const auto t = static_cast<float>(eng::Time::UnscaledTime());
    image->uvRect = {t * scroolSpeedX, t * scroolSpeedY, image->uvRect.z, image->uvRect.w};
}

// Switches reported before Start are already counted, but had no button to act on, so the state is
// applied again here.
void ToggleCheck::Start() {
    m_button = object().GetComponent<PushButton>();
    Apply();
}

void ToggleCheck::OnSwitch(bool on) {
    // This is a running count, not a record of which toggle is on: callers must report each change
    // once, including toggles that begin switched on. Reporting the same toggle on twice would
    // count it twice.
    _nbToggleOn += on ? 1 : -1;
    Apply();
}

void ToggleCheck::Apply() {
    if (m_button) m_button->SetInteractable(_nbToggleOn > 2);
    if (overlay) overlay->SetActive(_nbToggleOn < 3);
}

void VibrateButton::Start() {
    if (m_pushButton) {
        // The subscribed button is remembered apart from the public field, so OnDestroy
        // unsubscribes from the right one even if the field is reassigned. The handler holds a
        // bare this, which makes that removal necessary.
        m_listened = m_pushButton;
        m_listener = m_pushButton->onClick.Add([this] { OnClick(); });
    }
    Refresh();
}

void VibrateButton::OnDestroy() {
    if (PushButton* b = m_listened.get()) b->onClick.Remove(m_listener);
}

void VibrateButton::Refresh() {
    // Before the application is initialised there is no saved switch to read, so the on picture is
    // shown.
    const bool on = !ApplicationManager::isInitialized() || ApplicationManager::datas().isVibrationActive();
    if (m_image) m_image->text = on ? m_vibration : m_noVibration;
}

void VibrateButton::OnClick() {
    if (!ApplicationManager::isInitialized()) return;
    GameDatas& d = ApplicationManager::datas();
    const bool on = !d.isVibrationActive();
    d.SetVibrationActive(on);
    // Haptics are switched before the impact is requested, so turning vibration on is felt at once
    // and turning it off stays silent.
    Vibration::SetHapticsActive(on);
    Vibration::Haptic(HapticTypes::MediumImpact);
    ApplicationManager::SaveGameDatas();
    Refresh();
}

void PagePoint::SetIsCurrent(bool v) {
    m_isCurrent = v;
    m_tweener.Kill();
    if (!m_inner) return;
    const float to = v ? 1.f : 0.f;
    // A hidden dot jumps to its end scale; a shown one eases there.
    if (object().activeInHierarchy()) m_tweener = eng::Tweens::Scale(m_inner->transform(), to, 0.5f).SetLink(this);
    else m_inner->transform().SetLocalScale(glm::vec3(to));
}

// An interrupted tween would leave the mark half grown, so hiding the dot settles it at its end
// scale.
void PagePoint::OnDisable() {
    m_tweener.Kill();
    if (m_inner) m_inner->transform().SetLocalScale(glm::vec3(m_isCurrent ? 1.f : 0.f));
}

void PagePointManager::SetPageCount(int count) {
    const UiStyle& st = UiStyle::Get();
    count = std::max(0, count);
    while (static_cast<int>(m_points.size()) < count) {
        const int i = static_cast<int>(m_points.size());
        eng::Object* o = UiFactory::MakeRect("PagePoint" + std::to_string(i), &object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {34.f, 34.f});
        UiFactory::AddImage(o, eng::Color(1.f, 1.f, 1.f, 0.3f), 17.f)->raycastTarget = false;
        eng::Object* inner = UiFactory::MakeRect("Inner", o, {0.5f, 0.5f}, {0.5f, 0.5f}, {34.f, 34.f});
        UiFactory::AddImage(inner, st.gold, 17.f)->raycastTarget = false;
        // Scale 0 matches a new dot's state of not being current; SetPageIndex must run after the
        // count grows to light one of them.
        inner->transform().SetLocalScale(glm::vec3(0.f));
        auto* p = o->AddComponent<PagePoint>();
        p->m_rectTransform = o->GetComponent<eng::RectTransform>();
        p->m_inner = inner->GetComponent<eng::RectTransform>();
        m_points.push_back(p);
    }
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i) m_points[static_cast<std::size_t>(i)]->object().SetActive(i < count);
    // The shown dots sit centred in a row.
    const float pitch = 52.f;
    const int shown = std::min(count, static_cast<int>(m_points.size()));
    // Offsets are symmetric about the middle: 3 dots sit at -52, 0 and 52, and 4 dots at -78, -26,
    // 26 and 78.
    for (int i = 0; i < shown; ++i)
        if (auto* r = m_points[static_cast<std::size_t>(i)]->m_rectTransform) r->anchoredPosition = {(i - (shown - 1) * 0.5f) * pitch, 0.f};
}

// Hidden dots are updated as well, so none keeps an old mark when shown again. An index outside
// the dots leaves all of them unmarked.
void PagePointManager::SetPageIndex(int index) {
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i) m_points[static_cast<std::size_t>(i)]->SetIsCurrent(i == index);
}

int PagePointManager::shownCount() const {
    int n = 0;
    // Reads each dot's own flag, so the count still holds while the parent panel is hidden.
    for (PagePoint* p : m_points) n += p->object().activeSelf() ? 1 : 0;
    return n;
}
