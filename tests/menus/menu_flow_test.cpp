// The loop race -> reward -> menu -> race through the real scenes: the main menu starts the race, the
// win popup pays the pickups into the wallet and the save, the lose popup retries or goes home, back
// reaches the right screen, and the unlock ceremonies run once.
#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Prefs.h>
#include <engine/Scene.h>
#include <engine/audio/Audio.h>
#include <engine/input/Input.h>
#include <engine/physics/Rigidbody2D.h>
#include <engine/render/Display.h>
#include <engine/ui/Image.h>
#include <engine/ui/Layout.h>
#include <engine/ui/Text.h>

#include "app/GameScenes.h"
#include "app/MainSceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/RaceFixture.h"
#include "race/RaceRun.h"
#include "race/car/CarController.h"
#include "services/MDMediation.h"
#include "services/MDRemoteConfig.h"
#include "support/TestSupport.h"
#include "track/pickups/Checkpoint.h"
#include "track/terrain/EnviroSpawner.h"
#include "ui/GamePanel.h"
#include "ui/LosePopup.h"
#include "ui/MainPanel.h"
#include "ui/PushButton.h"
#include "ui/UnlockNoticePopup.h"
#include "ui/WinScreens.h"

namespace {

// Runs the game without graphics on a temporary data folder and drives it frame by frame through
// its menus. The tests press buttons by invoking their click handlers, end races by calling the
// level's own win and loss methods, then check the panel stack, the wallet, the save file and the
// race state. Most of them call Boot first, because scene(), ui(), gm() and main() give null until
// the main scene's manager is current; the autoplay test starts the engine alone and lets the
// configured run work the menus. Waits poll a condition over a bounded number of frames, so a
// stalled flow fails instead of hanging.
class MenuGame : public ::testing::Test {
protected:
    // Both paths are set before the preferences are reloaded, so the reload happens with the empty
    // folder already in place. The members exist by the time this body runs, which is why
    // dir.path() can be used here; the engine stays null until StartEngine.
    MenuGame() {
        eng::Files::SetPersistentDataPath(dir.path());
        eng::Files::SetAssetsPath(race_test::kDataDir);
        eng::Prefs::Reload();
        ApplicationManager::ResetStatics();
        MDAnalytics::SetRecorderEnabled(false);
        eng::Input::Reset();
        // A fixed seed makes the draws taken from the shared generator repeat from run to run.
        Random::Shared().Seed(20261225);
        MDRemoteConfig::SetOverride("FakeMulti", "0");  // solo races: the flows, not the opponents
    }
    // The engine goes first, while the shared data its scenes were registered with and the
    // temporary folder still exist. The statics, overrides, scene registry and input are
    // process-wide, so they are cleared here to keep one test from leaking into the next.
    ~MenuGame() override {
        engine.reset();
        ResetRaceRun();
        MDRemoteConfig::ClearOverrides();
        ApplicationManager::ResetStatics();
        eng::Scenes::ClearRegistry();
        eng::Input::Reset();
    }

