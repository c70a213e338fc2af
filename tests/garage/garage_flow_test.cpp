// The garage reached the way a player reaches it: the game's two scenes booted without graphics, the
// main menu's garage button, a purchase and an upgrade, back home, and the race that follows drives
// the car bought at its upgraded level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <engine/Engine.h>
#include <engine/Files.h>
#include <engine/Object.h>
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/input/Input.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/tween/Tween.h>

#include "app/GameScenes.h"
#include "app/MainSceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/config/GameConfig.h"
#include "garage/GaragePanel.h"
#include "garage/ShopPanel.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarController.h"
#include "services/MDAnalytics.h"
#include "services/MDRemoteConfig.h"
#include "support/TestSupport.h"
#include "ui/MainPanel.h"

namespace {

class GarageFlow : public ::testing::Test {
protected:
    // The data paths come first, because Reload must read the preferences of this test's temporary
    // folder. The statics are reset here as well as in the destructor, so that state left by an
    // earlier test does not leak in.
    GarageFlow() {
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(RIDGE_SOURCE_DATA_DIR);
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
        MDAnalytics::SetRecorderEnabled(false);
        MDRemoteConfig::SetOverride("FakeMulti", "0");
        eng::Input::Reset();
    }
    ~GarageFlow() override {
        // The engine goes first, so that the scene objects are torn down while the statics and the
        // scene registry they may use are still in place.
        engine.reset();
        MDRemoteConfig::ClearOverrides();
        ApplicationManager::ResetStatics();
        eng::Scenes::ClearRegistry();
        eng::Input::Reset();
    }
    // Brings the game up to an idle main menu. It is a separate method because ASSERT macros
    // return from the enclosing function and cannot be used in a constructor.
    void Boot() {
        std::string error;
        ASSERT_TRUE(shared.Load(RIDGE_SOURCE_DATA_DIR, &error)) << error;
        eng::EngineConfig cfg;
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Display::Create(*engine, {eng::DisplayMode::None, 640, 360, "garage"});
        // The systems are added before the first scene is loaded, so its objects find physics,
        // tweens and sound already installed.
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        eng::AudioSystem::Install(*engine);
        RegisterGameScenes(shared);
        eng::Scenes::Load(0);
        // Waits at most 1200 frames, 20 seconds of game time at 60 frames per second, and stops as
        // soon as the menu is ready. The limit turns a boot that hangs into a failed test.
        for (int i = 0; i < 60 * 20 && !MenuReady(); ++i) engine->Frame(0);
        ASSERT_TRUE(MenuReady()) << "the main menu never came up";
        Frames(30);
    }
    MainSceneUIManager* ui() const {
        auto* m = eng::Object::FindObjectOfType<MainSceneManager>(true);
        return m ? m->UI() : nullptr;
    }
    // The order of the tests guards each pointer before it is used. The current panel must be
    // non-null before the comparison, since a lookup that also gave null would otherwise count as
    // a match.
    bool MenuReady() const {
        MainSceneUIManager* u = ui();
        GameManager* gm = eng::Object::FindObjectOfType<GameManager>(true);
        return u && gm && gm->currentLevel && gm->currentLevel->carsSpawned() && u->currentPanel() &&
               u->currentPanel() == u->FindPanelByClassName("MainPanel");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0);
    }

    // Members are destroyed in reverse order, so the temporary folder and the shared data outlive
    // the engine declared after them.
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameSharedData shared;
    std::unique_ptr<eng::Engine> engine;
};

TEST_F(GarageFlow, BuyAndUpgradeFromTheMenuThenRaceTheCar) {
    Boot();
    GameDatas& d = *shared.datas;
    ContentOps* ops = d.content();
    ASSERT_NE(ops, nullptr);
    d.SetGarageIsUnlocked(true);
    d.SetPlayerRank(5);
    const UnlockableContentScriptable& car = *ops->GetUnlockableContent(UnlockableContentType::CAR, 2);
    const int upgrade = shared.config->game.upgradePricesArray[0];
    // The balance covers the car and its first upgrade to the coin, so ending at 0 shows that each
    // was charged once and at its full price.
    d.SetSoftCurrency(static_cast<std::uint64_t>(car.carPrice + upgrade));

    auto* main = dynamic_cast<MainPanel*>(ui()->FindPanelByClassName("MainPanel"));
    ASSERT_NE(main, nullptr);
    main->OnClickGarageBtn();
    auto* garage = dynamic_cast<GaragePanel*>(ui()->currentPanel());
    ASSERT_NE(garage, nullptr) << "the main menu opens the garage by its class name";
    Frames(45);
    // InvokeOnClick runs the button's handler directly, without a tap on the screen; only the
    // highlight moves, and buying is a separate click.
    garage->m_garageBtns[2]->m_pushBtn->InvokeOnClick();
    EXPECT_EQ(d.selectedCar(), 0) << "a locked car is only highlighted";
    garage->m_buyNewCarBtn->InvokeOnClick();
    // The unlock sequence blocks clicks while it plays, so it must finish before the upgrade
    // button is pressed.
    Frames(120);
    EXPECT_EQ(d.selectedCar(), 2);
    garage->m_upgradeBtn->InvokeOnClick();
    EXPECT_EQ(ops->GetCarLevel(2), 1);
    EXPECT_EQ(d.softCurrency(), 0u);

    garage->OnBackButtonPressed();
    Frames(60);
    ASSERT_EQ(ui()->currentPanel(), main) << "back goes home";

    GameManager* gm = eng::Object::FindObjectOfType<GameManager>(true);
    ASSERT_TRUE(gm && gm->currentLevel);
    gm->StartLevel();
    Frames(2);
    CarController* driven = gm->currentLevel->vehicle.get();
    ASSERT_NE(driven, nullptr);
    // The mass, the torque and the catalog entry together show that the race took the purchased
    // car and not the default one.
    EXPECT_FLOAT_EQ(driven->rigidBody->mass(), car.carDatas.carMass);
    EXPECT_FLOAT_EQ(driven->carTorque(), car.carDatas.carTorque);
    EXPECT_EQ(driven->carEntry(), &car);
    // The upgrade is felt: the car's level-1 stats of two, half-way from its minimum to its maximum.
    const CarStats at1 = car.carDatas.GetCarStat(1, shared.config->game.carUpgradeCount);
    EXPECT_FLOAT_EQ(driven->savedFrontSpeed(), at1.wheelSpeed);
    EXPECT_FLOAT_EQ(driven->savedSpeed(), at1.acceleration);
    // Guards the two checks above: if level 1 equalled the minimum, they would pass even with the
    // upgrade lost.
    EXPECT_GT(at1.wheelSpeed, car.carDatas.minCarStats().wheelSpeed);
}

}  // namespace
