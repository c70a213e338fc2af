#pragma once
// Who drives the frames: a plain loop on the desktop, the page's animation frames in a browser.
#include <functional>

namespace eng {

// Calls `frame` until it returns false, then `finish` once.
// `paced`: hold Time::TargetFrameRate() (a window without vertical sync would spin; a 120 Hz screen
// would run the game twice as often as it expects); unpaced runs go as fast as they can.
// On the desktop this returns when done, with finish's result. In a browser it returns 0 at once and
// the browser calls `frame` from then on: whatever the callbacks use must outlive the caller.
int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool paced);
// Whether RunMainLoop returns before the game ends (the browser).
constexpr bool kMainLoopReturnsAtOnce =
#ifdef __EMSCRIPTEN__
    true;
#else
    false;
#endif

}  // namespace eng