    // The runner's set-up: shipped data, the engine without graphics, the two scenes loading.
    void StartEngine() {
        std::string error;
        // ASSERT_TRUE returns from the enclosing function on failure, so a helper that uses it has
        // to return void.
        ASSERT_TRUE(shared.Load(race_test::kDataDir, &error)) << error;
        eng::EngineConfig cfg;
        // With a fixed step a number of frames stands for a length of time, which is why limits
        // further down are written as 60 times a number of seconds.
        cfg.fixedDt = true;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::Display::Create(*engine, {eng::DisplayMode::None, 640, 360, "menus"});
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        engine->AddSystem(std::make_unique<eng::TweenManager>());
        eng::AudioSystem::Install(*engine);
        // The scenes have to be registered before Load(0), which asks for one by its index.
        RegisterGameScenes(shared);
        eng::Scenes::Load(0);
    }
    // Boots both scenes and runs until the main menu shows over a built level.
    void Boot() {
        StartEngine();
        ASSERT_TRUE(FramesUntil([&] { return Ready(); }, 600)) << "the main menu never showed";
        ui()->CloseActivePopup(true);  // the first launch's daily gift
        Frames(5);
    }
    // The test order matters: each pointer is checked before it is followed, so this can be polled
    // while the scenes are still loading. It asks for more than a visible menu: the level behind
    // it must be built with its cars and the menu must accept clicks, so a press right after it
    // counts.
    bool Ready() {
        GameManager* g = gm();
        return ui() && ui()->currentPanel() == main() && g && !g->loading() && g->currentLevel &&
               g->currentLevel->carsSpawned() && main()->CanClick();
    }
    // The cast gives null both when no manager is current and when it is of another type; the
    // accessors below pass that null on instead of following it. They look the manager up at each
    // call, so nothing is cached across a scene change.
    MainSceneManager* scene() const { return dynamic_cast<MainSceneManager*>(ApplicationManager::currentSceneManager); }
    MainSceneUIManager* ui() const { return scene() ? scene()->UI() : nullptr; }
    GameManager* gm() const { return scene() ? scene()->gameManager : nullptr; }
    MainPanel* main() const { return ui() ? ui()->GetPanel<MainPanel>() : nullptr; }
    GameDatas& datas() { return *shared.datas; }
    void Frames(int n) {
        for (int i = 0; i < n && !engine->quitRequested(); ++i) engine->Frame(0);
    }
    // The condition is tested before each frame and once more after the last one. A condition that
    // already holds costs no frame, and a limit of 60 allows 60 frames and 61 tests.
    bool FramesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine->Frame(0);
        }
        return done();
    }
    // The click handler is invoked directly, without a simulated touch; the two frames let the HUD
    // take over before the caller looks at it.
    void Play() {
        main()->m_startButton->InvokeOnClick();
        Frames(2);
    }
    // A missing file gives a null JSON value, and indexing that yields null, so an expectation on
    // a field fails normally instead of throwing.
    nlohmann::json SaveOnDisk() {
        auto bytes = eng::Files::ReadAll(dir.File("product.sav"));
        if (!bytes) return {};
        // Only the text from the first opening brace to the last closing one is parsed, so
        // whatever the save format puts around the JSON object is left out.
        const auto a = bytes->find('{'), b = bytes->rfind('}');
        return nlohmann::json::parse(bytes->substr(a, b - a + 1));
    }

    // Declared first and so destroyed last: the folder outlives the members that may still use it.
    ridge::test::TempDir dir;
    ridge::test::LogCapture log;
    GameSharedData shared;
    std::unique_ptr<eng::Engine> engine;
};

TEST_F(MenuGame, TheMainMenuStartsTheRaceAndTheHudTakesTheStack) {
    Boot();
    EXPECT_EQ(ui()->rootPanel(), main());
    EXPECT_EQ(ui()->previousPanels().Count(), 0);
    Play();
    EXPECT_EQ(gm()->gameState, GameState::InGame);
    EXPECT_EQ(ui()->currentPanel(), ui()->GetPanel<GamePanel>());
    EXPECT_FALSE(main()->object().activeSelf());
    // HOME abandons the race: the menu comes back as the root with a level built behind it.
    ui()->GetPanel<GamePanel>()->m_restartBtn->InvokeOnClick();
    // The limit covers the rebuild of the level as well as the panel change, since Ready() also
    // waits for loading to end.
    ASSERT_TRUE(FramesUntil([&] { return Ready(); }, 300));
    EXPECT_EQ(ui()->rootPanel(), main());
    EXPECT_EQ(ui()->previousPanels().Count(), 0);
    EXPECT_EQ(gm()->gameState, GameState::InMenu);
}

TEST_F(MenuGame, AWinPaysThePickupsOnceIntoTheWalletAndTheSaveThenTheMenuComesBack) {
    MDRemoteConfig::SetOverride("NewWinPanel", "0");  // the win popup over the HUD
    Boot();
    Play();
    Level* level = gm()->currentLevel.get();
    // The pickups are credited by hand, so the reward is known to be 37 without driving the track.
    level->AddLevelCurrency(37);
    // Ends the race at once; the next line reads the file before another frame runs, so the result
    // has to be written inside this call.
    level->OnLevelWon();
    EXPECT_EQ(SaveOnDisk()["levelProgression"], 1) << "the result is on disk as the race ends";
    auto* popup = ui()->GetPopup<WinPopup>();
    ASSERT_EQ(ui()->activePopup(), popup);
    EXPECT_EQ(popup->m_VIPCollect.button->text(), "111") << "the boosted collect says three times the reward";
    ASSERT_TRUE(FramesUntil([&] { return popup->m_normalCollect.button->object().activeInHierarchy(); }, 60 * 8))
        << "the plain collect shows after its delay";
    EXPECT_EQ(popup->m_normalCollect.button->text(), "37");
    // Both calls land in the same frame, the tightest double tap there can be. The first has to
    // close the way for the second before any animation or timer moves, or the wallet would read
    // 74.
    popup->OnClickCollect();
    popup->OnClickCollect();  // a double tap
    EXPECT_EQ(datas().softCurrency(), 37u);
    EXPECT_EQ(SaveOnDisk()["softCurrency"], 37) << "the collected coins are on disk at once";
    // Gives a payment delayed by an animation the time to show up before the wallet is read again.
    Frames(20);
    EXPECT_EQ(datas().softCurrency(), 37u) << "paid once";
    ASSERT_TRUE(FramesUntil([&] { return Ready(); }, 300)) << "back to the menu with the next level";
    // The amount on the button has been counted down to zero while the popup was closing.
    EXPECT_EQ(popup->m_normalCollect.button->text(), "0");
    EXPECT_EQ(gm()->currentLevelIndex(), 1);
    EXPECT_EQ(ui()->rootPanel(), main());
    EXPECT_EQ(datas().softCurrency(), 37u);
}

