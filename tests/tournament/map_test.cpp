// The tournament map, its start panel and the flag choice, on the real UI stack.
#include <algorithm>

#include <engine/ui/Animator.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "TournamentFixture.h"
#include <nlohmann/json.hpp>

#include <engine/Files.h>
#include <engine/Prefs.h>

#include "core/config/DataReader.h"
#include "race/car/CarMeshes.h"
#include "tournament/FederationTerritory.h"
#include "tournament/SelectFlagPopup.h"
#include "tournament/TournamentPanel.h"
#include "tournament/TournamentStartPanel.h"
#include "ui/MainPanel.h"
#include "ui/PlayerNameplate.h"

using tournament_test::TournamentWorld;

namespace {

// Puts the map and the start panel on one UI stack, because playing from the map leads to the
// start panel. Time on the map comes from `now`, so a test passes hours by assigning to it.
class MapTest : public TournamentWorld {
protected:
    MapTest() {
        panel = TournamentPanel::Build(canvas, &assets);
        panel->SetSources(gm, &datas, &config, &assets);
        // Reads the member at each call, so a new value of `now` counts from the next frame. The
        // platform's own clock stays at kNow.
        panel->clock = [this] { return now; };
        ui->RegisterPanel(panel);
        start = TournamentStartPanel::Build(canvas);
        start->SetSources(gm, &datas, &assets);
        ui->RegisterPanel(start);
    }
    void Open() {
        ui->OpenPanel<TournamentPanel>();
        Frames(1);
    }
    // -1 means that no rival is drawn.
    int Opponent() const { return datas.lastRndOpponentNationIndex(); }
    std::string SkipText() const { return panel->m_skipCoolDownBtn->text(); }
    bool Shown(PushButton* b) const { return b->object().activeSelf(); }

