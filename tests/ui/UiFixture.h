/*
 * Gives every UI test a fresh engine with fixed time steps, so that frame counts stand for known
 * times. SetUp builds the engine first, then the canvas and event system; tests hang their own
 * rectangles and images under canvasObj. Tap injects touches and runs the frames that carry them,
 * so its effects can be checked once it returns.
 */
#pragma once
// An engine without a display on a 1920x1080 screen, a canvas whose units are pixels, and taps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

// The pixel at (x, y) from the bottom-left of a top-row-first RGBA image.
inline glm::ivec4 Pixel(const std::vector<std::uint8_t>& rgba, int w, int h, int x, int y) {
    // Rows are stored from the top, so y is flipped: in a 400 x 200 image (60, 185) lies in row
    // 14, at byte (14 * 400 + 60) * 4 = 22640.
    const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetConsole(false);
        eng::Screen::SetSize(1920, 1080);
        eng::Input::Reset();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        canvasObj = MakeCanvas("Canvas", 0);
        eng::Object::Create("EventSystem")->AddComponent<eng::EventSystem>();
    }
    void TearDown() override {
        engine.reset();
        eng::Input::Reset();
        eng::Log::SetConsole(true);
    }

    static eng::Object* MakeCanvas(const char* name, int order) {
        eng::Object* o = eng::Object::Create(name);
        auto* c = o->AddComponent<eng::Canvas>();
        c->referenceResolution = {1920.f, 1080.f};
        c->sortingOrder = order;
        return o;
    }
    // A rectangle with its bottom-left corner at (x, y) of its parent, w x h canvas units.
    static eng::Object* Rect(const char* name, eng::Object* parent, float x, float y, float w, float h) {
        eng::Object* o = eng::Object::Create(name, &parent->transform());
        auto* rt = o->AddComponent<eng::RectTransform>();
        // With both anchors on one point sizeDelta is the whole size, and the zero pivot makes
        // anchoredPosition the bottom-left corner.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.f, 0.f};
        rt->sizeDelta = {w, h};
        rt->anchoredPosition = {x, y};
        return o;
    }
    static eng::Image* Box(const char* name, eng::Object* parent, float x, float y, float w, float h) {
        return Rect(name, parent, x, y, w, h)->AddComponent<eng::Image>();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }
    // A negative release.x means none was given, and the finger lifts where it landed.
    void Tap(glm::vec2 p, glm::vec2 release = {-1.f, -1.f}) {
        eng::Input::InjectTouch(7, eng::TouchPhase::Began, p);
        Frames(1);
        eng::Input::InjectTouch(7, eng::TouchPhase::Ended, release.x < 0.f ? p : release);
        Frames(2);
    }

    std::unique_ptr<eng::Engine> engine;
    eng::Object* canvasObj = nullptr;
};

}  // namespace uitest