TEST_F(MenuGame, TheWinPanelFillsTheGaugeAndCompletesOnTheFourthWin) {
    MDRemoteConfig::SetOverride("NewWinPanel", "1");
    Boot();
    datas().SetLevelGiftProgression(3);  // this win is the fourth
    Play();
    gm()->currentLevel->OnLevelWon();
    // The panel is not expected at once after the win; two seconds of frames are allowed for it to
    // become current.
    ASSERT_TRUE(FramesUntil([&] { return ui()->currentPanel() == ui()->GetPanel<WinPanel>(); }, 120));
    auto* panel = ui()->GetPanel<WinPanel>();
    ItemUnlockGauge* gauge = panel->m_itemUnlockManager;
    ASSERT_TRUE(panel->m_currentGaugeReward);
    // The win raises the gift progression from 3 to 4. With four wins to a gauge, the bar starts
    // at 3/4 = 0.75, where the previous win left it, and is to be filled up to 4/4 = 1.
    EXPECT_NEAR(gauge->m_currentProgression, 0.75f, 1e-4f);
    EXPECT_NEAR(gauge->m_TargetProgression, 1.f, 1e-4f);
    ASSERT_TRUE(FramesUntil([&] { return ui()->activePopup() != nullptr; }, 60 * 5)) << "the item is offered";
    EXPECT_EQ(gauge->m_completionPercentTxt->text, "100%");
    EXPECT_EQ(ui()->activePopup()->object().name(), "ItemUnlockPopup");
    EXPECT_EQ(panel->m_VIPCollect.button->text(), std::to_string(25 * 3)) << "no pickups: five times the gain, boosted";
}

TEST_F(MenuGame, ALostRaceRetriesFromTheCheckpointPassed) {
    Boot();
    Play();
    Level* level = gm()->currentLevel.get();
    ASSERT_FALSE(level->checkpointList().empty());
    Checkpoint* cp = level->checkpointList().front().get();
    // Starts the car 8 units short of the checkpoint, so it has to drive through it instead of
    // being placed on it.
    const float x = cp->transform().position().x - 8.f;
    const EnviroSpawner& sp = *level->track().spawner;
    // Height works in the spawner's own coordinate, so the world x is first shifted by the offset
    // and divided by the scale. If the offset were 10 and the scale 2, world x 30 would read the
    // height at 10. The extra 1.5 puts the car above the ground, not inside it.
    level->vehicle->rigidBody->SetPosition({x, sp.Height((x - sp.m_xOffset) / sp.m_xScale) + 1.5f});
    eng::Input::SetSimulatedHold(true);
    ASSERT_TRUE(FramesUntil([&] { return level->checkpointSet; }, 60 * 6)) << "the checkpoint is passed";
    // The hold is let go before the loss, because the retry is expected to wait for a new touch.
    eng::Input::SetSimulatedHold(false);
    level->OnLevelFailed();
    auto* lose = ui()->GetPopup<LosePopup>();
    ASSERT_EQ(ui()->activePopup(), lose);
    lose->OnClickRetryVIP();
    lose->OnClickRetryVIP();  // a second tap during the closing move
    EXPECT_EQ(gm()->gameState, GameState::InGame);
    EXPECT_TRUE(gm()->restartWaitingForInput()) << "the race resumes on the next touch";
    EXPECT_EQ(gm()->currentLevel.get(), level) << "the same race goes on";
    // The tolerance is less than the 8 units of run-up, so a car put back where this test first
    // placed it would not pass.
    EXPECT_NEAR(level->vehicle->position().x, cp->transform().position().x, 6.f);
    ASSERT_TRUE(FramesUntil([&] { return !lose->object().activeSelf(); }, 60));
    EXPECT_EQ(ui()->activePopup(), nullptr);
    EXPECT_EQ(ui()->currentPanel(), ui()->GetPanel<GamePanel>()) << "the HUD stays current";
}