    std::uint32_t now = kNow;
    TournamentPanel* panel = nullptr;
    TournamentStartPanel* start = nullptr;
};

// Checks the catalog's camera stops and the land masks against each other, nation by nation, so a
// changed home, zoom or outline that no longer fits fails under that nation's id.
TEST_F(MapTest, TheMapHasOneTerritoryPerNationWhereItsCameraStopCentresIt) {
    EXPECT_TRUE(panel->m_nations.empty()) << "drawn at the first showing, not at start-up";
    panel->EnsureMap();
    ASSERT_EQ(panel->m_nations.size(), assets.listNationInfos.size());
    for (std::size_t i = 0; i < panel->m_nations.size(); ++i) {
        const FederationTerritory* t = panel->m_nations[i];
        const NationInfo& n = assets.listNationInfos[i];
        EXPECT_EQ(t->index, static_cast<int>(i));
        // The map moved to zoomOffset at scale zoomLvl puts the nation's home on the screen's centre.
        const glm::vec2 onScreen = n.zoomOffset + t->m_home * n.zoomLvl;
        EXPECT_NEAR(glm::length(onScreen), 0.f, 0.5f) << n.id;
        ASSERT_TRUE(t->m_fill && t->m_fill->sprite) << n.id;
        // The home lies on the nation's own land: its pixel in the land mask is opaque.
        const auto& tex = *t->m_fill->sprite;
        const glm::vec2 size = t->GetComponent<eng::RectTransform>()->sizeDelta;
        // Turns the home from map coordinates into an offset from the territory's corner: the
        // anchored position is its centre, hence the added half size. With a width of 200 and a
        // home 30 right of the centre, local.x is 130, which is 65% across the texture.
        const glm::vec2 local = t->m_home - t->AnchoredPos() + size * 0.5f;
        const int px = static_cast<int>(local.x / size.x * static_cast<float>(tex.width()));
        const int py = static_cast<int>(local.y / size.y * static_cast<float>(tex.height()));
        EXPECT_GT(tex.GetPixel(px, py).a, 0.5f) << n.id << " has land at its home";
    }
}

TEST_F(MapTest, FirstVisitDrawsAtOnceAndShowsTheFirstWinReward) {
    ASSERT_EQ(Opponent(), -1);
    // Opened without the frame that Open() adds, so the checks down to the buttons see what the
    // opening itself did, before any animation has moved.
    ui->OpenPanel<TournamentPanel>();
    const int drawn = Opponent();
    ASSERT_GE(drawn, 0) << "no tap needed: the cool-down is over";
    EXPECT_TRUE(panel->m_nations[static_cast<std::size_t>(drawn)]->m_animator->IsTriggerSet("Tick"));
    EXPECT_EQ(panel->m_rewardCoinsText->text, "+550");
    EXPECT_EQ(panel->m_cupCounterText->text, "0/" + std::to_string(assets.listNationInfos.size()));
    EXPECT_TRUE(Shown(panel->m_playBtn));
    EXPECT_TRUE(Shown(panel->m_changeOpponentBtn));
    EXPECT_FALSE(Shown(panel->m_skipCoolDownBtn));
    Frames(60);
    EXPECT_NEAR(panel->m_opponentFlagCanvasGr->alpha, 1.f, 1e-3f) << "the rival's flag faded in";
    EXPECT_TRUE(panel->m_nations[static_cast<std::size_t>(drawn)]->selected());
    Frames(60);
    EXPECT_TRUE(panel->CanClick()) << "the territory sweep is over";
    EXPECT_EQ(panel->m_nations[static_cast<std::size_t>(drawn)]->m_animator->currentState(), "Selected");
    // The camera closes in on the rival.
    const NationInfo& n = assets.listNationInfos[static_cast<std::size_t>(drawn)];
    Frames(120);
    // The map ends at the nation's zoomOffset and zoomLvl, the pair that puts its home on the
    // screen's centre.
    EXPECT_NEAR(panel->m_worldMapRectTfm->anchoredPosition.x, n.zoomOffset.x, 1.f);
    EXPECT_NEAR(panel->m_worldMapRectTfm->transform().localScale().x, n.zoomLvl, 0.01f);
}

TEST_F(MapTest, AllNationsBeatenShowsNOfNInGoldAndEveryRewardIsTheRepeatReward) {
    // Fills in every index from 0, so no unbeaten nation is left. The reward then falls to the
    // flat 500, below even the 550 of a first win.
    std::vector<std::int32_t> all;
    for (std::size_t i = 0; i < assets.listNationInfos.size(); ++i) all.push_back(static_cast<std::int32_t>(i));
    datas.SetNationsDefeated(all);
    Open();
    const std::string n = std::to_string(all.size());
    EXPECT_EQ(panel->m_cupCounterText->text, n + "/" + n);
    EXPECT_NEAR(panel->m_cupCounterText->color.g, 0.92156863f, 1e-5f);
    EXPECT_NEAR(panel->m_cupCounterText->color.b, 0.015686275f, 1e-5f);
    EXPECT_EQ(panel->m_rewardCoinsText->text, "+500");
    Frames(60);
    for (const FederationTerritory* t : panel->m_nations) EXPECT_TRUE(t->done()) << "every territory shows its tick";
}

TEST_F(MapTest, BeatenNationsAreTickedAndTheRewardGrows) {
    datas.SetNationsDefeated({2, 6});
    // A stored rival keeps the opening from drawing one, which would make the last check depend on
    // chance.
    datas.SetLastRndOpponentNationIndex(4);
    Open();
    Frames(60);
    for (const FederationTerritory* t : panel->m_nations) {
        const bool beaten = t->index == 2 || t->index == 6;
        EXPECT_EQ(t->done(), beaten) << t->index;
        EXPECT_EQ(t->m_tickMarker->activeSelf(), beaten);
        EXPECT_EQ(t->m_flagMarker->activeSelf(), !beaten);
    }
    // Two beaten nations raise the reward by 400 over the 550 paid for the first win.
    EXPECT_EQ(panel->m_rewardCoinsText->text, "+950");
    EXPECT_EQ(Opponent(), 4) << "an opponent already drawn stays";
}

// Rerolls 40 times because a single draw could miss the current rival by luck. With eight nations,
// a draw that allowed repeats would get through all 40 rounds only about once in 200 runs.
TEST_F(MapTest, ARerollNeverRepeatsTheCurrentOpponent) {
    datas.SetLastRndOpponentNationIndex(3);
    Open();
    Frames(70);
    for (int i = 0; i < 40; ++i) {
        const int before = Opponent();
        panel->OnClickRerollSelectedOpponentRV();
        ASSERT_TRUE(scene->pending());
        EXPECT_FALSE(panel->CanClick()) << "the blocker covers the map while the video plays";
        // The first request is still waiting, so this tap must stop at the blocker; the count of
        // placements shows that no second request went out.
        panel->OnClickRerollSelectedOpponentRV();
        EXPECT_EQ(scene->placements.size(), static_cast<std::size_t>(i + 1)) << "a second tap asks for no second video";
        // Answer() runs the panel's callback before it returns, so the new rival and the lifted
        // blocker can be checked without a frame in between.
        scene->Answer(RewardedVideoEvent::Rewarded);
        EXPECT_TRUE(panel->CanClick());
        EXPECT_NE(Opponent(), before);
        EXPECT_FALSE(panel->m_nations[static_cast<std::size_t>(before)]->selected());
        EXPECT_TRUE(panel->m_nations[static_cast<std::size_t>(Opponent())]->selected());
    }
    EXPECT_EQ(scene->placements.front(), "RV_Tournament_RerollOpponent");
}

// The sweep and the video can overlap, and both have a say in the blocker. The video is asked for
// while the sweep runs, and the sweep then ends first; the blocker must follow the video.
TEST_F(MapTest, AVideoAskedDuringTheTerritorySweepKeepsTheBlockerUntilItsOutcome) {
    ui->OpenPanel<TournamentPanel>();
    ASSERT_TRUE(panel->CanClick()) << "the first draw lifts the blocker at once";
    ASSERT_TRUE(panel->sweepRunning());
    panel->OnClickRerollSelectedOpponentRV();
    Frames(60);
    EXPECT_FALSE(panel->sweepRunning());
    EXPECT_FALSE(panel->CanClick()) << "the end of the sweep does not lift the blocker over a playing video";
    scene->Answer(RewardedVideoEvent::Rewarded);
    EXPECT_TRUE(panel->CanClick());
}

TEST_F(MapTest, TheCountdownReadsHoursMinutesSecondsAndDrawsAtZero) {
    // The stored value is the moment the cool-down ends, not a length: 28800 seconds from now is 8
    // hours, shown as 08:00:00. No rival is drawn while it runs.
    datas.SetTournamentCooldownRemainingTime(now + 28800);
    Open();
    EXPECT_EQ(Opponent(), -1);
    EXPECT_TRUE(Shown(panel->m_skipCoolDownBtn));
    EXPECT_FALSE(Shown(panel->m_playBtn));
    EXPECT_NE(SkipText().find("08:00:00"), std::string::npos) << SkipText();
    now = kNow + 28800 - 59;
    Frames(1);
    EXPECT_NE(SkipText().find("00:00:59"), std::string::npos) << SkipText();
    // Exactly the end time, which already counts as over. The single frame is enough for the open
    // page to notice and draw.
    now = kNow + 28800;
    Frames(1);
    EXPECT_GE(Opponent(), 0) << "the page refreshed and drew a rival while open";
    EXPECT_FALSE(Shown(panel->m_skipCoolDownBtn));
    EXPECT_TRUE(Shown(panel->m_playBtn));
}

TEST_F(MapTest, AnEndTimeInThePastIsFinishedAndAClockSetBackWaitsOneCooldownAtMost) {
    // In unsigned 32-bit arithmetic 1 - 1800000000 wraps to 2494967297, which would look like
    // decades of waiting if taken as the time left.
    datas.SetTournamentCooldownRemainingTime(1);  // long over, however the subtraction wraps
    Open();
    EXPECT_GE(Opponent(), 0);

    panel->object().SetActive(false);
    // Removes the rival drawn above, since a stored rival would remain and hide whether the
    // cool-down holds back a new draw.
    datas.SetLastRndOpponentNationIndex(-1);
    // 30 days is 2592000 seconds, far above the 28800 of one cool-down. The shortened end is
    // written back to the record, not just shown on the button.
    datas.SetTournamentCooldownRemainingTime(now + 30 * 86400);  // the clock went back a month
    Open();
    EXPECT_EQ(datas.tournamentCooldownRemainingTime(), now + 28800) << "the end is brought back to one cool-down";
    EXPECT_NE(SkipText().find("08:00:00"), std::string::npos) << SkipText();
    EXPECT_TRUE(log.Contains("more than one cool-down"));
}

// Goes through each outcome of a skip request: none available, failed, opened but undecided, and
// rewarded. The end time may change with the reward alone, and the blocker must not outlive a
// request.
TEST_F(MapTest, NoVideoLeavesEverythingAsItWasAFailedVideoOnlyLiftsTheBlocker) {
    datas.SetTournamentCooldownRemainingTime(now + 600);
    Open();
    Frames(70);
    ASSERT_TRUE(panel->CanClick());

    // The scene now turns the request down and drops its callback, so no later event could lift a
    // blocker put up too early.
    scene->available = false;
    panel->OnClickSkipCoolDownRV();
    EXPECT_TRUE(panel->CanClick()) << "no video: the blocker stays hidden";
    EXPECT_EQ(datas.tournamentCooldownRemainingTime(), now + 600);

    scene->available = true;
    panel->OnClickSkipCoolDownRV();
    EXPECT_FALSE(panel->CanClick());
    EXPECT_TRUE(panel->m_blockClickGO->activeSelf());
    scene->Answer(RewardedVideoEvent::Failed);
    EXPECT_TRUE(panel->CanClick());
    EXPECT_EQ(datas.tournamentCooldownRemainingTime(), now + 600);
    EXPECT_EQ(Opponent(), -1);

    // A failed video uses up its callback, so the skip can be asked for again. Opened reaches the
    // new callback but leaves it waiting for the outcome that follows.
    panel->OnClickSkipCoolDownRV();
    scene->Answer(RewardedVideoEvent::Opened);
    EXPECT_FALSE(panel->CanClick()) << "Opened and Closed are not outcomes";
    scene->Answer(RewardedVideoEvent::Rewarded);
    EXPECT_TRUE(panel->CanClick());
    EXPECT_EQ(datas.tournamentCooldownRemainingTime(), 0u);
    EXPECT_GE(Opponent(), 0) << "the skip draws a rival at once";
    EXPECT_EQ(scene->placements.back(), "RV_Tournament_SkipCoolDown");
}

TEST_F(MapTest, PlayBuildsTheNationsCupBehindTheStartPanelAndTheTapStartsIt) {
    datas.SetLastRndOpponentNationIndex(5);
    Open();
    Frames(70);
    panel->OnClickPlayAgainstSelectedOpponent();
    // The start panel appears first, as both current and root panel, so the map is no longer
    // beneath it. The next ten frames give the cup time to be built behind it.
    Frames(5);
    EXPECT_EQ(ui->currentPanel(), start);
    EXPECT_EQ(ui->rootPanel(), start);
    Frames(10);
    Level* level = gm->currentLevel.get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelType(), Level::LevelType::Tournament);
    EXPECT_EQ(gm->currentLevelIndex(), GameManager::kTournamentLevelIndex);
    EXPECT_TRUE(GameManager::isInTournament());
    ASSERT_TRUE(start->CanClick()) << "the start waits for the cup to be built, then takes taps";
    start->OnStartButtonClick();
    EXPECT_EQ(gm->gameState, GameState::InGame);
    // A second tap with the race already running must change nothing.
    start->OnStartButtonClick();
    EXPECT_EQ(Completes().size(), 0u);
}

