#pragma once
// Routes touches to the overlay UI. Each frame the scene's EventSystem reads the touches of Input:
// a touch that begins goes to the topmost graphic that takes raycasts, over every canvas (highest
// sortingOrder first, then draw order), and from there to the nearest PointerHandler on that
// graphic's object or above it. A graphic that takes raycasts but has no handler swallows the touch
// (full-screen click blockers). The handler that got the press also gets the release, and a click when
// the release lands on it again.
#include <map>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"

namespace eng {

class Graphic;

struct PointerEventData {
    int fingerId = 0;
    glm::vec2 position{0.f};       // screen pixels
    glm::vec2 pressPosition{0.f};  // where the touch began
};

// Base of components that take touches (buttons, input fields, listeners).
class PointerHandler : public Component {
public:
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    // Focus, for text fields: the selected handler is deselected when a touch begins elsewhere.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

class EventSystem : public Component {
public:
    // The enabled event system that dispatches (the first enabled one), or null.
    static EventSystem* Current();
    // Current(), or a new one on an object named "EventSystem" in the active scene.
    static EventSystem* EnsureExists();

    // The topmost graphic taking raycasts under a screen point, over every enabled canvas, or null.
    static Graphic* RaycastTop(glm::vec2 screenPixels);
    // The handler a touch on `g` goes to: the nearest enabled PointerHandler on its object or a parent.
    static PointerHandler* HandlerFor(const Graphic* g);
    // What a touch at this point would reach (null when nothing, or a blocker without handler).
    static PointerHandler* HandlerAt(glm::vec2 screenPixels);

    PointerHandler* selected() const { return m_selected.get(); }
    // Moves the focus; the previous handler gets OnDeselect, the new one OnSelect.
    void SetSelected(PointerHandler* h);
    // The handler holding the press of a finger, or null.
    PointerHandler* pressedBy(int fingerId) const;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Press { Ref<PointerHandler> handler; glm::vec2 start; };
    std::map<int, Press> m_presses;
    Ref<PointerHandler> m_selected;
};

}  // namespace eng
