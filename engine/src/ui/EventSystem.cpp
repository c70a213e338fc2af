/*
 * Turns touches into pointer callbacks on UI handlers and tracks the one selected handler. In each
 * frame the first active event system reads the touches, finds the top graphic under a new one and
 * climbs its parents to a handler, which keeps that finger until release. Handlers are held
 * through Ref and fetched again with get(), since one can disappear between two phases. The
 * Selectable and Button methods at the end are the receiving side: down and up set a pressed flag,
 * LateUpdate turns it into a tint, and a click raises the button's event.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace {
// Enabled event systems in enable order: Current() is asked every frame, so no scene scan.
std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> v;
    return v;
}
}  // namespace

EventSystem* EventSystem::Current() {
    for (EventSystem* es : Enabled())
        if (es->isActiveAndEnabled() && !es->IsDestroyed()) return es;
    return nullptr;
}

void EventSystem::OnEnable() {
    // A system is listed once however often this runs, so it keeps its place in the order until
    // OnDisable takes it out.
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}

EventSystem* EventSystem::EnsureExists() {
    if (EventSystem* es = Current()) return es;
    return Object::Create("EventSystem")->AddComponent<EventSystem>();
}

Graphic* EventSystem::RaycastTop(glm::vec2 screen) {
    const std::vector<Canvas*> canvases = Canvas::AllSorted();  // drawn first = lowest
    // Goes from the last canvas drawn to the first, so the one seen on top answers first; a canvas
    // without a hit lets the one below it try.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (!(*it)->isActiveAndEnabled()) continue;
        const std::vector<Graphic*> hits = (*it)->RaycastAll(screen);
        if (!hits.empty()) return hits.front();
    }
    return nullptr;
}

PointerHandler* EventSystem::HandlerFor(const Graphic* g) {
    if (!g) return nullptr;
    // Starts at the graphic's own object, so a label inside a button resolves to the button. A
    // disabled handler is passed over and the climb goes on.
    for (const Transform* t = &g->transform(); t; t = t->parent())
        for (PointerHandler* h : t->object().GetComponents<PointerHandler>())
            if (h->isActiveAndEnabled()) return h;
    return nullptr;
}

PointerHandler* EventSystem::HandlerAt(glm::vec2 screen) { return HandlerFor(RaycastTop(screen)); }

void EventSystem::SetSelected(PointerHandler* h) {
    PointerHandler* old = m_selected.get();
    if (old == h) return;
    // The new selection is stored before the callbacks run. An input field losing focus in
    // OnDeselect then sees that it is no longer selected and leaves the new selection alone.
    m_selected = Ref<PointerHandler>(h);
    if (old) old->OnDeselect();
    if (h) h->OnSelect();
}

PointerHandler* EventSystem::pressedBy(int finger) const {
    auto it = m_presses.find(finger);
    return it == m_presses.end() ? nullptr : it->second.handler.get();
}

void EventSystem::Update() {
    if (Current() != this) return;  // one dispatcher per frame
    const int n = Input::touchCount();
    for (int i = 0; i < n; ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.fingerId == Input::kSimulatedFingerId) continue;  // the race's drive hold is no UI touch
        PointerEventData e{t.fingerId, t.position, t.position};
        switch (t.phase) {
        case TouchPhase::Began: {
            PointerHandler* h = HandlerAt(t.position);
            // A press on empty space is stored too, with a null handler, so its later phases find
            // an entry and do nothing.
            m_presses[t.fingerId] = {Ref<PointerHandler>(h), t.position};
            if (m_selected.get() && m_selected.get() != h) SetSelected(nullptr);
            if (h) h->OnPointerDown(e);
            break;
        }
        case TouchPhase::Moved: {
            auto it = m_presses.find(t.fingerId);
            if (it == m_presses.end()) break;
            e.pressPosition = it->second.start;
            if (PointerHandler* h = it->second.handler.get()) h->OnDrag(e);
            break;
        }
        case TouchPhase::Stationary: break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled: {
            auto it = m_presses.find(t.fingerId);
            if (it == m_presses.end()) break;
            Ref<PointerHandler> ref = it->second.handler;
            e.pressPosition = it->second.start;
            // The handler is copied out and the entry erased before OnPointerUp: a callback that
            // disables this system clears the table and would leave the iterator dangling.
            m_presses.erase(it);
            PointerHandler* h = ref.get();
            if (!h) break;
            h->OnPointerUp(e);
            // The release handler may have destroyed or hidden it: check again before the click.
            if (t.phase == TouchPhase::Ended && ref.get() && ref->isActiveAndEnabled() && HandlerAt(t.position) == ref.get())
                ref->OnPointerClick(e);
            break;
        }
        }
    }
}

void EventSystem::OnDisable() {
    std::erase(Enabled(), this);
    // Fingers still held get a release at their start point, so no control stays pressed; no click
    // follows.
    for (auto& [finger, p] : m_presses)
        if (PointerHandler* h = p.handler.get()) h->OnPointerUp({finger, p.start, p.start});
    m_presses.clear();
    SetSelected(nullptr);
}

// ---- Selectable / Button ----------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        bool stop = false;
        for (const CanvasGroup* g : t->object().GetComponents<CanvasGroup>()) {
            // One enabled group that is not interactable blocks the control. ignoreParentGroups
            // ends the climb only after the other groups on the same object were checked.
            if (!g->enabled()) continue;
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

void Selectable::Awake() { EventSystem::EnsureExists(); }

void Selectable::OnPointerDown(const PointerEventData&) {
    if (IsInteractable()) m_pressed = true;
}
void Selectable::OnPointerUp(const PointerEventData&) { m_pressed = false; }
void Selectable::OnDisable() { m_pressed = false; }

void Selectable::LateUpdate() {
    if (transition != SelectableTransition::ColorTint) return;
    if (Graphic* g = targetGraphic.get())
        g->color = !IsInteractable() ? disabledColor : m_pressed ? pressedColor : normalColor;
}

void Button::OnPointerClick(const PointerEventData&) {
    // Checked again here because the control may have been switched off between press and release.
    if (IsInteractable()) onClick.Raise();
}

}  // namespace eng