TEST_F(MapTest, TheStartLabelPulsesAndHomeGoesBackToTheLadder) {
    // Home leads to the main panel, so it has to be registered as well.
    MainPanel* main = MainPanel::Build(canvas);
    main->SetSources(gm, &datas, &config);
    ui->RegisterPanel(main);
    datas.SetLastRndOpponentNationIndex(1);
    gm->LoadLevel(LevelTemplate{assets.listNationInfos[1].level, Level::LevelType::Tournament}, GameManager::kTournamentLevelIndex);
    ui->OpenPanel<TournamentStartPanel>();
    // Checked before any frame has run, while the panel still holds taps back.
    EXPECT_FALSE(start->CanClick()) << "taps wait a couple of frames";
    Frames(20);
    EXPECT_TRUE(start->CanClick());
    EXPECT_GT(start->m_startTextRectTfm->transform().localScale().x, 1.01f);
    EXPECT_EQ(start->m_titleText->text, "SUNDARA CUP");
    start->OnClickHomeButton();
    // A double tap on home must act once. The ladder level then needs a few frames to replace the
    // cup, hence the wait before the level is looked at.
    start->OnClickHomeButton();
    EXPECT_EQ(ui->currentPanel(), main);
    EXPECT_EQ(ui->rootPanel(), main);
    Frames(5);
    ASSERT_NE(gm->currentLevel.get(), nullptr);
    EXPECT_EQ(gm->currentLevel->levelType(), Level::LevelType::Classic) << "the ladder level is built again";
    EXPECT_FALSE(GameManager::isInTournament());
}

