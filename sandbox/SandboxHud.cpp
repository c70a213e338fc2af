/*
 * Builds the overlay and keeps its three labels in step with a car. Create lays out the canvas and
 * stores the car and labels, Start then listens for the car's two events, and Update polls speed
 * and input, rewriting a label just when its content changes. The events end in Toast, which
 * restarts one shared pop-in animation. OnDestroy takes the listeners off again, because they
 * capture the component.
 */
#include "sandbox/SandboxHud.h"

#include <cmath>
#include <string>

#include <engine/Str.h>
#include <engine/input/Input.h>
#include <engine/render/Font.h>
#include <engine/tween/Tween.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "sandbox/SandboxCar.h"

namespace sandbox {

using namespace eng;

namespace {
// One font at one size: every label shares a glyph atlas and draws in the same batch.
constexpr float kFontSize = 42.f;

Text* Label(Object* parent, const char* name, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos, TextAlignment align) {
    Object* o = Object::Create(name, &parent->transform());
    o->AddComponent<RectTransform>()->SetAnchored(anchor, size, pos);
    auto* t = o->AddComponent<Text>();
    t->font = Font::DefaultBold();
    t->fontSize = kFontSize;
    t->alignment = align;
    t->wrap = false;
    return t;
}
}  // namespace

SandboxHud* SandboxHud::Create(SandboxCar* car) {
    Object* root = Object::Create("SandboxHud");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = ScreenMatchMode::MatchWidthOrHeight;
    canvas->matchWidthOrHeight = 1.f;  // landscape screens differ in width: keep the height
    auto* hud = root->AddComponent<SandboxHud>();
    hud->m_car = car;

    Object* panel = Object::Create("Panel", &root->transform());
    panel->AddComponent<RectTransform>()->SetAnchored({0.f, 1.f}, {560.f, 150.f}, {36.f, -36.f});
    auto* bg = panel->AddComponent<Image>();
    bg->color = {0.06f, 0.1f, 0.16f, 0.55f};
    bg->SetRounded(26.f);

    hud->m_status = Label(panel, "Status", {0.f, 1.f}, {520.f, 120.f}, {24.f, -16.f}, TextAlignment::UpperLeft);
    hud->m_hint = Label(root, "Hint", {0.5f, 0.f}, {900.f, 70.f}, {0.f, 56.f}, TextAlignment::MiddleCenter);
    hud->m_toast = Label(root, "Toast", {0.5f, 1.f}, {1200.f, 80.f}, {0.f, -120.f}, TextAlignment::MiddleCenter);
    hud->m_toast->color = ColorFromHex("#FFE680");
    return hud;
}

// Relies on m_car, which Create assigns after AddComponent has returned. Were Start to run before
// that, neither listener would be added and no note would appear.
void SandboxHud::Start() {
    if (SandboxCar* car = m_car.get()) {
        m_crossListener = car->onBridgeCrossed.Add([this](float seconds) {
            Toast(Cat("Bridge crossed in ", Fixed(seconds, 1), " s"));
        });
        m_waterListener = car->onWaterEnter.Add([this] { Toast("Splash!"); });
    }
}

void SandboxHud::OnDestroy() {
    if (SandboxCar* car = m_car.get()) {
        car->onBridgeCrossed.Remove(m_crossListener);
        car->onWaterEnter.Remove(m_waterListener);
    }
}

void SandboxHud::Toast(const std::string& text) {
    Text* t = m_toast.get();
    if (!t) return;
    t->text = text;
    // Ends a note still playing, or two sequences would pull at the same scale. SetTarget below
    // ties the new one to this transform so the next Kill finds it. A full run takes 0.45 + 2.2 +
    // 0.3 = 2.95 s and leaves the label at scale 0, out of sight.
    Tweens::Kill(&t->transform());
    t->transform().SetLocalScale(glm::vec3(0.3f));
    // Pops in, stays a moment, shrinks away.
    Tweens::NewSequence()
        .Append(Tweens::Scale(t->transform(), 1.f, 0.45f).SetEase(Ease::OutBack))
        .AppendInterval(2.2f)
        .Append(Tweens::Scale(t->transform(), 0.f, 0.3f).SetEase(Ease::InBack))
        .SetTarget(&t->transform());
}

void SandboxHud::Update() {
    SandboxCar* car = m_car.get();
    Text* status = m_status.get();
    if (!car || !status) return;
    // 3.6 turns metres per second into km/h: 10 gives 36. m_shownSpeed starts at -1, so a standing
    // car still gets its first text.
    const int kmh = static_cast<int>(std::lround(car->speed() * 3.6f));
    if (kmh != m_shownSpeed) {
        m_shownSpeed = kmh;
        status->text = Cat("RIDGERUN SANDBOX\nSpeed ", kmh, " km/h");
    }
    const bool held = Input::isHeld();
    // The empty test writes the first hint, when held and m_wasHeld can both still be false.
    if (Text* h = m_hint.get(); h && (held != m_wasHeld || h->text.empty())) {
        m_wasHeld = held;
        h->text = held ? "Driving: release to roll" : "Hold to drive";
        h->color = held ? Color{1.f, 1.f, 1.f, 0.8f} : Colors::White;
        // The invitation breathes; the driving note keeps still.
        Tweens::Kill(&h->transform());
        // A killed pulse can stop anywhere between 1 and 1.08, so the size is put back first.
        h->transform().SetLocalScale(glm::vec3(1.f));
        if (!held) Tweens::Scale(h->transform(), 1.08f, 0.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    }
}

}  // namespace sandbox
