// Level choice, the saved-record changes at the end of a race, the progression events and the
// loading guard of the game manager.
#include <algorithm>

#include <engine/render/Camera.h>
#include <engine/render/ParticleSystem.h>

#include "RaceFixture.h"

using race_test::RaceWorld;

namespace {

// Rows are positional: the first five fields follow the argument order of ChooseNextLevelIndex and
// the last is the index it must return. ChoiceCase{12, 12, 4, 7, 0, 11} reads as progression 12 of
// 12 levels, 4 skipped, 7 replays done, random levels off, level 11 expected.
struct ChoiceCase {
    int progression, count, skip, postGame, randomLevels, expected;
};

class NextLevelChoice : public ::testing::TestWithParam<ChoiceCase> {};

// While progression is below count the result is progression itself, whatever the replay count or
// random flag says. From there on the rows fit skip + postGame % (count - skip): 12 levels, 4
// skipped and 3 replays give 4 + 3 % 8 = 7, even with progression at 30. When skip reaches count
// it acts as 0, so 13 replays give 13 % 12 = 1.
TEST_P(NextLevelChoice, FollowsCampaignThenReplayLoop) {
    const ChoiceCase c = GetParam();
    EXPECT_EQ(GameManager::ChooseNextLevelIndex(c.progression, c.count, c.skip, c.postGame, c.randomLevels), c.expected);
}

// Some rows share progression, count and post-game values and differ only in the random flag or
// the skip, so the row index goes into the name as well: GoogleTest requires unique names within a
// suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextLevelChoice,
    ::testing::Values(
        // The campaign in order.
        ChoiceCase{0, 12, 4, 0, 0, 0}, ChoiceCase{11, 12, 4, 3, 0, 11}, ChoiceCase{5, 12, 4, 0, 1, 5},
        // Finished: 12 levels, 4 onboarding levels skipped, the loop runs 4..11 then 4 again.
        ChoiceCase{12, 12, 4, 0, 0, 4}, ChoiceCase{12, 12, 4, 1, 0, 5}, ChoiceCase{12, 12, 4, 7, 0, 11},
        ChoiceCase{12, 12, 4, 8, 0, 4}, ChoiceCase{30, 12, 4, 3, 0, 7},
        // Skipping every level (or more) replays from the first.
        ChoiceCase{12, 12, 12, 0, 0, 0}, ChoiceCase{12, 12, 40, 13, 0, 1},
        // Random-level cohort after the campaign: a generated level.
        ChoiceCase{12, 12, 4, 0, 1, GameManager::kGeneratedLevelIndex},
        // A damaged negative replay count still lands in the loop; an empty list generates.
        ChoiceCase{12, 12, 4, -1, 0, 11}, ChoiceCase{0, 0, 4, 0, 0, GameManager::kGeneratedLevelIndex}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "Progression", c.progression, "Of", c.count, "PostGame", c.postGame); });

// Nine consecutive replay counts cover the eight levels of the loop and the first step of the next
// round, so a level left out or played twice shows up.
TEST(NextLevelChoiceLoop, TwelveLevelsSkipFourGivesFourToElevenThenFour) {
    std::vector<int> got;
    for (int post = 0; post <= 8; ++post) got.push_back(GameManager::ChooseNextLevelIndex(12, 12, 4, post, 0));
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 4}));
}

class GameManagerTest : public RaceWorld {
protected:
    // Loading finishes over later frames, so the level is only checked after three of them. The
    // helper returns void because GoogleTest's fatal assertions need that, and a failed one leaves
    // this helper, not the calling test.
    void Load(int index) {
        gm->LoadLevel(index);
        Frames(3);
        ASSERT_TRUE(gm->currentLevel.get());
    }
    void LoadTournament(const std::string& file) {
        gm->LoadLevel(LevelTemplate{file, Level::LevelType::Tournament}, GameManager::kTournamentLevelIndex);
        Frames(3);
        ASSERT_TRUE(gm->currentLevel.get());
    }
};

// The replay count starts at a leftover 5 to prove that a campaign win resets it. Without the
// reset the replay loop would later begin at its sixth level instead of its first.
TEST_F(GameManagerTest, WinningTheCampaignLevelAdvancesIt) {
    datas.SetLevelProgression(3);
    datas.SetPostGameLevelDoneCount(5);
    Load(3);
    gm->StartLevel();
    ASSERT_EQ(gm->gameState, GameState::InGame);
    gm->LevelWon();
    EXPECT_EQ(gm->gameState, GameState::EndGame);
    EXPECT_EQ(datas.levelProgression(), 4);
    EXPECT_EQ(datas.postGameLevelDoneCount(), 0);
    EXPECT_EQ(datas.totalLevelDoneCount(), 1);
    EXPECT_EQ(datas.playerRank(), 2u);
    EXPECT_EQ(datas.levelGiftProgression(), 1);
    EXPECT_FALSE(gm->canInput);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(Vibration::backend().played().back(), HapticTypes::Success);
}