// Uses no running engine: it loads the shipped catalog with the nation list cut short. Erasing
// from index 7 on leaves entries 0 to 6, one fewer than the least allowed.
TEST(NationList, FewerThanEightNationsIsRefusedAtLoad) {
    auto shipped = eng::Files::ReadAll(race_test::kDataDir + "/catalog/nations.json");
    ASSERT_TRUE(shipped);
    nlohmann::json doc = nlohmann::json::parse(*shipped);
    auto& list = doc["nations"];
    list.erase(list.begin() + 7, list.end());
    ASSERT_EQ(doc["nations"].size(), 7u);
    ridge::test::LogCapture log;
    GameAssets assets;
    DataReport report;
    const std::string text = doc.dump();
    EXPECT_FALSE(assets.LoadFrom(
        [&](const std::string& rel) -> std::optional<std::string> {
            // Replaces this one file and reads the others from disk, so the refusal can be put
            // down to the short list. The report must name both the file and the field.
            if (rel == "catalog/nations.json") return text;
            return eng::Files::ReadAll(race_test::kDataDir + "/" + rel);
        },
        report));
    EXPECT_TRUE(report.Mentions("catalog/nations.json", "nations"));
}

// ---- Flag choice -------------------------------------------------------------------------------------------

class FlagTest : public TournamentWorld {
protected:
    FlagTest() {
        popup = SelectFlagPopup::Build(canvas, &assets);
        popup->SetDatas(&datas);
        ui->RegisterPopup(popup);
    }
    // Collects every highlighted button, so comparing with a single index also proves that the
    // earlier highlight went out.
    std::vector<int> Highlighted() const {
        std::vector<int> out;
        for (const TerritorySelector* b : popup->m_btns)
            if (b->m_selectionHighlight->activeSelf()) out.push_back(b->index);
        return out;
    }
    SelectFlagPopup* popup = nullptr;
};

