/*
 * Collects touches, text, keys and the back button as they arrive and shows them to the game one
 * frame at a time. The Inject methods and SetSimulatedHold only fill queues; Advance moves the
 * queued input into the visible state. It runs either from NewFrame or, if NewFrame has not been
 * called since the last reset, from the first query of a frame through Sync. Queries within one
 * frame therefore agree with one another.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <vector>

#include "engine/Time.h"
#include "engine/render/Screen.h"

namespace eng {
namespace {

struct Event { int finger; TouchPhase phase; glm::vec2 pos; };

// Members named queue or ending in Queued gather input for the next Advance; touches, back, text
// and keys are what queries see now.
struct State {
    std::vector<Touch> touches;
    std::vector<Event> queue;
    bool backQueued = false;
    bool back = false;
    bool simulated = false;
    std::string textQueued, text;
    unsigned keysQueued = 0, keys = 0;  // bit per Key
    bool textActive = false;
    bool driven = false;  // NewFrame is called explicitly every frame
    // Starts at a value no real frame count reaches, so the first query does advance.
    std::uint64_t lastFrame = ~0ull;
};

State& S() {
    static State s;
    return s;
}

Touch* Find(State& s, int finger) {
    for (auto& t : s.touches)
        if (t.fingerId == finger) return &t;
    return nullptr;
}

// Ended touches are dropped here, one frame after they were shown, and the others start as
// Stationary with no movement before the queue is applied.
void Advance(State& s) {
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.f);
    }
    s.back = s.backQueued;
    s.backQueued = false;
    s.text = std::move(s.textQueued);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    s.textQueued.clear();
    s.keys = s.keysQueued;
    s.keysQueued = 0;

    std::vector<Event> later;
    std::vector<int> begunNow;
    // Example: Began, Moved and Ended for one finger in the same frame. Began adds the touch,
    // Moved shifts it while its phase stays Began, and Ended goes to later, so the game sees the
    // tap for one frame before it ends.
    for (const Event& e : s.queue) {
        // Once a finger has news waiting for the next frame, later news for it waits too (order).
        const bool deferred = std::any_of(later.begin(), later.end(), [&](const Event& l) { return l.finger == e.finger; });
        if (deferred) { later.push_back(e); continue; }
        Touch* t = Find(s, e.finger);
        switch (e.phase) {
        case TouchPhase::Began:
            if (t) break;
            s.touches.push_back(Touch{e.finger, e.pos, glm::vec2(0.f), TouchPhase::Began});
            begunNow.push_back(e.finger);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!t) break;
            // Movement adds up over all events of the frame: from x 10 to 13 and then 18 gives a
            // delta of 8.
            t->deltaPosition += e.pos - t->position;
            t->position = e.pos;
            if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) break;
            // A tap that began this very frame must be seen as Began first: end it next frame.
            if (std::find(begunNow.begin(), begunNow.end(), e.finger) != begunNow.end()) {
                later.push_back(e);
                break;
            }
            t->deltaPosition += e.pos - t->position;
            t->position = e.pos;
            t->phase = e.phase;
            break;
        }
    }
    s.queue = std::move(later);
}

void Sync() {
    State& s = S();
    if (s.driven) return;
    const std::uint64_t f = Time::FrameCount();
    if (f == s.lastFrame) return;
    s.lastFrame = f;
    Advance(s);
}

}  // namespace

int Input::touchCount() {
    Sync();
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
    Sync();
    auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}

// Touches that ended this frame are still listed, so they must be skipped here.
bool Input::isHeld() {
    Sync();
    for (const auto& t : S().touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
    return false;
}

bool Input::backPressed() {
    Sync();
    return S().back;
}

// Acts only on a change, so calling it each frame with the same value queues nothing. The touch
// goes through the same queue as real ones.
void Input::SetSimulatedHold(bool held) {
    State& s = S();
    if (held == s.simulated) return;
    s.simulated = held;
    const glm::vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    s.queue.push_back({kSimulatedFingerId, held ? TouchPhase::Began : TouchPhase::Ended, centre});
}

bool Input::simulatedHold() { return S().simulated; }

void Input::InjectTouch(int fingerId, TouchPhase phase, glm::vec2 pos) {
    S().queue.push_back({fingerId, phase, pos});
}

void Input::InjectBack() { S().backQueued = true; }

// The reference stays valid, but its content is replaced at the next Advance.
const std::string& Input::textInput() {
    Sync();
    return S().text;
}

bool Input::keyPressed(Key key) {
    Sync();
    return (S().keys >> static_cast<unsigned>(key)) & 1u;
}

void Input::InjectText(std::string_view utf8) { S().textQueued.append(utf8); }
// One bit per key, so pressing a key twice in a frame counts once, and Key values must stay below
// the bit width of unsigned.
void Input::InjectKey(Key key) { S().keysQueued |= 1u << static_cast<unsigned>(key); }
void Input::SetTextInputActive(bool active) { S().textActive = active; }
bool Input::textInputActive() { return S().textActive; }

// From here on queries no longer advance by themselves: the caller must go on calling this every
// frame, until Reset.
void Input::NewFrame() {
    State& s = S();
    s.driven = true;
    s.lastFrame = Time::FrameCount();
    Advance(s);
}

void Input::Reset() {
    State& s = S();
    s = State{};
    s.lastFrame = Time::FrameCount();  // events from now on show in the next frame
}

}  // namespace eng
