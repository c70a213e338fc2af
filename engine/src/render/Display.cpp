/*
 * Provides the place where frames go: nowhere, an EGL context without a surface, or an SDL window.
 * Display::Create builds the class for the chosen mode, initialises it and hands it to the engine.
 * A common base resets input, tracks the current display and updates the cameras late in the
 * frame; the GL layer above it owns the Renderer and makes its context current before using it.
 * Setup runs from context to renderer, and teardown must run the other way, as the renderer's GL
 * objects need a live context. Screen is kept at the size the renderer accepted.
 */
#include "engine/render/Display.h"

#ifndef __EMSCRIPTEN__
#include <epoxy/egl.h>
#endif

#include <SDL.h>

#include <map>
#include <memory>
#include <utility>

#include <stb_image_write.h>

#include "Gl.h"
#include "ProgramCache.h"
#include "RenderWorld.h"
#include "Renderer.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "WebCanvas.h"

namespace eng {
namespace {
// The display constructed last; not an owner.
Display* g_current = nullptr;

// Changes the caller's buffer, whose rows must be tightly packed RGBA, w * 4 bytes each.
bool WritePng(const std::string& path, int w, int h, std::vector<std::uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque; blending left alpha behind
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        LogError("Screenshot \"", path, "\" could not be written");
        return false;
    }
    return true;
}

// The parts every mode shares: input frames and camera brains.
class DisplayBase : public Display {
public:
    DisplayBase() {
        // Input is reset at both ends of a display's life, so touches held in one do not carry
        // over to the next.
        Input::Reset();
        g_current = this;
    }
    ~DisplayBase() override {
        // A newer display may have taken over already, and destroying the older one must not clear
        // it.
        if (g_current == this) g_current = nullptr;
        Input::Reset();
    }
    void BeginFrame() override { Input::NewFrame(); }
    void LateFrame() override {
        const float dt = Time::DeltaTime();
        // Iterates over a copy, so a change to the camera list during an update does not disturb
        // the loop.
        const std::vector<Camera*> cams = World().cameras;
        for (Camera* c : cams) c->UpdateBrain(dt);
        // Raised once after the loop, so listeners see the final pose of all cameras and not a
        // half-updated set.
        Camera::OnViewsUpdated().Raise();
    }
};

// ---- None -------------------------------------------------------------------------------------------
class NullDisplay final : public DisplayBase {
public:
    NullDisplay(int w, int h) : m_w(w), m_h(h) {
        // Switched off for as long as this display lives; the destructor turns it back on.
        World().drawing = false;
        Screen::SetSize(w, h);
        // Events are wanted even without a window: SDL turns SIGINT and SIGTERM into SDL_QUIT,
        // which PumpEvents reports. If this fails, the display works without events.
        m_events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    }
    ~NullDisplay() override {
        World().drawing = true;
        if (m_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    void PumpEvents(PlatformEvents& out) override {
        if (!m_events) return;
        SDL_Event e;
        // Drains the whole queue; events other than quit are dropped.
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) out.quit = true;
    }
    void Present() override {}
    bool SaveScreenshot(const std::string& path) override {
        LogWarning("Screenshot \"", path, "\" skipped: nothing is rendered (no-render mode)");
        return false;
    }
    bool ReadPixels(std::vector<std::uint8_t>&) override { return false; }
    int width() const override { return m_w; }
    int height() const override { return m_h; }
    DisplayMode mode() const override { return DisplayMode::None; }
    int lastDrawCalls() const override { return 0; }
    void Finish() override {}

private:
    int m_w, m_h;
    bool m_events = false;
};

// ---- Shared GL part ----------------------------------------------------------------------------------
class GlDisplay : public DisplayBase {
public:
    void Render() override {
        // Without a usable context the frame is skipped.
        if (!MakeCurrent()) return;
        m_renderer->RenderFrame();
    }
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        if (!MakeCurrent()) return false;
        return m_renderer->ReadPixels(rgba);
    }
    bool SaveScreenshot(const std::string& path) override {
        std::vector<std::uint8_t> px;
        if (!ReadPixels(px)) {
            LogWarning("Screenshot \"", path, "\" skipped: no frame rendered yet");
            return false;
        }
        return WritePng(path, m_renderer->width(), m_renderer->height(), px);
    }
    // The renderer is null until StartRenderer succeeds, so the getters answer with neutral values
    // until then.
    int width() const override { return m_renderer ? m_renderer->width() : 0; }
    int height() const override { return m_renderer ? m_renderer->height() : 0; }
    int lastDrawCalls() const override { return m_renderer ? m_renderer->drawCalls() : 0; }
    void SetRenderScale(float s) override {
        if (m_renderer) m_renderer->SetSceneScale(s);
    }
    float renderScale() const override { return m_renderer ? m_renderer->sceneScale() : 1.f; }
    void Finish() override {
        if (MakeCurrent()) glFinish();
    }

protected:
    // Binds this display's context to the calling thread and returns false if there is none. GL
    // work, including destroying the renderer, has to come after it.
    virtual bool MakeCurrent() = 0;
    // The context must already be current. ownTarget is true for the headless display, which has
    // no window framebuffer to draw into, and false for the window.
    bool StartRenderer(int w, int h, bool ownTarget) {
        gl::SetContextAlive(true);
        LogInfo("Renderer: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ",
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        m_renderer = std::make_unique<Renderer>();
        if (!m_renderer->Init(w, h, ownTarget)) {
            // Dropped here while the context is still current, so whatever Init had created can be
            // released.
            m_renderer.reset();
            return false;
        }
        // Set after Init succeeded, so a failed start leaves the old screen size in place.
        Screen::SetSize(w, h);
        return true;
    }
    // Called from the destructors of the derived classes and not from a GlDisplay destructor: by
    // then the derived part, with its context and its MakeCurrent, would be gone. It must come
    // before the context is deleted.
    void StopRenderer() {
        if (MakeCurrent()) m_renderer.reset();
        // Comes after the renderer is gone, so its own clean-up still sees a live context.
        gl::SetContextAlive(false);
    }
    std::unique_ptr<Renderer> m_renderer;
};

// ---- Headless (EGL surfaceless) -------------------------------------------------------------------------
#ifndef __EMSCRIPTEN__
class HeadlessDisplay final : public GlDisplay {
public:
    ~HeadlessDisplay() override {
        // Undoes Init in reverse. Each step is guarded because Init may have stopped at any point.
        if (m_ctx) {
            StopRenderer();
            // EGL puts off destroying a context that is still current, so it is released first.
            eglMakeCurrent(m_dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_dpy, m_ctx);
        }
        if (m_dpy != EGL_NO_DISPLAY) eglTerminate(m_dpy);
        if (m_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    bool Init(int w, int h) {
        m_events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        // Asking with EGL_NO_DISPLAY queries the client extensions, which is possible before a
        // display exists.
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            LogError("Headless display: EGL_MESA_platform_surfaceless is not available");
            return false;
        }
        m_dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_dpy == EGL_NO_DISPLAY || !eglInitialize(m_dpy, &major, &minor)) {
            LogError("Headless display: EGL initialisation failed (0x", static_cast<unsigned>(eglGetError()), ")");
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint cfgAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig cfg = nullptr;
        EGLint n = 0;
        // The list does not name a surface type, whose default asks for window support, so a
        // surfaceless platform may match nothing. n is then 0 and the context is created without a
        // config.
        eglChooseConfig(m_dpy, cfgAttrs, &cfg, 1, &n);
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        m_ctx = eglCreateContext(m_dpy, n > 0 ? cfg : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttrs);
        if (m_ctx == EGL_NO_CONTEXT) {
            LogError("Headless display: no OpenGL ES 3 context (0x", static_cast<unsigned>(eglGetError()), ")");
            // A null m_ctx is what the destructor and MakeCurrent read as no context.
            m_ctx = nullptr;
            return false;
        }
        if (!MakeCurrent()) return false;
        // The context is OpenGL ES; WindowDisplay may pass true here after falling back to desktop
        // GL.
        gl::SetDesktopGl(false);
        return StartRenderer(w, h, true);
    }
    void PumpEvents(PlatformEvents& out) override {
        if (!m_events) return;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) out.quit = true;
    }
    // Nothing is shown, but the frame is waited for: otherwise the software rasteriser queues frames
    // without bound and quitting waits for all of them.
    void Present() override { Finish(); }
    DisplayMode mode() const override { return DisplayMode::Headless; }

protected:
    bool MakeCurrent() override {
        if (!m_ctx) return false;
        // Skips the rebind when the context is already current, as this runs before each render,
        // read and finish.
        if (eglGetCurrentContext() == m_ctx) return true;
        if (!eglMakeCurrent(m_dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, m_ctx)) {
            LogError("Headless display: eglMakeCurrent failed");
            return false;
        }
        return true;
    }

private:
    EGLDisplay m_dpy = EGL_NO_DISPLAY;
    EGLContext m_ctx = nullptr;
    bool m_events = false;
};
#endif

// ---- Window (SDL) ----------------------------------------------------------------------------------------
class WindowDisplay final : public GlDisplay {
public:
    ~WindowDisplay() override {
        // The renderer goes first, then its context, then the window the context was made for, and
        // SDL video last. The guards cover an Init that stopped halfway.
        if (m_ctx) {
            StopRenderer();
            SDL_GL_DeleteContext(m_ctx);
        }
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    bool Init(const DisplayOptions& o) {
        // The mouse arrives as touches; real touches must not arrive twice as mouse events.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // Makes Android's back button arrive as the key SDLK_AC_BACK, which PumpEvents turns into
        // a back request, instead of closing the activity.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            LogError("Window display: SDL video failed: ", SDL_GetError());
            return false;
        }
        // Set after success, so the destructor quits the subsystems only if they were started.
        m_video = true;
#ifdef __EMSCRIPTEN__
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;  // WebCanvas picks the pixel density
#else
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
        // SDL reads these attributes when the window and context are created, so they have to be
        // set before that.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The frame is drawn straight into the window: an off-screen target plus a copy costs a
        // software rasteriser several milliseconds a frame.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        bool desktop = false;
        // First try OpenGL ES 3.0, second try desktop OpenGL 3.3 core. The loop ends as soon as a
        // context exists.
        for (int attempt = 0; attempt < 2 && !m_ctx; ++attempt) {
            desktop = attempt == 1;
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, desktop ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktop ? 3 : 0);
            // The window of the failed try was made for the other profile, so it is replaced.
            if (m_window) SDL_DestroyWindow(m_window);
            m_window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        o.width, o.height, flags);
            if (!m_window) {
                LogError("Window display: no window: ", SDL_GetError());
                return false;
            }
            m_ctx = SDL_GL_CreateContext(m_window);
            if (!m_ctx) LogWarning("Window display: ", desktop ? "OpenGL 3.3 core" : "OpenGL ES 3.0", " context failed: ", SDL_GetError());
        }
        if (!m_ctx) return false;
        SDL_GL_MakeCurrent(m_window, m_ctx);
        // Counts above 1 also give an interval of 1.
        SDL_GL_SetSwapInterval(Time::VSyncCount() > 0 ? 1 : 0);  // fails under Xvfb: harmless
        gl::SetDesktopGl(desktop);
        int w = 0, h = 0;
        // Asks for pixels and not the requested size: on a screen of double density a 1280 by 720
        // window can have 2560 by 1440.
        DrawableSize(w, h);
        return StartRenderer(w, h, false);
    }
    void PumpEvents(PlatformEvents& out) override {
        if (Input::textInputActive() != m_textInput) {  // on-screen keyboard follows the focused field
            m_textInput = Input::textInputActive();
            if (m_textInput) SDL_StartTextInput();
            else SDL_StopTextInput();
        }
#ifdef __EMSCRIPTEN__
        // The page may be resized, rotated or moved to a screen of another density at any time, and the
        // browser's back gesture arrives from the page's script.
        if (web::CanvasNeedsFit()) Resize();
        if (web::TakeBackRequest()) {
            out.back = true;
            Input::InjectBack();
        }
#endif
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: out.quit = true; break;
            // Several of these events can arrive for one change of state; SetPaused lets the first
            // through and ignores the repeats.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
            case SDL_APP_TERMINATING: SetPaused(true, out); break;  // a closing page: save while we can
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND: SetPaused(false, out); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.quit = true;
                else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) SetPaused(true, out);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED) SetPaused(false, out);