TEST_F(FlagTest, TheChoiceIsSavedAtTheTapAndConfirmAppearsOnlyOnceThereIsOne) {
    ASSERT_EQ(popup->m_btns.size(), assets.listNationToSelectSprites.size());
    ui->OpenPopup<SelectFlagPopup>();
    EXPECT_FALSE(popup->m_confirmBtn->object().activeSelf()) << "nothing chosen yet";
    EXPECT_TRUE(Highlighted().empty());
    // Goes through the button's own click, so the wiring from the button to the saved record is
    // tested too.
    popup->m_btns[3]->m_button->InvokeOnClick();
    EXPECT_EQ(datas.selectedNationIndex(), 3);
    EXPECT_EQ(Highlighted(), std::vector<int>{3});
    EXPECT_TRUE(popup->m_confirmBtn->object().activeSelf());
    popup->m_btns[9]->m_button->InvokeOnClick();
    EXPECT_EQ(Highlighted(), std::vector<int>{9});
    popup->Close();  // without confirming
    EXPECT_EQ(datas.selectedNationIndex(), 9) << "closing keeps the choice";
    ui->OpenPopup<SelectFlagPopup>();
    EXPECT_EQ(Highlighted(), std::vector<int>{9});
    EXPECT_TRUE(popup->m_confirmBtn->object().activeSelf());
    popup->OnClickConfirm();
    EXPECT_FALSE(popup->object().activeSelf());
    // A tap while the popup is closed changes nothing.
    TerritorySelector::onClickTerritoryAction.Raise(2);
    // The action is static and shared by all selectors, so raising it does not depend on an open
    // popup; a closed one must not let it overwrite the saved 9.
    EXPECT_EQ(datas.selectedNationIndex(), 9);
}

