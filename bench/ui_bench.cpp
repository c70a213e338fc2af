// Cost of the menu UI without drawing: a shop-sized page (grid of 40 push buttons with labels under a
// mask, layout every frame, the event system and a held finger), and a raycast over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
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

// Glyph atlas memory a menu screen's labels need: two dozen sizes (labels shrink to fit their
// buttons), upper-case titles, mixed-case body text and figures. The counter is the bytes of the
// distinct atlas pages the laid-out text samples; the time is laying it all out again (glyphs cached).
static void BM_UiMenuLabelAtlases(benchmark::State& state) {
    eng::Log::SetConsole(false);
    eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
    std::shared_ptr<eng::Font> font = eng::Font::Load(eng::Files::Asset("fonts/DejaVuSans-Bold.ttf"));
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    const char* labels[] = {"PLAY", "RANK 3", "SHOP", "DAILY GIFT", "CLAIM", "EQUIP", "Mud Claw", "Snow Sled Peaks",
                            "Race the slopes", "CHOOSE YOUR FLAG", "Tap the flag of your nation", "1,250", "x2", "YOU"};
    const auto layOut = [&] {
        std::vector<const eng::Texture*> pages;
        int size = 14;
        for (int k = 0; k < 24; ++k, size += 3)
            for (const char* text : labels) {
                const eng::Font::Layout lay = font->LayoutText(text, size, {2000.f, 400.f}, eng::TextAlignment::MiddleCenter, false);
                for (const eng::GlyphQuad& q : lay.quads) {
                    const eng::Texture* page = font->AtlasPage(size, q.page).get();
                    if (page && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
                }
            }
        return pages;
    };
    std::vector<const eng::Texture*> pages = layOut();
    for (auto _ : state) benchmark::DoNotOptimize(layOut());
    double bytes = 0;
    for (const eng::Texture* p : pages) bytes += static_cast<double>(p->pixels().size());
    state.counters["atlas_pages"] = static_cast<double>(pages.size());
    state.counters["atlas_kib"] = bytes / 1024.0;
    eng::Log::SetConsole(true);
}
BENCHMARK(BM_UiMenuLabelAtlases)->Unit(benchmark::kMicrosecond);
