// The three display modes, created the way the game's runner creates them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"

using namespace eng;

namespace {
// Gives each test its own engine, so objects, input state and the display made in one test do not
// carry into the next. Tests hold the Display as a raw pointer and never delete it.
class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsole(false);
        EngineConfig cfg;
        // A fixed step keeps a frame independent of how long the machine takes to draw it.
        cfg.fixedDt = true;
        engine = std::make_unique<Engine>(cfg);
    }
    void TearDown() override {
        // The engine goes first, while the console is still off, so anything it logs on shutdown
        // stays out of the test output.
        engine.reset();
        Log::SetConsole(true);
    }
    std::unique_ptr<Engine> engine;
};
}  // namespace

TEST_F(DisplayModesTest, WindowRendersAndPresentsOnAnOffscreenVideoDriver) {
    // SDL's offscreen driver runs the real window code path with no window system.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL picks its video driver when its video part starts, so the variable must be set before
    // this call. It is unset straight after, so later tests in the process do not inherit it.
    Display* d = Display::Create(*engine, {DisplayMode::Window, 400, 240, "test"});
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode(), DisplayMode::Window);
    EXPECT_EQ(Display::Current(), d);
    EXPECT_EQ(d->width(), 400);
    EXPECT_EQ(Screen::Width(), 400);
    Object::Create("Camera")->AddComponent<Camera>()->clearColor = {1.f, 0.f, 0.f, 1.f};
    PlatformEvents ev;
    d->PumpEvents(ev);
    EXPECT_FALSE(ev.quit);
    engine->Frame(0);
    d->Present();
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(d->ReadPixels(px));
    ASSERT_EQ(px.size(), 400u * 240u * 4u);
    // With nothing but the clear colour in the scene, any pixel would do: the first one must read
    // red 255, green 0.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
}

// A window draws into its own back buffer, headless into a framebuffer of its own: the same scene
// (a sky gradient, a background plane behind a box drawn first) must give the same pixels.
TEST_F(DisplayModesTest, WindowAndHeadlessDrawTheSamePicture) {
    // Builds the scene from scratch in the given mode and returns its RGBA bytes. ASSERT macros
    // need a void function, so a display that cannot be created yields an empty vector, which the
    // size checks below turn into a failure.
    const auto draw = [&](DisplayMode mode) {
        // Assigning alone would construct the new engine while the old one still lived; the reset
        // makes sure that two never overlap.
        engine.reset();
        engine = std::make_unique<Engine>(EngineConfig{.fixedDt = true});
        if (mode == DisplayMode::Window) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Display* d = Display::Create(*engine, {mode, 320, 180, "test"});
        unsetenv("SDL_VIDEODRIVER");
        std::vector<std::uint8_t> px;
        if (!d) return px;
        auto* cam = Object::Create("Camera")->AddComponent<Camera>();
        cam->transform().SetPosition({0.f, 0.f, -10.f});
        cam->clearFlags = ClearFlags::Gradient;
        cam->clearColor = {0.9f, 0.6f, 0.2f, 1.f};
        cam->clearColorTop = {0.1f, 0.3f, 0.8f, 1.f};
        Object::Create("Box")->AddComponent<MeshRenderer>(Mesh::Box({2.f, 2.f, 2.f}), Material::Create({0.2f, 0.8f, 0.3f, 1.f}, true));
        auto back = Material::Create({0.5f, 0.2f, 0.6f, 1.f}, false);
        back->renderQueue = RenderQueue::Background;
        auto* plane = Object::Create("Back");
        plane->transform().SetPosition({-3.f, 0.f, 20.f});
        plane->AddComponent<MeshRenderer>(Mesh::Box({12.f, 6.f, 0.1f}), back);
        engine->Frame(0);
        d->Present();
        d->ReadPixels(px);
        return px;
    };
    const std::vector<std::uint8_t> window = draw(DisplayMode::Window);
    const std::vector<std::uint8_t> headless = draw(DisplayMode::Headless);
    ASSERT_EQ(window.size(), 320u * 180u * 4u);
    ASSERT_EQ(headless.size(), window.size());
    int differ = 0;
    for (size_t i = 0; i < window.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(window[i + c] - headless[i + c]) > 2) { ++differ; break; }
    EXPECT_EQ(differ, 0) << "pixels differing between the window and headless";
    // Something of each layer is on screen: sky at the top, the background plane left, the box centre.
    const auto at = [&](int x, int yFromTop) { return &headless[(static_cast<size_t>(yFromTop) * 320 + x) * 4]; };
    // This also catches a picture that is upside down: the top colour has blue 0.8, about 204,
    // while the bottom colour has 0.2, about 51.
    EXPECT_GT(at(2, 0)[2], 150);     // sky top: blue
    EXPECT_GT(at(60, 90)[0], 100);   // background plane: purple
    EXPECT_GT(at(60, 90)[2], 100);
    // Green above 120 with red below it singles out the box: the plane is about 127 red and 51
    // green, and the sky halfway up about 127 red and 115 green.
    EXPECT_GT(at(160, 90)[1], 120);  // box: green
    EXPECT_LT(at(160, 90)[0], 120);
}

