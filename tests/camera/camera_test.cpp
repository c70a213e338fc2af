// The race camera's follower, the screen-shape resizers and the tournament podium.
#include <cmath>

#include <engine/render/Camera.h>
#include <engine/render/ParticleSystem.h>
#include <engine/render/Screen.h>
#include <engine/render/VirtualCamera.h>

#include "car/CarFixture.h"
#include "race/camera/CameraController.h"
#include "race/camera/CameraResizer.h"
#include "race/camera/Podium.h"
#include "race/Level.h"

using namespace car_test;

namespace {

// The follower takes x and y from the target plus the offset and leaves z alone: target (10, 4, 5)
// with offset (-3, 2, -40) gives (7, 6), and z stays -15.
TEST(CameraFollow, FollowsXAndYAndKeepsItsOwnDepth) {
    CarWorld w;
    GameConfig cfg;
    cfg.game.cameraOffset = {-3.f, 2.f, -40.f};
    // The override has to be set while AddComponent runs, since m_offset is expected to hold its
    // values right after. It points at a local, so it is cleared at once.
    CameraController::configOverride = &cfg;
    eng::Object* target = eng::Object::Create("Target");
    eng::Object* follower = eng::Object::Create("Follower");
    follower->transform().SetPosition({0.f, 0.f, -15.f});
    auto* cc = follower->AddComponent<CameraController>();
    CameraController::configOverride = nullptr;
    EXPECT_EQ(cc->m_offset, glm::vec3(-3.f, 2.f, -40.f));
    cc->SetTarget(&target->transform());

    target->transform().SetPosition({10.f, 4.f, 5.f});  // the opponents' lane
    w.Frames(1);
    EXPECT_EQ(follower->transform().position(), glm::vec3(7.f, 6.f, -15.f));
    target->transform().SetPosition({20.f, -1.f, -8.f});
    w.Frames(1);
    EXPECT_EQ(follower->transform().position(), glm::vec3(17.f, 1.f, -15.f));

    // Without a target it stays put.
    eng::Object::Destroy(target);
    w.Frames(2);
    EXPECT_EQ(follower->transform().position(), glm::vec3(17.f, 1.f, -15.f));
}

TEST(CameraResize, FramingForScreenShapes) {
    struct Case {
        const char* what;
        glm::vec2 screen;
        ResizeMode wider, narrower;
        float view;
        glm::vec4 viewport;
    };
    const glm::vec4 full{0.f, 0.f, 1.f, 1.f};
    // The screen ratio picks the mode: wider than 16:9 uses the first, narrower the second. Zoom
    // scales the view and fills the screen: 21:9 gives 40 * 16/21 = 30.48, 4:3 gives 40 / 0.75 =
    // 53.33. Crop keeps 40 and shrinks the viewport (x, y, width, height) around the centre: 4:3
    // uses 0.75 of the height, starting at 0.125. An empty screen has no ratio, so the defaults
    // come back.
    const Case cases[] = {
        {"reference ratio keeps the default", {1920.f, 1080.f}, ResizeMode::Zoom, ResizeMode::Crop, 40.f, full},
        {"same ratio at another size", {1280.f, 720.f}, ResizeMode::Crop, ResizeMode::Crop, 40.f, full},
        {"21:9 phone zooms in", {2520.f, 1080.f}, ResizeMode::Zoom, ResizeMode::None, 40.f * (16.f / 9.f) / (21.f / 9.f), full},
        {"21:9 phone with side bars", {2520.f, 1080.f}, ResizeMode::Crop, ResizeMode::None, 40.f,
         {(1.f - (16.f / 21.f)) * 0.5f, 0.f, 16.f / 21.f, 1.f}},
        {"4:3 tablet zooms out", {1024.f, 768.f}, ResizeMode::None, ResizeMode::Zoom, 40.f / ((4.f / 3.f) / (16.f / 9.f)), full},
        {"4:3 tablet with top and bottom bars", {1024.f, 768.f}, ResizeMode::Zoom, ResizeMode::Crop, 40.f,
         {0.f, (1.f - 0.75f) * 0.5f, 1.f, 0.75f}},
        {"None leaves it", {1024.f, 768.f}, ResizeMode::Zoom, ResizeMode::None, 40.f, full},
        {"empty screen", {0.f, 0.f}, ResizeMode::Zoom, ResizeMode::Zoom, 40.f, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraFraming f = ComputeFraming(c.screen, {16.f, 9.f}, 40.f, c.wider, c.narrower);
        EXPECT_NEAR(f.view, c.view, 1e-3f);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.viewport[i], c.viewport[i], 1e-5f) << i;
    }
}

TEST(CameraResize, ComponentRestoresTheDefaultWhenTheScreenComesBack) {
    CarWorld w;
    eng::Screen::SetSize(1024, 768);
    eng::Object* o = eng::Object::Create("Cam");
    auto* cam = o->AddComponent<eng::Camera>();
    auto* rs = o->AddComponent<CameraResizer>();
    rs->targetView = 40.f;
    // targetAspect keeps its default, and the 0.75 expected below rests on that being 16:9: (4/3)
    // / (16/9) = 0.75.
    rs->narrowerMode = ResizeMode::Crop;
    w.Frames(1);
    EXPECT_NEAR(cam->viewport.w, 0.75f, 1e-5f);
    eng::Screen::SetSize(1920, 1080);
    w.Frames(1);
    EXPECT_EQ(cam->viewport, glm::vec4(0.f, 0.f, 1.f, 1.f));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
    // The screen size is static and outlasts this test, so it is left at a 16:9 size for whatever
    // runs next.
    eng::Screen::SetSize(1280, 720);
}

// The input runs rearmost first and the result leader first: {A, B, C, D} is read from the back as
// D, C, B, and A gets no step. Null entries are skipped.
TEST(PodiumCars, TakesTheLastThreeLeaderFirstAndOnlyThosePresent) {
    // The ints only lend four distinct addresses. No CarController lives there, so PodiumCars may
    // compare and copy these pointers but must not dereference them.
    int a, b, c, d;
    auto* A = reinterpret_cast<CarController*>(&a);
    auto* B = reinterpret_cast<CarController*>(&b);
    auto* C = reinterpret_cast<CarController*>(&c);
    auto* D = reinterpret_cast<CarController*>(&d);
    EXPECT_EQ(Podium::PodiumCars({A, B, C, D}), (std::vector<CarController*>{D, C, B}));
    EXPECT_EQ(Podium::PodiumCars({A, B}), (std::vector<CarController*>{B, A}));
    EXPECT_EQ(Podium::PodiumCars({A}), (std::vector<CarController*>{A}));
    EXPECT_TRUE(Podium::PodiumCars({}).empty());
    EXPECT_EQ(Podium::PodiumCars({A, nullptr, C}), (std::vector<CarController*>{C, A}));
}

class PodiumRun : public testing::TestWithParam<int> {};

TEST_P(PodiumRun, DropsEveryCarPresentOntoItsStep) {
    const int n = GetParam();
    CarWorld w;
    w.Track({.ramp = false});
    Podium* podium = Podium::Create(nullptr, {200.f, 10.f, 2.5f});
    const glm::vec3 trophyHome = podium->trophyHome();
    EXPECT_NEAR(podium->trophy->transform().position().y, trophyHome.y + 15.f, 1e-4f);

    std::vector<CarController*> cars;  // leader first
    for (int i = 0; i < n; ++i) cars.push_back(w.Spawn({static_cast<float>(i) * 8.f, 3.f}));
    // RankCars takes the leader first, so cars[i] belongs on RestPosition(i). Times count from
    // here: the checks fall at 1.6, 2.6, 3.2 and 5.6 s, so 2.6 s is inside the trophy's bounce and
    // 3.2 s just past its end at 3.0 s.
    podium->RankCars(cars);

    // The leader drops last: 1 s after the start it begins, lands at 2 s.
    w.Seconds(0.5 + 1.0 + 0.1);
    if (n >= 3) {
        EXPECT_EQ(podium->landedCount(), 1);
    }
    w.Seconds(1.0);
    EXPECT_EQ(podium->landedCount(), n);
    // The celebration waits for the trophy's bounce (2.5 s down, 0.5 s bounce).
    EXPECT_FALSE(podium->effectParticleSystem->isPlaying());
    w.Seconds(0.6);
    EXPECT_TRUE(podium->effectParticleSystem->isPlaying());
    w.Seconds(2.4);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = cars[static_cast<size_t>(i)]->transform().position();
        const glm::vec3 rest = podium->RestPosition(i);
        EXPECT_NEAR(p.x, rest.x, 1e-3f);
        EXPECT_NEAR(p.y, rest.y, 1e-3f);
        EXPECT_NEAR(p.z, rest.z, 1e-3f);
        EXPECT_TRUE(cars[static_cast<size_t>(i)]->rigidBody->isKinematic());
        EXPECT_NEAR(cars[static_cast<size_t>(i)]->transform().localScale().x, 1.f, 1e-3f);  // the punch settled
    }
    // The trophy ends where it was placed, having turned twice.
    const glm::vec3 t = podium->trophy->transform().position();
    EXPECT_NEAR(t.y, trophyHome.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(OneTwoThreeCars, PodiumRun, testing::Values(1, 2, 3));

TEST(PodiumWin, CameraGoesLiveThenCarsThenThePanel) {
    CarWorld w;
    w.Track({.ramp = false});
    // No display here: the brain is updated by hand, as the display does every frame.
    auto* brain = eng::Object::Create("Brain")->AddComponent<eng::Camera>();
    eng::Object* raceCamObj = eng::Object::Create("RaceCam");
    auto* raceCam = raceCamObj->AddComponent<eng::VirtualCamera>();
    raceCam->SetPriority(1);
    Podium* podium = Podium::Create(nullptr, {200.f, 10.f, 2.5f});
    // The race camera must be live first, although the podium already exists; otherwise the switch
    // checked below would prove nothing.
    brain->UpdateBrain(0.f);
    EXPECT_TRUE(raceCam->isLive());
    CarController* player = w.Spawn({10.f, 3.f});
    CarController* opponent = w.Spawn({0.f, 3.f});
    bool panel = false;
    // The player is last in the list, so it is the leader and takes step 0. The callback writes to
    // a local, which must outlive the frames stepped below.
    podium->PlayTournamentWin({opponent, player}, [&] { panel = true; });  // ranking: rearmost first
    brain->UpdateBrain(0.f);
    EXPECT_TRUE(podium->podiumVirtualCamera->isLive());
    // Counted from PlayTournamentWin: at 1.4 s no car has landed, at 4.4 s both have but the
    // callback has not run, and by 6.4 s it has.
    w.Seconds(1.4);
    EXPECT_EQ(podium->landedCount(), 0);
    w.Seconds(3.0);
    EXPECT_EQ(podium->landedCount(), 2);
    EXPECT_FALSE(panel);
    w.Seconds(2.0);
    EXPECT_TRUE(panel);
    EXPECT_NEAR(player->transform().position().x, podium->RestPosition(0).x, 1e-3f);
    EXPECT_NEAR(opponent->transform().position().x, podium->RestPosition(1).x, 1e-3f);
}

}  // namespace

TEST(CameraResize, TheRaceCameraShowsAsMuchTrackAheadOnEveryScreenShape) {
    // How far ahead of the car the view reaches, per unit of camera distance: the tangent of half
    // the horizontal field of view.
    CarWorld w;
    eng::Object* o = eng::Object::Create("Cam");
    // No frame runs in this test: the component only holds the settings that are passed to
    // ComputeFraming by hand.
    auto* rs = o->AddComponent<CameraResizer>();
    Level::ConfigureRaceCameraResizer(*rs);
    auto ahead = [&](glm::vec2 screen) {
        const CameraFraming f = ComputeFraming(screen, rs->targetAspect, rs->targetView, rs->widerMode, rs->narrowerMode);
        EXPECT_EQ(f.viewport, glm::vec4(0.f, 0.f, 1.f, 1.f)) << "no bars in a race";
        return std::tan(glm::radians(f.view) * 0.5f) * screen.x / screen.y;
    };
    const float wide169 = ahead({1920.f, 1080.f});
    // Zoom scales the angle, not its tangent, so the reach is not exactly constant. With a 40
    // degree view, 16:9 reaches 0.647; zooming out for 4:3 gives 53.33 degrees and 0.670, which
    // passes. Zooming in for 19.5:9 would give 32.86 degrees and 0.638, which would fail the next
    // check.
    EXPECT_GE(ahead({1024.f, 768.f}), wide169) << "4:3";
    EXPECT_GE(ahead({2532.f, 1170.f}), wide169) << "19.5:9";
    EXPECT_GE(ahead({1280.f, 720.f}), wide169 - 1e-6f) << "16:9 at another size";
}