TEST_F(MenuGame, ALostRaceWithoutACheckpointStartsAgainFromTheStart) {
    Boot();
    Play();
    Level* before = gm()->currentLevel.get();
    // The id is kept because the rebuild destroys this level: its pointer must not be followed
    // afterwards, and a new level could even get the same address.
    const std::uint64_t beforeId = before->object().id();
    int starts = 0;
    // Subscribed only after Play, so the first race's start is not counted and the count of 1
    // below is the restart's.
    eng::Subscription started(GameManager::OnLevelStart, [&] { ++starts; });
    before->OnLevelFailed();
    ui()->GetPopup<LosePopup>()->OnClickRetryVIP();
    ASSERT_TRUE(FramesUntil([&] { return starts == 1; }, 120)) << "the rebuilt level starts by itself";
    EXPECT_NE(gm()->currentLevel->object().id(), beforeId);
    EXPECT_EQ(gm()->gameState, GameState::InGame);
    EXPECT_TRUE(gm()->restartWaitingForInput());
    EXPECT_EQ(ui()->currentPanel(), ui()->GetPanel<GamePanel>());
}

TEST_F(MenuGame, HomeFromTheLosePopupRebuildsTheLevelBehindTheMenu) {
    Boot();
    Play();
    Level* before = gm()->currentLevel.get();
    const std::uint64_t beforeId = before->object().id();
    before->OnLevelFailed();
    ui()->GetPopup<LosePopup>()->m_homeBtn->InvokeOnClick();
    // Ready() alone does not tell the old level from the new one, so the changed id is asked for
    // too. Ready() comes first because it also proves that currentLevel is not null.
    ASSERT_TRUE(FramesUntil([&] { return Ready() && gm()->currentLevel->object().id() != beforeId; }, 300));
    EXPECT_EQ(gm()->currentLevelIndex(), 0) << "the same campaign level again";
    EXPECT_FALSE(ui()->GetPopup<LosePopup>()->object().activeSelf());
}