#ifdef __EMSCRIPTEN__
                // A browser tab that is hidden is the web's minimised window.
                else if (e.window.event == SDL_WINDOWEVENT_HIDDEN) SetPaused(true, out);
                else if (e.window.event == SDL_WINDOWEVENT_SHOWN) SetPaused(false, out);
#endif
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resize();
                break;
            case SDL_KEYDOWN:
                // Holding the key gives one back request, as repeats are ignored. Backspace and
                // Return below do repeat while held.
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) {
                    out.back = true;
                    // Back goes out twice, as a flag for the caller and as input for whoever reads
                    // Input.
                    Input::InjectBack();
                } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                    Input::InjectKey(Key::Backspace);
                } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
                    Input::InjectKey(Key::Return);
                }
                break;
            // Carries finished text, so layouts and input methods are already applied; SDL sends
            // it while text input is on.
            case SDL_TEXTINPUT: Input::InjectText(e.text.text); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            // The mouse comes through here too, because of the hints set in Init.
            case SDL_FINGERUP: Finger(e.tfinger, e.type); break;
            default: break;
            }
        }
    }
    void Present() override {
        // Before the first frame the back buffer holds nothing defined, so it is not shown.
        if (!MakeCurrent() || !m_renderer || !m_renderer->hasFrame()) return;
        SDL_GL_SwapWindow(m_window);
    }
    // The back buffer is undefined after a swap: draw the same frame again and read it before the next.
    bool ReadPixels(std::vector<std::uint8_t>& rgba) override {
        if (!MakeCurrent() || !m_renderer || !m_renderer->hasFrame()) return false;
        m_renderer->RenderFrame();
        return m_renderer->ReadPixels(rgba);
    }
    DisplayMode mode() const override { return DisplayMode::Window; }

