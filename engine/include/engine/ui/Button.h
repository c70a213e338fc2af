#pragma once
// Touchable widgets: Selectable (interactable state, optional colour tint), Button (click event) and
// PointerListener (raw touch events for any object).
#include "engine/Event.h"
#include "engine/render/Color.h"
#include "engine/ui/EventSystem.h"

namespace eng {

class Graphic;

enum class SelectableTransition { None, ColorTint };

class Selectable : public PointerHandler {
public:
    bool interactable = true;
    // ColorTint: targetGraphic takes normalColor, pressedColor or disabledColor every frame.
    SelectableTransition transition = SelectableTransition::None;
    Ref<Graphic> targetGraphic;
    Color normalColor = Colors::White;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // The own flag, enabled and active, and every enclosing CanvasGroup interactable.
    bool IsInteractable() const;
    bool isPressed() const { return m_pressed; }

    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    // A touchable widget makes sure the scene has an event system to reach it.
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    bool m_pressed = false;
};

class Button : public Selectable {
public:
    // Raised by a click while interactable.
    Event<> onClick;
    void OnPointerClick(const PointerEventData&) override;
};

// Exposes the touches of its object as events.
class PointerListener : public PointerHandler {
public:
    Event<const PointerEventData&> onDown, onUp, onClick;
    void OnPointerDown(const PointerEventData& e) override { onDown.Raise(e); }
    void OnPointerUp(const PointerEventData& e) override { onUp.Raise(e); }
    void OnPointerClick(const PointerEventData& e) override { onClick.Raise(e); }
};

}  // namespace eng