// Screen size and touches must work with no picture behind them, while reading pixels reports
// failure instead of returning an empty image.
TEST_F(DisplayModesTest, NoneModeIsANoOpThatStillDrivesInput) {
    Display* d = Display::Create(*engine, {DisplayMode::None, 800, 450});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode(), DisplayMode::None);
    EXPECT_EQ(Screen::Width(), 800);
    Object::Create("Camera")->AddComponent<Camera>();
    Input::InjectTouch(0, TouchPhase::Began, {10.f, 10.f});
    // The injected touch is checked only after a frame has run, as game code would see it.
    engine->Frame(0);
    d->Present();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    std::vector<std::uint8_t> px;
    EXPECT_FALSE(d->ReadPixels(px));
    EXPECT_EQ(d->lastDrawCalls(), 0);
}

TEST_F(DisplayModesTest, HeadlessFramesWithoutACameraAreBlack) {
    Display* d = Display::Create(*engine, {DisplayMode::Headless, 64, 32});
    ASSERT_NE(d, nullptr);
    engine->Frame(0);
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(d->ReadPixels(px));
    // The three bytes add up as int and cannot wrap, so a sum of 0 means each is 0. Alpha is left
    // out, and ASSERT stops at the first bad pixel instead of reporting up to 2048.
    for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0);
}

TEST_F(DisplayModesTest, WindowEventsBecomePlatformEventsAndTouches) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Display* d = Display::Create(*engine, {DisplayMode::Window, 400, 200, "test"});
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(d, nullptr);
    // SDL copies the event into its queue and returns 1 when it was added, so the same variable
    // can be changed and pushed again. A failed ASSERT in here leaves only the lambda, not the
    // test.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    SDL_Event e{};

    // A mouse press arrives as a finger of the mouse's touch device, in normalised window
    // coordinates with y down; the engine sees pixels with y up.
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = SDL_MOUSE_TOUCHID;
    e.tfinger.fingerId = 0;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    push(e);
    PlatformEvents ev;
    d->PumpEvents(ev);
    engine->Frame(0);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // x is 0.25 * 400 = 100; y is flipped, (1 - 0.25) * 200 = 150. Without the flip it would be
    // 50.
    EXPECT_NEAR(Input::GetTouch(0).position.x, 100.f, 1e-3f);
    EXPECT_NEAR(Input::GetTouch(0).position.y, 150.f, 1e-3f);
    // Only the type changes: the touch and finger ids stay, so the release belongs to the finger
    // that went down.
    e.type = SDL_FINGERUP;
    push(e);
    d->PumpEvents(ev);
    engine->Frame(0);
    // A finished touch can still be read during the frame that reports its end.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // Background twice counts once; back key; window close.
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    push(bg);
    bg.type = SDL_APP_DIDENTERBACKGROUND;
    push(bg);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    // A fresh struct for each pump, so the values below come from these events and not from an
    // earlier call.
    PlatformEvents ev2;
    d->PumpEvents(ev2);
    // 1 means going to the background and -1 coming back; both background events arrive in one
    // pump and must not add up to 2.
    EXPECT_EQ(ev2.pauseChange, 1);
    EXPECT_TRUE(ev2.back);
    EXPECT_FALSE(ev2.quit);
    // The back key shows in the pumped events at once, but is checked through Input only after a
    // frame.
    engine->Frame(0);
    EXPECT_TRUE(Input::backPressed());
    bg.type = SDL_APP_DIDENTERFOREGROUND;
    push(bg);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    PlatformEvents ev3;
    d->PumpEvents(ev3);
    EXPECT_EQ(ev3.pauseChange, -1);
    EXPECT_TRUE(ev3.quit);
}
