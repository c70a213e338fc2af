/*
 * Holds one process-wide size, 1280x720 until SetSize, and keeps it at least 1x1.
 */
#include "engine/render/Screen.h"

#include <algorithm>

namespace eng::Screen {
namespace {
int g_w = 1280, g_h = 720;
}
int Width() { return g_w; }
int Height() { return g_h; }
void SetSize(int w, int h) {
    g_w = std::max(1, w);
    g_h = std::max(1, h);
}
}  // namespace eng::Screen
