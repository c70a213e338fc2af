// Headless pictures of an IO-mode start grid with name tags, and of the podium; written to /tmp for
// a look. The checks make sure something was drawn and that the fade really covers the screen.
#include <set>

#include <engine/render/Camera.h>
#include <engine/render/Display.h>

#include "car/CarFixture.h"
#include "race/camera/Podium.h"
#include "race/opponents/FakeId.h"
#include "race/opponents/NicknameGenerator.h"
#include "race/opponents/OpponentSpawner.h"
#include "track/effects/FXManager.h"

using namespace car_test;

namespace {

constexpr int kW = 960, kH = 540;

// Builds the engine itself instead of letting CarWorld do it, with a fixed frame time so pictures
// are repeatable, then adds physics, tweens and the display. The display may be null where
// headless rendering is unavailable, so a test must check it before use.
struct Picture {
    CarWorld w{false};
    eng::Display* display = nullptr;
    Picture() {
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        w.engine = std::make_unique<eng::Engine>(cfg);
        eng::Time::SetFixedDeltaTime(1.f / 90.f);
        w.world = w.engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        w.engine->AddSystem(std::make_unique<eng::TweenManager>());
        display = eng::Display::Create(*w.engine, {eng::DisplayMode::Headless, kW, kH, "opponents"});
        w.config.game.cohortFakeMulti = 1;
    }
    // Counts distinct colours in every seventh pixel (4 bytes x 7), packing red, green and blue
    // and ignoring alpha. A failed read returns 0, which fails each of the checks made on it.
    int Colours() {
        std::vector<std::uint8_t> px;
        if (!display->ReadPixels(px)) return 0;
        std::set<std::uint32_t> seen;
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 7)
            seen.insert(static_cast<std::uint32_t>(px[i]) << 16 | static_cast<std::uint32_t>(px[i + 1]) << 8 | px[i + 2]);
        return static_cast<int>(seen.size());
    }
};

TEST(OpponentPictures, StartGridWithTagsThenTheFade) {
    Picture p;
    if (!p.display) GTEST_SKIP() << "no headless rendering here";
    p.w.Track({.length = 300.f, .ramp = false});
    CarController* player = p.w.Spawn({0.f, 3.f});
    CarTestTrack::AddFollowCamera(player->transform(), {6.f, 5.f, -30.f}, 45.f);
    eng::Object* labels = eng::Object::Create("Labels");
    FakeId* mine = FakeId::Create(&labels->transform(), &p.w.ops);
    mine->Init(player);
    OpponentSpawnContext ctx;
    ctx.labels = &labels->transform();
    ctx.content = &p.w.ops;
    ctx.player = player;
    ctx.arrival = {280.f, 0.f};
    ctx.count = 2;
    // The player comes first and two opponents are asked for, so the loop below has its three cars
    // and gives them ranks 3, 2 and 1, leaving the player last.
    std::vector<CarController*> cars{player};
    for (CarController* c : SpawnOpponents(ctx)) cars.push_back(c);
    for (int i = 0; i < 3; ++i) cars[static_cast<size_t>(i)]->UpdateRank(3 - i);
    p.w.racing = false;  // on the grid, waiting for the start
    p.w.Frames(30);
    ASSERT_TRUE(p.display->SaveScreenshot("/tmp/opponents_grid.png"));
    EXPECT_GT(p.Colours(), 40);

    FXManager* fx = FXManager::Create(nullptr, &p.w.config);
    fx->FadeIn();
    p.w.Seconds(1.0);
    ASSERT_TRUE(p.display->SaveScreenshot("/tmp/opponents_faded.png"));
    // Exactly one colour also rules out a fade that is still partly transparent, and labels drawn
    // over the cover.
    EXPECT_EQ(p.Colours(), 1);  // nothing but the covering colour
    eng::Object::Destroy(&fx->object());
    p.w.Frames(1);
    NicknameGenerator::Clear();
}

TEST(OpponentPictures, Podium) {
    Picture p;
    if (!p.display) GTEST_SKIP() << "no headless rendering here";
    p.w.Track({.length = 300.f, .ramp = false});
    // No blend time makes the camera cut straight to the podium's view, so the picture does not
    // catch it on the way.
    eng::Object::Create("Brain")->AddComponent<eng::Camera>()->blendTime = 0.f;
    // The height is taken from the track's surface at the same x, so the podium stands on the
    // ground whatever the track options are.
    Podium* podium = Podium::Create(nullptr, {100.f, CarTestTrack::SurfaceY(p.w.trackOptions, 100.f), 2.5f});
    std::vector<CarController*> ranking;
    // Cars start at x = 0, 8 and 16, far enough apart not to overlap before they are moved.
    for (int i = 0; i < 3; ++i) ranking.push_back(p.w.Spawn({static_cast<float>(i) * 8.f, 3.f}));
    podium->PlayTournamentWin(ranking, [] {});
    // Has to outlast all three landings, since both the count and the picture are taken right
    // after.
    p.w.Seconds(5.0);
    ASSERT_TRUE(p.display->SaveScreenshot("/tmp/opponents_podium.png"));
    EXPECT_EQ(podium->landedCount(), 3);
    EXPECT_GT(p.Colours(), 30);
}

}  // namespace
