#pragma once
// Touch input, the same on phones and desktops (the mouse arrives as a touch). Positions are screen
// pixels from the bottom-left, y up. State changes once per frame: events that arrive during a frame
// (from the display, or injected) show at the start of the next one, so a touch is `Began` for
// exactly one frame and `Ended` for exactly one frame, even a tap that went down and up between
// two frames.
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace eng {

// Editing keys that text fields react to.
enum class Key { Backspace, Return };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.f};
    glm::vec2 deltaPosition{0.f};  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Touches of this frame, in the order they began (ended ones are listed for their last frame).
    static int touchCount();
    static Touch GetTouch(int index);  // an index out of range gives a default Touch
    // A finger (or the simulated hold) is on the screen.
    static bool isHeld();
    // The back key (Escape / Android back) went down since the previous frame.
    static bool backPressed();

    // Autopilot and tests: holds a synthetic finger at the screen centre while true.
    static void SetSimulatedHold(bool held);
    static bool simulatedHold();
    static constexpr int kSimulatedFingerId = 1000;

    // Queues a finger event, as the display does for real ones. Began on a finger already down and
    // Moved/Ended on an unknown finger are ignored.
    static void InjectTouch(int fingerId, TouchPhase phase, glm::vec2 positionPixels);
    static void InjectBack();

    // Typed text (UTF-8) and editing keys, for text fields. Like touches, what arrives during a frame
    // shows in the next one. The window display turns the platform's text input (on-screen keyboard)
    // on while textInputActive() is true.
    static const std::string& textInput();
    static bool keyPressed(Key key);
    static void InjectText(std::string_view utf8);
    static void InjectKey(Key key);
    static void SetTextInputActive(bool active);
    static bool textInputActive();

    // Applies queued events: the display calls it at the start of every frame. Without a display the
    // first query in a new engine frame does it.
    static void NewFrame();
    // Forgets every touch and queued event.
    static void Reset();
};

}  // namespace eng
