// Cost of the menu UI without drawing: a shop-sized page (grid of 40 push buttons with labels under a
// mask, layout every frame, the event system and a held finger), and a raycast over it.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"

namespace {
struct ShopPage {
    std::unique_ptr<eng::Engine> engine;
    ShopPage() {
        eng::Log::SetConsole(false);
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Screen::SetSize(1920, 1080);
        eng::Input::Reset();
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        eng::Object* canvas = UiFactory::MakeCanvas("Canvas", 0);
        eng::Object* view = UiFactory::MakeRect("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {1600, 800});
        view->AddComponent<eng::RectMask>();
        auto* grid = view->AddComponent<eng::GridLayoutGroup>();
        grid->cellSize = {300, 180};
        grid->spacing = {20, 20};
        for (int i = 0; i < 40; ++i)
            UiFactory::MakeButton("SkinBtn" + std::to_string(i), view, {0.5f, 0.5f}, {300, 180}, {}, "SKIN", {0.2f, 0.5f, 0.8f, 1.f})
                ->m_isBouncing = (i % 4 == 0);
        engine->Frame(0);
    }
    ~ShopPage() {
        engine.reset();
        eng::Log::SetConsole(true);
    }
};
}  // namespace

static void BM_UiShopPageFrame(benchmark::State& state) {
    ShopPage page;
    eng::Input::InjectTouch(2, eng::TouchPhase::Began, {960, 540});
    for (auto _ : state) page.engine->Frame(0);
    eng::Input::Reset();
}
BENCHMARK(BM_UiShopPageFrame)->Unit(benchmark::kMicrosecond);

static void BM_UiRaycastShopPage(benchmark::State& state) {
    ShopPage page;
    float x = 200.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eng::EventSystem::HandlerAt({x, 540.f}));
        x = x > 1700.f ? 200.f : x + 37.f;
    }
}
BENCHMARK(BM_UiRaycastShopPage)->Unit(benchmark::kMicrosecond);
