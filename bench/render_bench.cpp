// Cost of one 1280x720 frame on the headless renderer: ground strip mesh, a car-sized group of
// objects, trees, trail, particles and an overlay with text. Run with LP_NUM_THREADS=2.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/VirtualCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {
using namespace eng;

// Five strips along a hilly outline, like the race ground.
std::shared_ptr<Mesh> Ground(int samples) {
    auto m = std::make_shared<Mesh>();
    m->SetSubMeshCount(5);
    std::vector<glm::vec3> v;
    const float W = 4.f;
    struct Strip { glm::vec3 a, b; bool windA; };
    // The strips keep separate vertices even where their edges coincide, so no index is shared
    // across a crease and the normals of two strips are not blended through one.
    std::vector<std::vector<glm::vec3>> strips(5);
    for (int i = 0; i < samples; ++i) {
        // Spreads the samples from x = -40 to 160, both ends included; 400 samples lie about 0.5
        // apart. At least two are needed, since one would divide by zero.
        const float x = -40.f + 200.f * static_cast<float>(i) / static_cast<float>(samples - 1);
        const float y = 2.f * std::sin(x * 0.15f) + std::sin(x * 0.6f) * 0.4f;
        // Each sample adds a pair of vertices to every strip. Strip 0 is the level top, 1 and 2
        // are the shoulders on either side, and 3 and 4 carry the side at negative z, where the
        // camera sits, down to 23.5 below the top. The other side has no such drop.
        strips[0].insert(strips[0].end(), {{x, y, -1.6f}, {x, y, W + 1.6f}});
        strips[1].insert(strips[1].end(), {{x, y, -1.6f}, {x, y - 0.5f, -2.6f}});
        strips[2].insert(strips[2].end(), {{x, y, W + 1.6f}, {x, y - 0.5f, W + 2.6f}});
        strips[3].insert(strips[3].end(), {{x, y - 0.5f, -2.6f}, {x, y - 3.5f, -5.6f}});
        strips[4].insert(strips[4].end(), {{x, y - 3.5f, -5.6f}, {x, y - 23.5f, -10.6f}});
    }
    // In strips 0 and 2 the second vertex of a pair lies at the larger z, in the others at the
    // smaller. Reversing the winding to match keeps the faces turned upwards and outwards in all
    // five; a wrong entry would turn a strip over.
    const bool windA[5] = {true, false, true, false, false};
    const auto n = static_cast<std::uint32_t>(strips[0].size());
    for (int s = 0; s < 5; ++s) {
        v.insert(v.end(), strips[static_cast<size_t>(s)].begin(), strips[static_cast<size_t>(s)].end());
        std::vector<std::uint32_t> t;
        // The strips are joined into one vertex list and have equal length, so strip s starts at s
        // * n. With 400 samples n is 800 and strip 2 starts at 1600.
        const std::uint32_t b = static_cast<std::uint32_t>(s) * n;
        // Stops one pair early, because a quad needs the next pair too: 800 vertices give 399
        // quads. Adding to k instead of subtracting from the unsigned n avoids wrapping round when
        // n is 0.
        for (std::uint32_t k = 0; k + 2 < n; k += 2) {
            const std::uint32_t a = b + k;
            // For the first quad of strip 0 this gives the triangles 0, 1, 2 and 1, 3, 2.
            if (windA[s]) t.insert(t.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
            else t.insert(t.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
        m->SetTriangles(std::move(t), s);
    }
    m->SetVertices(std::move(v));
    // Normals and bounds are derived from the geometry, so they come after both the triangles and
    // the vertices are set.
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// Owns the engine and keeps plain pointers to what the benchmark touches each frame. They are null
// until Build has returned true, so nothing may use them before that.
struct Scene {
    std::unique_ptr<Engine> engine;
    Display* display = nullptr;
    Object* car = nullptr;
    Text* speed = nullptr;

    bool Build() {
        Log::SetConsole(false);
        EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<Engine>(cfg);
        display = Display::Create(*engine, {DisplayMode::Headless, 1280, 720, "bench"});
        // Without a display Build gives up before it creates any object, and the benchmark is
        // skipped instead of failing.
        if (!display) return false;
        Object::Create("Camera")->AddComponent<Camera>();

        auto* ground = Object::Create("Ground");
        std::vector<std::shared_ptr<Material>> mats;
        // One colour per submesh in strip order: the top, the two shoulders alike, then the two
        // strips of the falling side. The order must follow the strips in Ground.
        const Color colours[5] = {{0.45f, 0.7f, 0.3f, 1}, {0.4f, 0.6f, 0.25f, 1}, {0.4f, 0.6f, 0.25f, 1},
                                  {0.5f, 0.38f, 0.25f, 1}, {0.42f, 0.3f, 0.2f, 1}};
        for (const Color& c : colours) mats.push_back(Material::Create(c));
        auto* gr = ground->AddComponent<MeshRenderer>();
        gr->mesh = Ground(400);
        gr->SetSharedMaterials(mats);

        car = Object::Create("Car");
        car->transform().SetPosition({0.f, 2.8f, 2.f});
        car->AddComponent<MeshRenderer>(Mesh::Box({3.f, 1.f, 1.6f}), Material::Create({0.85f, 0.2f, 0.15f, 1}));
        // One mesh and one material serve all four wheels, and the trees below share theirs in the
        // same way.
        auto wheel = Mesh::Cylinder(0.55f, 0.5f, 24);
        auto tyre = Material::Create({0.1f, 0.1f, 0.1f, 1});
        for (float x : {-1.1f, 1.1f})
            for (float z : {-0.8f, 0.8f}) {
                // The wheels are children of the car, so moving the car alone carries them along,
                // as it does the trail and the dust.
                auto* w = Object::Create("Wheel", &car->transform());
                w->transform().SetLocalPosition({x, -0.6f, z});
                w->AddComponent<MeshRenderer>(wheel, tyre);
            }
        // The race view: a virtual camera at the configured offset, turned towards the car.
        auto* vcam = Object::Create("RaceCamera")->AddComponent<VirtualCamera>();
        vcam->SetFollow(&car->transform());
        vcam->SetLookAt(&car->transform());
        vcam->followOffset = {-12.37f, 4.37f, -15.52f};
        auto* trailObj = Object::Create("Trail", &car->transform());
        trailObj->transform().SetLocalPosition({-1.1f, -1.1f, 0.f});
        auto* trail = trailObj->AddComponent<TrailRenderer>();
        trail->time = 0.5f;
        trail->SetWidths(0.3f, 0.f);
        trail->SetColors({0, 0, 0, 0.65f}, {0, 0, 0, 0});
        auto* dust = Object::Create("Dust", &car->transform());
        auto* ps = dust->AddComponent<ParticleSystem>();
        // At 60 a second and lifetimes of 0.5 to 1 second, between 30 and 60 particles are alive
        // once emission is steady.
        ps->rateOverTime = 60.f;
        ps->startLifetime = FloatRange(0.5f, 1.f);
        ps->startSize = FloatRange(0.3f, 0.8f);
        ps->startColor = ColorRange({0.6f, 0.5f, 0.4f, 0.6f});
        auto treeMat = Material::Create({0.2f, 0.5f, 0.2f, 1});
        auto tree = Mesh::Sphere(1.2f, 12);
        for (int i = 0; i < 12; ++i) {
            auto* t = Object::Create("Tree");
            // The row runs from x = -20 to 46, at a z just beyond the far shoulder, which ends at
            // 6.6.
            t->transform().SetPosition({-20.f + 6.f * static_cast<float>(i), 2.5f, 7.7f});
            t->AddComponent<MeshRenderer>(tree, treeMat);
        }

        auto* canvasObj = Object::Create("HUD");
        canvasObj->AddComponent<Canvas>();
        auto* bar = Object::Create("Progress", &canvasObj->transform());
        bar->AddComponent<RectTransform>()->SetAnchored({0.5f, 0.95f}, {900.f, 30.f});
        auto* img = bar->AddComponent<Image>();
        img->type = ImageType::Filled;
        img->fillAmount = 0.4f;
        auto* title = Object::Create("Title", &canvasObj->transform());
        title->AddComponent<RectTransform>()->SetAnchored({0.5f, 0.85f}, {1200.f, 120.f});
        auto* t = title->AddComponent<Text>();
        t->text = "LEVEL 12";
        t->fontSize = 90.f;
        t->font = Font::DefaultBold();
        auto* coins = Object::Create("Coins", &canvasObj->transform());
        coins->AddComponent<RectTransform>()->SetAnchored({0.95f, 0.95f}, {400.f, 80.f});
        speed = coins->AddComponent<Text>();
        speed->fontSize = 60.f;
        speed->alignment = TextAlignment::MiddleRight;
        // First frames pay shader compilation and glyph rasterisation.
        for (int i = 0; i < 3; ++i) engine->Frame(0);
        display->Finish();
        return true;
    }
};

void BM_RenderFrame720p(benchmark::State& state) {
    // Set before Build, so that whatever the scene loads is looked up in the source data.
    Files::SetAssetsPath(std::string(RIDGE_SOURCE_DATA_DIR));
    Scene scene;
    if (!scene.Build()) {
        state.SkipWithError("headless display unavailable");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The car moves on every frame, so the following camera and the trail have new work each
        // time. It travels in a straight line and does not follow the hills.
        scene.car->transform().Translate({0.05f, 0.f, 0.f});
        // The text differs from frame to frame but keeps four digits, running from 1001 to 1099
        // and then back to 1000, so its cost does not grow with the run.
        scene.speed->text = std::to_string(1000 + frame % 100);
        scene.engine->Frame(0);
        // Called inside the timed part, so the drawing it completes counts towards this frame.
        scene.display->Finish();
    }
    state.counters["draw_calls"] = scene.display->lastDrawCalls();
    // Written after the loop and only when the variable is set, so a screenshot does not affect
    // the timing.
    if (const char* shot = std::getenv("RIDGE_BENCH_SCREENSHOT")) scene.display->SaveScreenshot(shot);
}
// Each of the five repetitions runs the function anew with its own scene, and the library adds the
// mean, median and deviation across them.
BENCHMARK(BM_RenderFrame720p)->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(1.0);

}  // namespace