protected:
    bool MakeCurrent() override {
        if (!m_ctx) return false;
        if (SDL_GL_GetCurrentContext() != m_ctx) SDL_GL_MakeCurrent(m_window, m_ctx);
        return true;
    }

private:
    void SetPaused(bool paused, PlatformEvents& out) {
        // Repeated reports of the same state stop here.
        if (paused == m_paused) return;
        m_paused = paused;
        // Adds up over one pump: a pause followed by a resume gives 1 - 1 = 0, so the caller sees
        // no change.
        out.pauseChange += paused ? 1 : -1;
    }
    // The pixels the window shows. In a browser: the canvas's backing store, sized by WebCanvas.
    void DrawableSize(int& w, int& h) {
#ifdef __EMSCRIPTEN__
        web::FitCanvas(w, h);
#else
        SDL_GL_GetDrawableSize(m_window, &w, &h);
#endif
    }
    void Resize() {
        int w = 0, h = 0;
        DrawableSize(w, h);
        // A minimised window can report a size of 0, which is ignored. Screen follows only when
        // the renderer took the new size, so the two stay equal.
        if (w > 0 && h > 0 && MakeCurrent() && m_renderer->Resize(w, h)) Screen::SetSize(w, h);
    }
    void Finger(const SDL_TouchFingerEvent& f, Uint32 type) {
        // Finger ids are distinct within one touch device, so the device id is part of the key.
        const auto key = std::make_pair(static_cast<long long>(f.touchId), static_cast<long long>(f.fingerId));
        auto it = m_fingers.find(key);
        if (type == SDL_FINGERDOWN && it == m_fingers.end()) {
            int id = 0;  // the smallest free id, so the first finger is 0
            // The map is not ordered by id, so the search starts over after each step up. With 0
            // and 2 in use, 0 is found taken, 1 is then found free and is used.
            for (bool taken = true; taken; ) {
                taken = false;
                for (auto& [k, v] : m_fingers) if (v == id) { taken = true; ++id; break; }
            }
            it = m_fingers.emplace(key, id).first;
        }
        // A move or release whose press was not seen has no id and is dropped.
        if (it == m_fingers.end()) return;
        // Normalised window coordinates, y down; the engine's screen is pixels with y up.
        const glm::vec2 p(f.x * static_cast<float>(Screen::Width()), (1.f - f.y) * static_cast<float>(Screen::Height()));
        const TouchPhase ph = type == SDL_FINGERDOWN ? TouchPhase::Began : type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
        Input::InjectTouch(it->second, ph, p);
        // Erased after the Ended event went out, since that still needs the id; the number is then
        // free for the next finger.
        if (type == SDL_FINGERUP) m_fingers.erase(it);
    }

    SDL_Window* m_window = nullptr;
    bool m_textInput = true;  // SDL starts with text input on; the first pump turns it off
    SDL_GLContext m_ctx = nullptr;
    bool m_video = false;
    bool m_paused = false;
    // The fingers now down, with the small id each one keeps until it is lifted.
    std::map<std::pair<long long, long long>, int> m_fingers;
};
}  // namespace