// With progression equal to the list size, LoadNextLevel takes the replay branch. The win must
// raise only the replay count, from 2 to 3, since that count alone moves the loop on while
// progression stays at n.
TEST_F(GameManagerTest, WinningAReplayAdvancesTheLoopOnly) {
    const int n = static_cast<int>(assets.levels(config).size());
    datas.SetLevelProgression(n);
    datas.SetPostGameLevelDoneCount(2);
    datas.SetTotalLevelDoneCount(n + 2);
    gm->LoadNextLevel();
    Frames(3);
    // This holds as long as the shipped list has more than two levels beyond the skipped ones;
    // with a shorter list the replay index would wrap.
    ASSERT_EQ(gm->currentLevelIndex(), config.game.onBoardingLevelToSkipCount + 2);
    gm->StartLevel();
    gm->LevelWon();
    EXPECT_EQ(datas.levelProgression(), n);
    EXPECT_EQ(datas.postGameLevelDoneCount(), 3);
}

// Events are labelled with the total of levels done before the win, here "9". The win brings the
// total to 10, and that adds a second complete event labelled "10".
TEST_F(GameManagerTest, TenthWinSendsTwoCompleteEvents) {
    datas.SetLevelProgression(9);
    datas.SetTotalLevelDoneCount(9);
    Load(9);
    gm->StartLevel();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().status, LevelStatus::Start);
    EXPECT_EQ(events.front().level, "9");
    gm->LevelWon();
    EXPECT_EQ(Completes(), (std::vector<std::string>{"9", "10"}));
    EXPECT_EQ(datas.totalLevelDoneCount(), 10);
}

TEST_F(GameManagerTest, OrdinaryWinSendsOneCompleteEvent) {
    datas.SetTotalLevelDoneCount(4);
    datas.SetLevelProgression(4);
    Load(4);
    gm->StartLevel();
    gm->LevelWon();
    EXPECT_EQ(Completes(), std::vector<std::string>{"4"});
}

// A recent value of -1 means that the win added no new nation.
struct NationCase {
    std::vector<std::int32_t> beatenBefore;
    std::vector<std::int32_t> beatenAfter;
    std::int32_t recent;
};

// GameManagerTest already derives from the GoogleTest fixture class, so only the parameter
// interface is mixed in. TestWithParam would bring in that base a second time.
class TournamentWin : public GameManagerTest, public ::testing::WithParamInterface<NationCase> {};

TEST_P(TournamentWin, RecordsTheNationOnce) {
    const NationCase c = GetParam();
    // The saved opponent index and the level loaded below both belong to nation 2, which is why 2
    // is the entry expected in the beaten list.
    datas.SetLastRndOpponentNationIndex(2);
    datas.SetNationsDefeated(c.beatenBefore);
    datas.SetTournamentDoneCount(6);
    datas.SetTotalLevelDoneCount(13);
    LoadTournament(assets.listNationInfos.at(2).level);
    EXPECT_TRUE(GameManager::isInTournament());
    EXPECT_TRUE(gm->currentLevel->IOActive());
    gm->StartLevel();
    gm->LevelWon();
    EXPECT_EQ(datas.nationsDefeated(), c.beatenAfter);
    EXPECT_EQ(datas.recentNationDefeated(), c.recent);
    EXPECT_EQ(datas.tournamentDoneCount(), 7u);
    EXPECT_EQ(datas.playerRank(), 4u);
    EXPECT_EQ(datas.totalLevelDoneCount(), 13) << "tournament wins leave the campaign counters alone";
    EXPECT_GT(datas.tournamentCooldownRemainingTime(), 0u);
    EXPECT_EQ(Completes(), std::vector<std::string>{"6"}) << "identified by the tournament count";
}

// In the first row nation 2 is already in the list, so the list stays as it was and no recent
// nation is reported. In the second it is appended and reported.
INSTANTIATE_TEST_SUITE_P(Nations, TournamentWin,
                         ::testing::Values(NationCase{{0, 2}, {0, 2}, -1}, NationCase{{0}, {0, 2}, 2}),
    [](const auto& info) { const auto& c = info.param; return ridge::test::CaseName(info.index, "BeatenBefore", c.beatenBefore.size(), "Recent", c.recent); });

TEST_F(GameManagerTest, WinConfettiHangsUnderTheCameraUntilTheNextLoad) {
    config.game.cohortNewWinPanel = 0;
    gm->cameraBrain = eng::Object::Create("Main Camera")->AddComponent<eng::Camera>();
    Load(0);
    gm->StartLevel();
    gm->LevelWon();
    eng::Object* confetti = gm->endGameConfetti();
    ASSERT_TRUE(confetti);
    EXPECT_EQ(confetti->transform().parent(), &gm->cameraBrain->transform());
    gm->LoadLevel(1);
    Frames(3);
    EXPECT_FALSE(gm->endGameConfetti());
    // A null endGameConfetti() would not prove that the object itself is gone, so the particle
    // systems are also searched by name.
    const auto systems = eng::Object::FindObjectsOfType<eng::ParticleSystem>(true);
    EXPECT_TRUE(std::none_of(systems.begin(), systems.end(),
                             [](eng::ParticleSystem* p) { return p->object().name() == "EndGameConfetti"; }));

    // The new win panel brings its own celebration.
    config.game.cohortNewWinPanel = 1;
    gm->StartLevel();
    gm->LevelWon();
    EXPECT_FALSE(gm->endGameConfetti());
}

