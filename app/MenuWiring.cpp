/*
 * Assembles the main scene's panels and popups under one UI object, and registers named openers
 * that bring a chosen screen up directly. BuildMenus creates the menus, passes the game manager to
 * those that take it and registers them with the UI manager; the openers later find them there by
 * class name or by type, so BuildMenus has to run before an opener that needs a menu is called.
 * The openers that end a race go through EndRaceNow, which drives the current level to its outcome
 * instead of opening a result screen itself.
 */
#include "app/MenuWiring.h"

#include <engine/Log.h>
#include <engine/Object.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "garage/CarPreview.h"
#include "garage/GaragePanel.h"
#include "garage/ShopPanel.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "tournament/Leaderboard.h"
#include "tournament/SelectFlagPopup.h"
#include "tournament/TournamentPanel.h"
#include "tournament/TournamentStartPanel.h"
#include "ui/AUIManager.h"
#include "ui/BonusCards.h"
#include "ui/GamePanel.h"
#include "ui/ItemIcon.h"
#include "ui/ItemUnlockPopup.h"
#include "ui/LosePopup.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/SaveFailureNotice.h"
#include "ui/RatingPopup.h"
#include "ui/Screens.h"
#include "ui/SettingsPopup.h"
#include "ui/UiFactory.h"
#include "ui/UnlockNoticePopup.h"
#include "ui/WinScreens.h"
#include "ui/UiStyle.h"

#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

// Without a UI manager nothing is built. Build order matters for the popups: a new one belongs
// before the rating popup and the leave confirmation, which have to stay on top.
void BuildMenus(MainSceneUIManager* ui, GameManager* gm) {
    if (!ui) return;
    eng::Object* canvas = &ui->object();
    MainPanel* main = MainPanel::Build(canvas);
    main->SetSources(gm, nullptr, nullptr);
    ui->RegisterPanel(main);
    GamePanel* hud = GamePanel::Build(canvas);
    hud->SetSources(gm, nullptr, nullptr, nullptr);
    ui->RegisterPanel(hud);
    WinPanel* winPanel = WinPanel::Build(canvas);
    winPanel->SetGameManager(gm);
    ui->RegisterPanel(winPanel);
    // The garage and the shop share one car preview, drawn over the race scene behind the menus.
    CarPreview* preview = CarPreview::Create();
    ui->RegisterPanel(GaragePanel::Build(canvas, preview));
    ui->RegisterPanel(ShopPanel::Build(canvas, preview));
    TournamentPanel* tournament = TournamentPanel::Build(canvas);
    tournament->SetSources(gm, nullptr, nullptr, nullptr);
    ui->RegisterPanel(tournament);
    TournamentStartPanel* tournamentStart = TournamentStartPanel::Build(canvas);
    tournamentStart->SetSources(gm, nullptr);
    ui->RegisterPanel(tournamentStart);
    LeaderboardPanel* leaderboard = LeaderboardPanel::Build(canvas);
    leaderboard->SetGameManager(gm);
    ui->RegisterPanel(leaderboard);
    BonusCardsPanel* bonus = BonusCardsPanel::Build(canvas);
    bonus->SetGameManager(gm);
    ui->RegisterPanel(bonus);

    WinPopup* winPopup = WinPopup::Build(canvas);
    winPopup->SetGameManager(gm);
    ui->RegisterPopup(winPopup);
    LosePopup* lose = LosePopup::Build(canvas);
    lose->SetGameManager(gm);
    ui->RegisterPopup(lose);
    ui->RegisterPopup(ItemUnlockPopup::Build(canvas));
    ui->RegisterPopup(DailyItemUnlockPopup::Build(canvas));
    // The template argument gives each notice its own type, so `unlockgarage` and
    // `unlocktournament` can open one or the other by type although both come from the same
    // builder.
    ui->RegisterPopup(AUnlockNoticePopup::Build<UnlockGaragePopup>(
        canvas, "GARAGE UNLOCKED", "Buy new cars and upgrade them!", "UnlockGaragePopup_OkBtn", "\u2692"));
    ui->RegisterPopup(AUnlockNoticePopup::Build<UnlockTournamentPopup>(
        canvas, "TOURNAMENT UNLOCKED", "Challenge the nations of the world!", "UnlockTournamentPopup_OkBtn", "\u2691"));
    ui->RegisterPopup(SettingsPopup::Build(canvas));
    ui->RegisterPopup(SelectFlagPopup::Build(canvas));
    ui->RegisterPopup(UiFactory::BuildInformationPopup(canvas));
    canvas->AddComponent<SaveFailureNotice>()->ui = ui;
    // Over every screen it may be offered from; never the stack's active popup.
    RatingPopup* rating = RatingPopup::Build(canvas);
    // Registered like the others so the `rating` and `ratingstars` openers can find it by class
    // name.
    ui->RegisterPopup(rating);
    rating->InstallAsAlert();
    // The confirmation last: it draws over every other popup.
    ui->RegisterPopup(LeaveGamePopup::Build(canvas));
}

