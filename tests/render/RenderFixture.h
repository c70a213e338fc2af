#pragma once
// An engine with a headless display (EGL, no window system) for rendering tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"

namespace rtest {

// Reads the pixel at (x, y) from the bottom-left of a top-row-first RGBA image.
inline glm::ivec4 PixelAt(const std::vector<std::uint8_t>& rgba, int w, int h, int x, int y) {
    const size_t i = (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The repository's data/ folder, found from this file's place in the tree.
inline std::string DataDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/tests/")) + "/data";
}

inline bool Near(glm::ivec4 a, glm::ivec4 b, int tol = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tol) return false;
    return true;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 180;

    void SetUp() override {
        eng::Log::SetConsole(false);
        eng::Files::SetAssetsPath(DataDir());
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        display = eng::Display::Create(*engine, {eng::DisplayMode::Headless, kW, kH, "test"});
        ASSERT_NE(display, nullptr) << "headless EGL rendering must work without a window system";
    }
    void TearDown() override {
        engine.reset();
        eng::Log::SetConsole(true);
    }

    // A camera at (0, 0, -10) looking along +z with an unlit black background.
    eng::Camera* MakeCamera(glm::vec3 pos = {0.f, 0.f, -10.f}) {
        auto* o = eng::Object::Create("Camera");
        o->transform().SetPosition(pos);
        auto* cam = o->AddComponent<eng::Camera>();
        cam->clearColor = {0.f, 0.f, 0.f, 1.f};
        return cam;
    }

    std::vector<std::uint8_t> Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Frame(0);
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(display->ReadPixels(px));
        return px;
    }

    std::unique_ptr<eng::Engine> engine;
    eng::Display* display = nullptr;
};

}  // namespace rtest