TEST_F(MenuGame, BackIsRefusedInARaceAsksAtTheRootAndClosesAPopup) {
    Boot();
    // At the root: the leave confirmation; back again closes it.
    eng::Input::InjectBack();
    Frames(1);
    // The pointer is used again at the end of the test, after a race and a rebuilt level; the
    // popup belongs to the UI, which stays.
    auto* leave = ui()->GetPopup<LeaveGamePopup>();
    EXPECT_EQ(ui()->activePopup(), leave);
    eng::Input::InjectBack();
    Frames(1);
    EXPECT_EQ(ui()->activePopup(), nullptr);
    EXPECT_FALSE(leave->object().activeSelf());
    // In a race: nothing happens.
    Play();
    eng::Input::InjectBack();
    Frames(1);
    EXPECT_EQ(ui()->activePopup(), nullptr);
    EXPECT_EQ(ui()->currentPanel(), ui()->GetPanel<GamePanel>());
    EXPECT_EQ(gm()->gameState, GameState::InGame);
    // Back on the lose popup leaves for the menu.
    gm()->currentLevel->OnLevelFailed();
    // Injected while the lose popup is still active; the frames run by the wait below deliver it.
    eng::Input::InjectBack();
    ASSERT_TRUE(FramesUntil([&] { return Ready(); }, 300));
    // Accepting the confirmation quits through the quit path.
    eng::Input::InjectBack();
    Frames(1);
    ASSERT_EQ(ui()->activePopup(), leave);
    leave->m_acceptButton->InvokeOnClick();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(MenuGame, BothRanksReachedAtOnceShowTheGarageCeremonyThenTheTournamentOne) {
    Boot();
    datas().SetPlayerRank(9);
    const std::uint32_t giftDate = datas().lastDailyGiftDate();
    datas().SetLastDailyGiftDate(0);  // a gift is due, but never on a ceremony's showing
    // Switching the panel off and on makes a new showing, and that is when the opening is chosen
    // from the rank just set.
    main()->object().SetActive(false);
    main()->object().SetActive(true);
    EXPECT_EQ(main()->lastOpening(), MainPanel::Opening::GarageCeremony);
    EXPECT_FALSE(main()->CanClick());
    ASSERT_TRUE(FramesUntil([&] { return ui()->activePopup() != nullptr; }, 120));
    EXPECT_EQ(ui()->activePopup(), ui()->GetPopup<UnlockGaragePopup>());
    EXPECT_TRUE(datas().garageIsUnlocked());
    EXPECT_TRUE(main()->m_garageButton->isInteractable());
    EXPECT_FALSE(datas().tournamentIsUnlocked());
    EXPECT_EQ(datas().lastDailyGiftDate(), 0u) << "no gift on a ceremony";
    // OK leads straight into the garage.
    ui()->GetPopup<UnlockGaragePopup>()->m_okBtn->InvokeOnClick();
    ASSERT_TRUE(FramesUntil([&] { return ui()->currentPanel() == ui()->FindPanelByClassName("GaragePanel"); }, 60));
    EXPECT_EQ(ui()->activePopup(), nullptr);
    // The next showing of the menu: the tournament's ceremony.
    ui()->OpenPanel<MainPanel>();
    ui()->SetCurrentPanelAsRoot();
    EXPECT_EQ(main()->lastOpening(), MainPanel::Opening::TournamentCeremony);
    // The unlock and the return of clicks are awaited together, since the ceremony holds clicks
    // back while it runs.
    ASSERT_TRUE(FramesUntil([&] { return datas().tournamentIsUnlocked() && main()->CanClick(); }, 180));
    (void)giftDate;
}

TEST_F(MenuGame, ASaveThatFailsIsToldOnceOnTheMenuNotOverARace) {
    Boot();
    Play();
    // The failure is raised by hand, with no real disk error. It arrives during a race, so the
    // notice has to be kept until the menu is back.
    ApplicationManager::onSaveFailed.Raise("disk full");
    Frames(5);
    EXPECT_EQ(ui()->activePopup(), nullptr) << "never over a race";
    ui()->GetPanel<GamePanel>()->m_restartBtn->InvokeOnClick();
    ASSERT_TRUE(FramesUntil([&] { return ui()->activePopup() != nullptr; }, 300));
    EXPECT_EQ(ui()->activePopup()->object().name(), "InformationPopup");
    ui()->CloseActivePopup(true);
    Frames(5);
    EXPECT_EQ(ui()->activePopup(), nullptr) << "once per failing streak";
}

TEST_F(MenuGame, TheStripBlinksTheSlotToPlayAndDrawsTheBonusSlotWider) {
    Boot();
    // With four slots to a world, 5 levels done means 5 / 4 = world 1 and 5 % 4 = slot 1 to play.
    // Slot 0 is therefore done, and slots 2 and 3 are still to do.
    datas().SetTotalLevelDoneCount(5);
    LevelProgressionContainer* strip = main()->m_levelProgression;
    strip->UpdateProgress();
    EXPECT_EQ(strip->worldShown(), 1);
    EXPECT_EQ(strip->m_fillImgArray[0]->color, strip->m_fillColors[0]) << "done";
    EXPECT_EQ(strip->m_fillImgArray[2]->color, strip->m_fillColors[3]) << "to do";
    EXPECT_EQ(strip->m_fillImgArray[3]->color, strip->m_fillColors[3]) << "to do";
    EXPECT_EQ(strip->m_levelLayoutElementArray[1]->preferredWidth, LevelProgressionContainer::kBonusSlotWidth);
    EXPECT_EQ(strip->m_levelLayoutElementArray[0]->preferredWidth, LevelProgressionContainer::kSlotWidth);
    EXPECT_TRUE(strip->m_bonusIconGOArray[1]->activeSelf());
    Frames(20);  // the current slot blinks towards its blink colour
    EXPECT_NE(strip->m_fillImgArray[1]->color, strip->m_fillColors[1]);
}

TEST_F(MenuGame, AutoplayPlaysRacesBackToBackThroughTheMenus) {
    RaceRunOptions o;
    o.autoplay = true;
    o.races = 2;
    // The run is configured before the scenes load, and Boot is not used because the run has to
    // get through the menus without help.
    ConfigureRaceRun(o);
    StartEngine();
    // Caps the run at 60 * 200 = 12000 frames, so a flow that gets stuck ends in the assertion
    // below.
    int frames = 0;
    while (!engine->quitRequested() && frames++ < 60 * 200) engine->Frame(0);
    ASSERT_TRUE(engine->quitRequested()) << "stalled after " << RaceRunRecords().size() << " races";
    ASSERT_EQ(RaceRunRecords().size(), 2u);
    // Sums the least the wallet may hold: a won race counts its coins, or 25 if it had none. Two
    // wins with 40 and 0 coins give 40 + 25 = 65; a lost race adds nothing.
    std::uint64_t paid = 0;
    for (const RaceRecord& r : RaceRunRecords())
        if (r.won) paid += static_cast<std::uint64_t>(r.coins > 0 ? r.coins : 25);
    // The bonus cards after each win add their own coins on top.
    EXPECT_GE(datas().softCurrency(), paid) << "every won race's reward was collected, the last one included";
}

}  // namespace