namespace {

// Plays the race built behind the menu to a win or a loss at once, with a few coins picked up, so the
// end-of-race screens show what they show after a real race.
void EndRaceNow(MainSceneUIManager& ui, GameManager& gm, bool win, int winPanelCohort) {
    Level* level = gm.currentLevel.get();
    // With no level built there is no race to end, and the call leaves the popup and the
    // configuration untouched.
    if (!level) return;
    ui.CloseActivePopup(true);  // the daily gift, when the menu offered one
    // The cohort selects the win screen: `win` passes 1, `winpopup` passes 0, and `lose` passes
    // -1, which leaves the configured value alone. It has to be set before the win is reported
    // below, and it stays in the configuration after the race ends.
    if (winPanelCohort >= 0 && ApplicationManager::isInitialized()) ApplicationManager::config().game.cohortNewWinPanel = winPanelCohort;
    // From the menu the race has to start first; if another panel is current, the level goes
    // straight to its outcome.
    if (auto* main = ui.FindPanelByClassName("MainPanel"); main && ui.currentPanel() == main) gm.StartLevel();
    if (win) {
        level->AddLevelCurrency(23);
        level->OnLevelWon();
    } else {
        level->OnLevelFailed();
    }
}

}  // namespace

// Only stores the openers; none of them runs here. Each gets the UI and game managers as arguments
// when it is called, so the lambdas capture neither.
void RegisterMenuScreens() {
    screens::Register("main", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);  // the daily gift, when one is offered: the menu itself is the screen
        // OpenHome is skipped when the main panel is already current, so asking for `main` from
        // the menu only closes the popup.
        if (ui.currentPanel() != ui.FindPanelByClassName("MainPanel")) {
            menu::OpenHome(ui);
        }
    });
    screens::Register("win", [](MainSceneUIManager& ui, GameManager& gm) { EndRaceNow(ui, gm, true, 1); });
    screens::Register("winpopup", [](MainSceneUIManager& ui, GameManager& gm) { EndRaceNow(ui, gm, true, 0); });
    screens::Register("lose", [](MainSceneUIManager& ui, GameManager& gm) { EndRaceNow(ui, gm, false, -1); });
    screens::Register("leave", [](MainSceneUIManager& ui, GameManager&) { ui.OnLeaveRootPanel(); });
    screens::Register("hud", [](MainSceneUIManager& ui, GameManager& gm) {
        // The level starts only from the main menu, so a race already under way is not started
        // again.
        if (ui.currentPanel() == ui.FindPanelByClassName("MainPanel")) gm.StartLevel();
    });
    screens::Register("item", [](MainSceneUIManager& ui, GameManager&) {
        // Before the application is initialized ops stays null, item is then null as well, and
        // nothing opens.
        ContentOps* ops = ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
        const UnlockableContentScriptable* item = ops ? ops->SelectRandomUnlockableContent(&menu::Rng()) : nullptr;
        if (!item) {
            eng::LogWarning("--screen item: every item is owned already");
            return;
        }
        auto* popup = ui.OpenPopup<ItemUnlockPopup>();
        popup->Init(ClaimType::Shop, *item, &ui, false);
    });
    // The first launch's consent question shows by itself on a fresh data folder; the name keeps it up.
    screens::Register("consent", [](MainSceneUIManager&, GameManager&) {});
    // The garage opens whatever the player's rank: the screen is what is shown.
    screens::Register("garage", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        if (AUIPanel* garage = ui.FindPanelByClassName("GaragePanel")) ui.OpenPanel(garage);
    });
    // Makes one opener per tab. The tab is captured by value because the parameter is gone by the
    // time the opener runs. -1 keeps the tab and page the panel already has; `shop:wheel` passes 1
    // and so opens tab 1 at page 0.
    const auto shop = [](int tab) {
        return [tab](MainSceneUIManager& ui, GameManager&) {
            ui.CloseActivePopup(true);
            auto* panel = dynamic_cast<ShopPanel*>(ui.FindPanelByClassName("ShopPanel"));
            if (!panel) return;
            if (tab >= 0) {
                panel->m_currentTabIndex = tab;
                panel->m_currentPageIndex = 0;
            }
            ui.OpenPanel(panel);
        };
    };
    screens::Register("shop", shop(-1));
    screens::Register("shop:body", shop(0));
    screens::Register("shop:wheel", shop(1));
    screens::Register("shop:flag", shop(2));
    screens::Register("dailygift", [](MainSceneUIManager& ui, GameManager&) {
        ContentOps* ops = ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
        const UnlockableContentScriptable* item = ops ? ops->SelectRandomUnlockableContent(&menu::Rng()) : nullptr;
        if (!item) {
            eng::LogWarning("--screen dailygift: every item is owned already");
            return;
        }
        // Closed only after an item was found, so a pick that yields nothing leaves the current
        // popup up.
        ui.CloseActivePopup(true);
        auto* popup = ui.OpenPopup<DailyItemUnlockPopup>();
        popup->Init(ClaimType::Shop, *item, &ui, true);
    });
    screens::Register("bonus", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        ui.OpenPanel<BonusCardsPanel>();
        // Acts on whichever panel is current, so it has to follow OpenPanel.
        ui.SetCurrentPanelAsRoot();
    });
    // The bonus cards with a card picked: the others turned over, the pick zoomed with its get button.
    screens::Register("bonusflipped", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        auto* panel = ui.OpenPanel<BonusCardsPanel>();
        ui.SetCurrentPanelAsRoot();
        panel->PickWhenReady(1);
    });
    // Every catalog item's picture side by side, to check they can be told apart.
    screens::Register("itemicons", [](MainSceneUIManager& ui, GameManager&) {
        ContentOps* ops = ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
        if (!ops) return;
        ui.CloseActivePopup(true);
        const UiStyle& st = UiStyle::Get();
        // The sheet is a plain child of the UI object, outside the registered panels and popups.
        eng::Object* sheet = UiFactory::MakeStretched("ItemIconSheet", &ui.object());
        UiFactory::AddImage(sheet, st.panel);
        int row = 0;
        for (UnlockableContentType kind : {UnlockableContentType::BODY, UnlockableContentType::WHEEL, UnlockableContentType::FLAG,
                                           UnlockableContentType::FX}) {
            const auto& items = ops->GetUnlockableContentArray(kind);
            // A row takes at most the first 12 items of its kind. Columns sit 150 apart around the
            // centre: item 0 is at (0 - 5.5) * 150 = -825 and item 11 at +825, and a shorter row
            // fills from the left. Rows step down by 250, so the third row, FLAG, is at -90 - 500
            // = -590.
            const int n = std::min<int>(static_cast<int>(items.size()), 12);
            for (int i = 0; i < n; ++i) {
                eng::Object* cell = UiFactory::MakeRect("Cell", sheet, {0.5f, 1.f}, {0.5f, 1.f}, {140.f, 110.f},
                                                        {(static_cast<float>(i) - 5.5f) * 150.f, -90.f - 250.f * static_cast<float>(row)});
                UiFactory::AddImage(cell, eng::ColorFromHex("#2B3E52"), 16.f);
                eng::Object* pic = UiFactory::MakeRect("Pic", cell, {0.f, 0.f}, {1.f, 1.f}, {-12.f, -12.f});
                item_icon::Paint(pic, items[static_cast<std::size_t>(i)]);
                eng::Object* label = UiFactory::MakeRect("Name", cell, {0.5f, 0.f}, {0.5f, 0.f}, {150.f, 40.f}, {0.f, -30.f});
                UiFactory::AddText(label, items[static_cast<std::size_t>(i)].name, 20.f, st.text, false);
            }
            // Counts up even for a kind with no items, so a kind's row does not depend on how full
            // the others are.
            ++row;
        }
    });
    screens::Register("settings", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        ui.OpenPopup<SettingsPopup>();
    });
    screens::Register("rating", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        if (auto* r = dynamic_cast<RatingPopup*>(ui.FindPopupByClassName("RatingPopup"))) r->Show();
    });
    screens::Register("ratingstars", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        if (auto* r = dynamic_cast<RatingPopup*>(ui.FindPopupByClassName("RatingPopup"))) {
            r->Show();
            r->OpenRatePanel();
        }
    });
    screens::Register("unlockgarage", [](MainSceneUIManager& ui, GameManager&) { ui.OpenPopup<UnlockGaragePopup>(); });
    // The tournament opens on its map whatever the rank (the main menu waits for the rank lock).
    screens::Register("tournament", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        // This sets the flag in the run's game data, not just for this screen, so the tournament
        // counts as unlocked afterwards.
        if (ApplicationManager::isInitialized()) ApplicationManager::datas().SetTournamentIsUnlocked(true);
        ui.OpenPanel<TournamentPanel>();
    });
    screens::Register("tournamentstart", [](MainSceneUIManager& ui, GameManager& gm) {
        ui.CloseActivePopup(true);
        if (!ApplicationManager::isInitialized()) return;
        GameDatas& d = ApplicationManager::datas();
        const auto& nations = ApplicationManager::assets().listNationInfos;
        // An empty list has no valid index, not even the fallback 0 below.
        if (nations.empty()) return;
        // The stored index may not fit the catalog: with 5 nations, 0 to 4 are valid, and -1 or 5
        // becomes 0. The corrected value is written back, so later readers of the index get the
        // nation whose level is loaded here.
        if (d.lastRndOpponentNationIndex() < 0 || d.lastRndOpponentNationIndex() >= static_cast<int>(nations.size()))
            d.SetLastRndOpponentNationIndex(0);
        const NationInfo& n = nations[static_cast<std::size_t>(d.lastRndOpponentNationIndex())];
        ui.OpenPanel<TournamentStartPanel>();
        ui.SetCurrentPanelAsRoot();
        gm.LoadLevel(LevelTemplate{n.level, Level::LevelType::Tournament}, GameManager::kTournamentLevelIndex);
    });
    screens::Register("selectflag", [](MainSceneUIManager& ui, GameManager&) { ui.OpenPopup<SelectFlagPopup>(); });
    screens::Register("leaderboard", [](MainSceneUIManager& ui, GameManager&) {
        ui.CloseActivePopup(true);
        ui.OpenPanel<LeaderboardPanel>();
        ui.SetCurrentPanelAsRoot();
    });
    screens::Register("unlocktournament", [](MainSceneUIManager& ui, GameManager&) { ui.OpenPopup<UnlockTournamentPopup>(); });
}
