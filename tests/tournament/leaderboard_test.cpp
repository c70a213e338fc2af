// The leaderboard after a won race: the rows made up around the stored rank, the climb recorded when
// the board is filled, the roll with one haptic per row, and the way on to the bonus cards.
#include <cctype>

#include <engine/ui/Text.h>

#include "TournamentFixture.h"
#include "tournament/Leaderboard.h"

using tournament_test::TournamentWorld;

namespace lbtest {
// Stands for the bonus cards screen the continue button leads to.
class BonusCardsPanel : public AUIPanel {};
}  // namespace lbtest

namespace {

// Gives an empty string for a null slot and for a row without a profile, so a wrong row shows up
// as a failed comparison instead of a crash.
std::string RankOf(eng::Object* row) {
    auto* p = row ? row->GetComponent<LeaderboardProfile>() : nullptr;
    return p && p->rankText ? p->rankText->text : std::string();
}

class BoardTest : public TournamentWorld {
protected:
    // The panel gets its game manager and sources before it is registered, so it is complete by
    // the time a test opens it. The haptic record is emptied last, which makes Selections() count
    // from zero in each test.
    BoardTest() {
        panel = LeaderboardPanel::Build(canvas);
        panel->SetGameManager(gm);
        panel->leaderboard->SetSources(&datas, &assets);
        ui->RegisterPanel(panel);
        Vibration::backend().ClearRecord();
    }
    void Open() {
        ui->OpenPanel<LeaderboardPanel>();
        Frames(1);
    }
    Leaderboard& board() const { return *panel->leaderboard; }
    // Counts selection haptics alone; any other kind in the record adds nothing.
    int Selections() const {
        int n = 0;
        for (HapticTypes t : Vibration::backend().played()) n += t == HapticTypes::Selection;
        return n;
    }
    LeaderboardPanel* panel = nullptr;
};

// The stored rank is 15000 and a plain win climbs 20, to 14980. The rows run from ten above the
// destination to nine below the player, 14970 to 15009, so rows[i] holds rank 14970 + i. Taking
// away the empty row and the player's slot leaves 38 rivals.
TEST_F(BoardTest, TheDefaultBoardShowsFortyRanksAroundThePlayerAndKeepsTheClimbAtOnce) {
    datas.SetPlayerName("Kim deLuca");
    Open();
    const auto& rows = board().rows();
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(RankOf(rows.front()), "#14970");
    EXPECT_EQ(RankOf(rows.back()), "#15009");
    EXPECT_EQ(rows[10], board().emptyProfil) << "the empty row waits at #14980";
    EXPECT_EQ(rows[10]->GetComponent<LeaderboardProfile>(), nullptr);
    // The slot is null because the player's row is kept apart in playerProfile, so code that walks
    // rows() has to expect null.
    EXPECT_EQ(rows[30], nullptr) << "the player's own row stands at #15000";
    ASSERT_NE(board().playerProfile, nullptr);
    EXPECT_EQ(board().playerProfile->rankText->text, "#15000");
    EXPECT_EQ(board().playerProfile->nameText->text, "Kim deLuca") << "the player's name keeps its case";
    int rivals = 0;
    for (eng::Object* r : rows) {
        auto* p = r ? r->GetComponent<LeaderboardProfile>() : nullptr;
        if (!p) continue;
        ++rivals;
        std::string upper = p->nameText->text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_FALSE(p->nameText->text.empty());
        EXPECT_EQ(p->nameText->text, upper) << "rival names are upper case";
        EXPECT_FALSE(p->isPlayerProfil);
    }
    EXPECT_EQ(rivals, 38);
    EXPECT_EQ(datas.playerLeaderboardRank(), 14980) << "recorded when the board is filled";
    EXPECT_TRUE(log.Contains("!!! leaderboard is on tournament type : False"));
}

TEST_F(BoardTest, LeavingBeforeTheRollKeepsTheClimbAndTheNextShowingStartsThere) {
    Open();
    Frames(30);
    // Closed long before the roll, and without the continue button. The second showing starts from
    // the stored 14980 and climbs another 20, so its first row is 14980 - 20 - 10 = 14950.
    panel->object().SetActive(false);
    EXPECT_EQ(datas.playerLeaderboardRank(), 14980);
    Open();
    EXPECT_EQ(RankOf(board().rows().front()), "#14950");
    EXPECT_EQ(board().playerProfile->rankText->text, "#14980");
    EXPECT_EQ(datas.playerLeaderboardRank(), 14960);
}

TEST_F(BoardTest, TheClimbRollsOneRowPerPointWithAHapticPerRow) {
    Open();
    Frames(175);  // about 2.9 s: the bonus is shown
    EXPECT_EQ(board().playerProfile->scoreText->text, "+ 20");
    EXPECT_EQ(Selections(), 0);
    Frames(285);  // the roll is over
    EXPECT_EQ(Selections(), 20) << "one selection haptic per row passed";
    EXPECT_EQ(board().playerProfile->rankText->text, "#14980");
    EXPECT_EQ(board().playerProfile->scoreText->text, "") << "the score drains to nothing";
    Frames(60);
    // The player's row now fills slot 10 and an empty row fills slot 30, where the null was; the
    // length therefore stays at 40.
    EXPECT_TRUE(board().playerInList());
    EXPECT_EQ(board().emptyProfil, nullptr) << "the destination placeholder made room for the player";
    EXPECT_EQ(board().rows().size(), 40u) << "the list keeps its length";
    EXPECT_EQ(board().rows()[30]->GetComponent<LeaderboardProfile>(), nullptr) << "an empty row where the player was";
    EXPECT_EQ(datas.playerLeaderboardRank(), 14980);
}

TEST_F(BoardTest, ATournamentWinClimbsForty) {
    // Loaded before the board opens, because the board takes its 40 points from the tournament
    // being current. The list grows by the 20 extra ranks, to 60 rows.
    gm->LoadLevel(LevelTemplate{assets.listNationInfos[0].level, Level::LevelType::Tournament}, GameManager::kTournamentLevelIndex);
    Frames(3);
    ASSERT_TRUE(GameManager::isInTournament());
    Open();
    EXPECT_EQ(board().winPoint, 40);
    EXPECT_EQ(board().rows().size(), 60u);
    EXPECT_EQ(datas.playerLeaderboardRank(), 14960);
}

TEST_F(BoardTest, NearTheTopTheRankStopsAtOne) {
    // 7 - 20 would fall below rank 1, so the climb is cut to 6 ranks, with 6 haptics. No ranks
    // exist above the destination, so the empty row comes first instead of at index 10.
    datas.SetPlayerLeaderboardRank(7);
    Open();
    EXPECT_EQ(board().rows().front(), board().emptyProfil) << "the player's destination is rank 1";
    EXPECT_EQ(RankOf(board().rows()[1]), "#2");
    EXPECT_EQ(datas.playerLeaderboardRank(), 1);
    Frames(480);
    EXPECT_EQ(Selections(), 6);
    EXPECT_EQ(board().playerProfile->rankText->text, "#1");
}

TEST_F(BoardTest, ContinueLeadsToTheBonusCardsAndClearsTheBoard) {
    eng::Object* o = UiFactory::MakeStretched("BonusCardsPanel", canvas);
    o->SetActive(false);
    auto* cards = o->AddComponent<lbtest::BonusCardsPanel>();
    ui->RegisterPanel(cards);
    Open();
    EXPECT_FALSE(panel->m_continueBtn->object().activeSelf());
    Frames(70);
    ASSERT_TRUE(panel->m_continueBtn->object().activeSelf()) << "continue shows after a second";
    panel->OnClickContinueBtn();
    EXPECT_FALSE(panel->CanClick());
    panel->OnClickContinueBtn();  // a double tap acts once
    // Time for the change of panel to finish. The board is then emptied, yet the rank survives,
    // having been stored when the rows were made.
    Frames(160);
    EXPECT_EQ(ui->currentPanel(), cards);
    EXPECT_EQ(ui->rootPanel(), cards);
    EXPECT_TRUE(board().rows().empty());
    EXPECT_EQ(board().playerProfile, nullptr);
    EXPECT_EQ(datas.playerLeaderboardRank(), 14980) << "leaving mid-climb keeps the climb";
}

}  // namespace
