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
// Pacing for a screen that refreshes faster than the game's target (90, 120, 144 Hz): called once
// per refresh with the milliseconds since the previous one; says whether a game frame runs now.
// `owedMs` carries the time given but not yet spent between calls (start it at 0). 2 ms of slack
// absorb the refresh's jitter, so a 60 Hz screen runs every refresh.
bool PaceRefresh(double& owedMs, double sinceLastMs, double targetMs);

// Whether RunMainLoop returns before the game ends (the browser).
constexpr bool kMainLoopReturnsAtOnce =
#ifdef __EMSCRIPTEN__
    true;
#else
    false;
#endif

}  // namespace eng
