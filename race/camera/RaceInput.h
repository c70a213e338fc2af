#pragma once
// The race's only input: the raw first touch of the frame. The car drives while it is held; the game
// manager resumes a retried race when it begins. Nothing else reads touches during a race.
namespace race_input {

// The first touch of this frame has just begun.
bool FirstTouchBegan();
// The first touch of this frame has just ended (or was cancelled).
bool FirstTouchEnded();
// A finger is on the screen (the simulated hold included).
bool Held();

}  // namespace race_input
