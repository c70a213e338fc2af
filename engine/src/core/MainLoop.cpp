#include "engine/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/Log.h"
#include "engine/Time.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/heap.h>
#endif

namespace eng {

bool PaceRefresh(double& owedMs, double sinceLastMs, double targetMs) {
    owedMs = std::min(owedMs + sinceLastMs, 4 * targetMs);  // a long stall is not paid back in a burst
    if (owedMs < targetMs - 2.0) return false;
    owedMs -= targetMs;  // may go 2 ms below zero: an early frame is paid back by the next one
    return true;
}

#ifndef __EMSCRIPTEN__
int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool paced) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const auto start = Clock::now();
        if (!frame()) break;
        if (paced) {
            const double target = 1.0 / std::max(1, Time::TargetFrameRate());
            const double spent = std::chrono::duration<double>(Clock::now() - start).count();
            if (spent < target) std::this_thread::sleep_for(std::chrono::duration<double>(target - spent));
        }
    }
    return finish();
}
#else
namespace {
struct BrowserLoop {
    std::function<bool()> frame;
    std::function<int()> finish;
    bool paced = true;
    double owed = 0;   // ms of frame time the browser has given since the last game frame
    double last = 0;
};
BrowserLoop* g_loop = nullptr;

void End(BrowserLoop* loop) {
    emscripten_cancel_main_loop();
    g_loop = nullptr;
    loop->finish();
    delete loop;
}

// The browser calls this once per display refresh (60, 90, 120 Hz ...): at 120 Hz every other call
// runs a game frame, at 90 Hz two of three.
void Tick(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    const double now = emscripten_get_now();
    if (loop->paced) {
        const double target = 1000.0 / std::max(1, Time::TargetFrameRate());
        const double since = loop->last > 0 ? now - loop->last : target;
        loop->last = now;
        if (!PaceRefresh(loop->owed, since, target)) return;
    }
    if (!loop->frame()) End(loop);
}
}  // namespace

// The page calls this when it is hidden or closed: a hidden page gets no more animation frames, so
// one frame now lets the game see the change (and pause, which saves).
extern "C" EMSCRIPTEN_KEEPALIVE void ridge_web_frame_now() {
    if (g_loop && !g_loop->frame()) End(g_loop);
}

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish, bool paced) {
    // Under node (wasm tests, benchmarks) nothing else needs the thread: a plain loop, as fast as it goes.
    if (EM_ASM_INT({ return typeof window === 'undefined' ? 1 : 0; })) {
        while (frame()) {}
        const int code = finish();
        LogInfo("WebAssembly memory: ", emscripten_get_heap_size() / (1024 * 1024), " MB");
        return code;
    }
    auto* loop = new BrowserLoop{std::move(frame), std::move(finish), paced};
    g_loop = loop;
    // 0 frames per second: driven by requestAnimationFrame. No simulated infinite loop: the caller's
    // stack unwinds normally and the loop lives on in `loop`.
    emscripten_set_main_loop_arg(&Tick, loop, 0, 0);
    return 0;
}
#endif

}  // namespace eng
