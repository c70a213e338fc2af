/*
 * Answers yes-or-no touch questions straight from the engine's current input, keeping no state and
 * testing the touch count before it reads touch 0.
 */
#include "race/camera/RaceInput.h"

#include <engine/input/Input.h>

namespace race_input {

bool FirstTouchBegan() { return eng::Input::touchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began; }

bool FirstTouchEnded() {
    if (eng::Input::touchCount() == 0) return false;
    const eng::TouchPhase p = eng::Input::GetTouch(0).phase;
    return p == eng::TouchPhase::Ended || p == eng::TouchPhase::Canceled;
}

bool Held() { return eng::Input::isHeld(); }

}  // namespace race_input
