#pragma once
// The screen the game draws on: a window, an off-screen surface (headless) or nothing at all.
//
//   auto* display = eng::Display::Create(engine, {eng::DisplayMode::Headless, 1280, 720});
//   for (;;) { eng::PlatformEvents ev; display->PumpEvents(ev); engine.Frame(dt); display->Present(); }
//
// Headless renders into a framebuffer of its own, a window straight into its back buffer; screenshots
// and pixel reads give the same picture in both (a window draws the last frame again to read it).
// The display is an engine System: its BeginFrame advances the touch input, its LateFrame drives the
// camera brains and its Render draws the frame (3D scene of the live camera, then the overlay
// canvases by sort order).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace eng {

enum class DisplayMode { Window, Headless, None };

struct DisplayOptions {
    DisplayMode mode = DisplayMode::Window;
    int width = 1280;
    int height = 720;
    std::string title = "Ridgerun";
};

// How this process's shader programs were made: linked from kept binaries, compiled from their
// sources, and how many kept binaries were damaged or refused by the driver (and compiled instead).
struct ProgramCacheStats {
    int loaded = 0;
    int compiled = 0;
    int rejected = 0;
};
ProgramCacheStats GetProgramCacheStats();

struct PlatformEvents {
    bool quit = false;
    int pauseChange = 0;  // +1 went to background, -1 came back
    bool back = false;
};

class Display : public System {
public:
    // Creates the display for the mode and adds it to the engine as a System (engine.AddSystem).
    // Window: SDL window with an OpenGL ES 3.0 context (desktop GL 3.3 core when ES is unavailable).
    // Headless: EGL surfaceless context and an off-screen framebuffer, no X server needed.
    // None: no graphics at all: every call is a cheap no-op.
    // Returns null (with a log line) on failure.
    static Display* Create(Engine& engine, const DisplayOptions& opts);
    // The display created last that is still alive, or null.
    static Display* Current();
    // False only when the current display draws nothing (DisplayMode::None): work whose only result
    // is a picture (painted textures, on-screen layout) can then be skipped.
    static bool Draws();
    // Folder where the displays created next keep their linked shader programs as the driver's
    // binaries, so that a later launch does not compile them again; empty (the default): off.
    static void SetProgramCacheDir(std::string dir);

    // Window close, app background/foreground (and minimise/restore), back key (Escape / AC Back);
    // finger events go to Input.
    virtual void PumpEvents(PlatformEvents& out) = 0;
    virtual void Present() = 0;  // swap buffers (window); nothing otherwise
    // PNG of the last rendered frame. False (with a log line) when there is none or writing failed.
    virtual bool SaveScreenshot(const std::string& pngPath) = 0;
    // The last rendered frame as RGBA rows, top row first. False when nothing was rendered.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual DisplayMode mode() const = 0;
    // Waits until the GPU has finished the frame (benchmarks; Present does not need it).
    virtual void Finish() = 0;
    // Draw calls issued by the last Render() (a cost figure for tests and benchmarks).
    virtual int lastDrawCalls() const = 0;
    // The 3D scene's share of the resolution, 0.25 to 1 (see RenderScale.h); the overlay stays at
    // full resolution. Nothing without graphics.
    virtual void SetRenderScale(float) {}
    virtual float renderScale() const { return 1.f; }
};

}  // namespace eng