Display* Display::Current() { return g_current; }

bool Display::Draws() {
    const Display* d = Current();
    // Having no display at all counts as drawing; only the no-render mode says no.
    return !d || d->mode() != DisplayMode::None;
}

void Display::SetProgramCacheDir(std::string dir) { gl::SetProgramCacheDir(std::move(dir)); }

Display* Display::Create(Engine& engine, const DisplayOptions& opts) {
    // Each of w and h falls back by itself: 800 by 0 becomes 800 by 720.
    const int w = opts.width > 0 ? opts.width : 1280, h = opts.height > 0 ? opts.height : 720;
    switch (opts.mode) {
    case DisplayMode::None: {
        LogInfo("Display: none (no rendering)");
        // The engine takes ownership; the returned pointer is for use, not for deletion.
        return engine.AddSystem<Display>(std::make_unique<NullDisplay>(w, h));
    }
    case DisplayMode::Headless: {
#ifdef __EMSCRIPTEN__
        LogError("Display: a browser has no headless rendering; the page's canvas is the window");
        return nullptr;
#else
        auto d = std::make_unique<HeadlessDisplay>();
        // On failure d is destroyed on return, which undoes the partial setup and clears the
        // current display again.
        if (!d->Init(w, h)) {
            LogError("Display: headless rendering is unavailable");
            return nullptr;
        }
        LogInfo("Display: headless ", w, "x", h);
        return engine.AddSystem<Display>(std::move(d));
#endif
    }
    case DisplayMode::Window: {
        auto d = std::make_unique<WindowDisplay>();
        if (!d->Init(opts)) {
            LogError("Display: no window could be opened");
            return nullptr;
        }
        LogInfo("Display: window ", d->width(), "x", d->height());
        return engine.AddSystem<Display>(std::move(d));
    }
    }
    // Reached when the mode is none of the three values handled above.
    return nullptr;
}

}  // namespace eng
