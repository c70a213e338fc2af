#pragma once
// Internal, browser only: the canvas the page shows the game in.
#ifdef __EMSCRIPTEN__
namespace eng::web {

// Sizes the canvas's backing store from its size on the page: at most 2 pixels per CSS pixel and at
// most kMaxCanvasPixels in all, so a phone with a dense screen is not asked for 9x the pixels.
// Gives the backing size (at least 1x1).
void FitCanvas(int& w, int& h);
// Whether the page size, the pixel ratio or someone else (SDL on a resize) changed the canvas since
// the last FitCanvas.
bool CanvasNeedsFit();
// Whether the page asked for the game's back (browser back gesture) since the last call.
bool TakeBackRequest();

constexpr double kMaxPixelRatio = 2.0;
constexpr double kMaxCanvasPixels = 1.5e6;

}  // namespace eng::web
#endif
