#pragma once
// Size of the drawing surface in pixels. The display keeps it current; without a display it stays at
// the size last set (1280x720 at start), so layout and projection code works without graphics.
// Screen coordinates everywhere in the engine are pixels with the origin at the bottom-left, y up.
namespace eng::Screen {

int Width();
int Height();
void SetSize(int width, int height);  // the display calls this; tests may too

}  // namespace eng::Screen
