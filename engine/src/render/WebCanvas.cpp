/*
 * Matches the canvas's backing store to its size on the page and passes on the page's back
 * request. FitCanvas applies the size Wanted computes, CanvasNeedsFit just compares it.
 */
#ifdef __EMSCRIPTEN__
#include "WebCanvas.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr const char* kCanvas = "#canvas";
bool g_back = false;

void Wanted(int& w, int& h) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    double ratio = std::min(emscripten_get_device_pixel_ratio(), eng::web::kMaxPixelRatio);
    if (ratio <= 0) ratio = 1;
    const double pixels = cssW * cssH * ratio * ratio;
    // Pixels grow with the square of the ratio, hence the root: 1000x1000 CSS pixels at ratio 2
    // make 4e6, so the ratio drops to 1.2247 and the canvas to 1224x1224.
    if (pixels > eng::web::kMaxCanvasPixels) ratio *= std::sqrt(eng::web::kMaxCanvasPixels / pixels);
    w = std::max(1, static_cast<int>(std::floor(cssW * ratio)));
    h = std::max(1, static_cast<int>(std::floor(cssH * ratio)));
}
}  // namespace

// Called by the page's script.
extern "C" EMSCRIPTEN_KEEPALIVE void ridge_web_back() { g_back = true; }

namespace eng::web {

void FitCanvas(int& w, int& h) {
    Wanted(w, h);
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    if (cw != w || ch != h) emscripten_set_canvas_element_size(kCanvas, w, h);
}

bool CanvasNeedsFit() {
    int w = 0, h = 0, cw = 0, ch = 0;
    Wanted(w, h);
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    return cw != w || ch != h;
}

// Reading clears the flag, so a request is reported once.
bool TakeBackRequest() { return std::exchange(g_back, false); }

}  // namespace eng::web
#endif