// The two flags come from different lists: without a choice it is entry 7 of listNationInfos,
// while a chosen index looks into listNationToSelectSprites. Pixels are compared, not texture
// objects.
TEST_F(FlagTest, TheNameplateShowsTheChosenFlagOrNationSevensFlag) {
    PlayerNameplate* plate = PlayerNameplate::Build(canvas);
    plate->SetSources(&datas, &assets);
    datas.SetPlayerName("Kim deLuca");
    plate->SetupPlayerNameplateInfos();
    EXPECT_EQ(plate->m_nameText->text, "Kim deLuca");
    EXPECT_EQ(plate->m_rankText->text, "RANK 1");
    EXPECT_EQ(plate->m_flagImage->sprite->pixels(), car_meshes::BuildFlagTexture(assets.listNationInfos[7].flagSprite)->pixels());
    datas.SetSelectedNationIndex(2);
    plate->SetupPlayerNameplateInfos();
    EXPECT_EQ(plate->m_flagImage->sprite->pixels(), car_meshes::BuildFlagTexture(assets.listNationToSelectSprites[2])->pixels());
}

}  // namespace

// ---- The whole road through the game ------------------------------------------------------------------

namespace {

// Whether the race line starting with `prefix` reports a win.
bool Won(const std::string& out, const std::string& prefix) {
    // A missing line counts as not won. Callers end the prefix with a space, so that "level 0 "
    // cannot match a longer number. If the line has no newline, substr stops at the end of the
    // text.
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos) return false;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    return line.find(" won ") != std::string::npos;
}

// The order matters: the folder is set first, the preferences are then read again from it, and the
// record is loaded last. The folder stays set for the rest of the process.
GameDatas LoadSave(const std::string& dir) {
    eng::Files::SetPersistentDataPath(dir);
    eng::Prefs::Reload();
    GameDatas d;
    d.LoadDatas();
    return d;
}

// Plays the real game in a process of its own and then reads the record it left behind. The fixed
// seed and time step keep the races repeatable, and 12000 frames bound the run.
TEST(TournamentRoad, TheMapRacesTheDrawnNationPaysItAndStartsTheCooldownThenTheLeaderboardClimbs) {
    ridge::test::TempDir dir;
    std::string out;
    // The autopilot presses through the map and the start panel, races the cup, collects the reward
    // and continues past the leaderboard; then a campaign race, whose leaderboard climbs 20.
    ASSERT_EQ(ridge::test::RunGame({"--no-render", "--fixed-dt", "--frames", "12000", "--screen", "tournament", "--autoplay",
                                    "--races", "2", "--seed", "2", "--remote", "Leaderboard=1", "--remote", "NewWinPanel=1",
                                    "--data-dir", dir.path()},
                                   &out),
              0)
        << out;
    // Level -1 is the cup and level 0 the campaign race. Both lines must exist before the record
    // is judged, or a run that stopped early would fail with misleading numbers.
    ASSERT_NE(out.find("race 1 level -1 "), std::string::npos) << out;
    ASSERT_NE(out.find("race 2 level 0 "), std::string::npos) << out;
    EXPECT_NE(out.find("!!! leaderboard is on tournament type : True"), std::string::npos) << out;
    GameDatas d = LoadSave(dir.path());
    ASSERT_TRUE(Won(out, "race 1 level -1 ")) << "this seed wins the cup: " << out;
    EXPECT_EQ(d.nationsDefeated().size(), 1u);
    EXPECT_EQ(d.lastRndOpponentNationIndex(), -1) << "the map is in its cool-down";
    EXPECT_GT(d.tournamentCooldownRemainingTime(), 0u);
    EXPECT_EQ(d.tournamentDoneCount(), 1u);
    EXPECT_GE(d.softCurrency(), 550u) << "the first cup pays 550";
    // The cup win takes 15000 to 14960. A campaign win takes 20 more, to 14940, and a loss leaves
    // the rank alone, so the expected value follows the logged result.
    EXPECT_EQ(d.playerLeaderboardRank(), Won(out, "race 2 level 0 ") ? 14940 : 14960);
}

}  // namespace