// The whole save is compared with a copy taken after the win, so a change to any compared field by
// the late failure is caught, not just one to the counters.
TEST_F(GameManagerTest, FailAfterWinChangesNothing) {
    Load(0);
    gm->StartLevel();
    gm->LevelWon();
    const SavedDatas after = datas.savedDatas();
    const std::size_t sent = events.size();
    gm->LevelFailed();
    EXPECT_EQ(datas.savedDatas(), after);
    EXPECT_EQ(events.size(), sent);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(gm->gameState, GameState::EndGame);
}

// The two events are the start and the failure. Both the saved total of 2 and the level index 0
// are in play, and the label "2" shows that events carry the total.
TEST_F(GameManagerTest, FailSendsFailAndEndsTheRace) {
    datas.SetTotalLevelDoneCount(2);
    Load(0);
    gm->StartLevel();
    gm->LevelFailed();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].status, LevelStatus::Fail);
    EXPECT_EQ(events[1].level, "2");
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_EQ(datas.totalLevelDoneCount(), 2);
    gm->LevelWon();  // a finish after the failure counts for nothing
    EXPECT_EQ(datas.totalLevelDoneCount(), 2);
}

// All three requests come before a frame has run. The first one holds the guard and the other two
// are dropped, not queued: index 0 stays current and no tournament begins.
TEST_F(GameManagerTest, OverlappingLoadsLeaveOneLevel) {
    gm->LoadLevel(0);
    gm->LoadLevel(LevelTemplate{assets.listNationInfos.at(0).level, Level::LevelType::Tournament}, -1);
    gm->LoadLevel(1);
    Frames(3);
    EXPECT_EQ(LiveLevels(), 1);
    EXPECT_EQ(gm->currentLevelIndex(), 0);
    EXPECT_FALSE(GameManager::isInTournament());
    EXPECT_EQ(ITrackLevel::current, gm->currentLevel.get());

    // A template load first wins the same way, and the next load after it goes through.
    gm->LoadLevel(LevelTemplate{assets.listNationInfos.at(0).level, Level::LevelType::Tournament}, -1);
    gm->LoadLevel(2);
    Frames(3);
    EXPECT_EQ(LiveLevels(), 1);
    EXPECT_EQ(gm->currentLevelIndex(), -1);
    EXPECT_TRUE(GameManager::isInTournament());
    gm->LoadLevel(2);
    Frames(3);
    EXPECT_EQ(LiveLevels(), 1);
    EXPECT_EQ(gm->currentLevelIndex(), 2);
}

TEST_F(GameManagerTest, IndexOutsideTheListGeneratesALevel) {
    Load(999);
    EXPECT_EQ(gm->currentLevelIndex(), GameManager::kGeneratedLevelIndex);
    Frames(2);
    EXPECT_TRUE(gm->currentLevel->carsSpawned());
    EXPECT_GT(gm->currentLevel->finishX(), gm->currentLevel->baseXPos());
}

// The race must first be a listed level, hence the check for an index of at least 0. Stopping it
// returns to the menu with input off, and only then does BackToHome replace the level with a
// generated one.
TEST_F(GameManagerTest, HomeDuringARaceAfterTheCampaignGenerates) {
    const int n = static_cast<int>(assets.levels(config).size());
    datas.SetLevelProgression(n);
    datas.SetTotalLevelDoneCount(n + 3);
    gm->LoadNextLevel();
    Frames(3);
    ASSERT_GE(gm->currentLevelIndex(), 0);
    gm->StartLevel();
    gm->StopOnGoingLevel();
    EXPECT_EQ(gm->gameState, GameState::InMenu);
    EXPECT_FALSE(gm->canInput);
    gm->BackToHome();
    Frames(3);
    EXPECT_EQ(gm->currentLevelIndex(), GameManager::kGeneratedLevelIndex);
}

// The restart puts the game back in the race at once but keeps input locked, even after the level
// has been rebuilt. A new touch unlocks it, and it takes a frame to be noticed.
TEST_F(GameManagerTest, RestartWaitsForANewTouch) {
    Load(0);
    gm->StartLevel();
    gm->LevelFailed();
    gm->RestartLevel();
    EXPECT_EQ(gm->gameState, GameState::InGame);
    EXPECT_FALSE(gm->canInput);
    Frames(3);
    EXPECT_EQ(LiveLevels(), 1);
    EXPECT_FALSE(gm->canInput) << "no touch yet";
    eng::Input::InjectTouch(1, eng::TouchPhase::Began, {100.f, 100.f});
    Frames(1);
    EXPECT_TRUE(gm->canInput);
    EXPECT_FALSE(gm->restartWaitingForInput());
}

}  // namespace
