// The bonus cards: the prize tree under injected draws, and the panel's pick, claims, videos and
// leave, played through the real panel.
#include <algorithm>
#include <deque>

#include <engine/ui/Text.h>

#include "MenusFixture.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/config/GameConfig.h"
#include "ui/BonusCards.h"
#include "ui/MainPanel.h"

using namespace menus_test;
using bonus_cards::Prize;

namespace {

// Checks how prizes are dealt to three cards, first through the dealing function alone and then
// through the real panel. ScriptedDraws replaces the random source in both, so a test decides
// which prize the pick gets and where the other two land. The panel tests set the configuration,
// open the panel, pick a card, wait out its zoom and claim it, while the fake scene lets them end
// a rewarded video by hand. Draws are taken in the order the code asks for them, so a script has
// to be filled before the step that uses it.
constexpr Prize kItem{ECardRewardType::ITEM, 0};
}  // namespace

namespace bonus_cards {
// Googletest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Prize, outside the unnamed one. A failed comparison then shows Gems(30) as "GEMS 30" instead of
// raw bytes.
void PrintTo(const Prize& p, std::ostream* os) { *os << (p.type == ECardRewardType::ITEM ? "ITEM" : "GEMS ") << p.gems; }
}  // namespace bonus_cards

namespace {
Prize Gems(int n) { return {ECardRewardType::GEMS, n}; }

// Draws served from fixed lists, with a count of how many were taken.
struct ScriptedDraws {
    std::deque<float> units;
    std::deque<int> indexes;
    int unitCount = 0, indexCount = 0;
    // The two functions hold a pointer to this object, so it must stay in place for as long as the
    // draws are used. In return a test may refill the lists after Make, and the next draw sees the
    // new values.
    bonus_cards::Draws Make() {
        return {[this] {
                    ++unitCount;
                    // An empty list serves 0.5, which lies within a rate of 1 and outside a rate
                    // of 0. Tests can therefore steer the tree by the rates alone, with no script.
                    const float v = units.empty() ? 0.5f : units.front();
                    if (!units.empty()) units.pop_front();
                    return v;
                },
                [this](int n) {
                    ++indexCount;
                    const int v = indexes.empty() ? 0 : indexes.front();
                    if (!indexes.empty()) indexes.pop_front();
                    // Keeps a scripted index inside the list asked about: 2 drawn for two entries
                    // becomes 1.
                    return std::min(v, n - 1);
                }};
    }
};

struct DealCase {
    const char* what;
    int picked;
    bonus_cards::Odds odds;
    // Served in order: the first draw is held against the item rate, the second, if the first
    // missed, against the best amount rate.
    std::vector<float> units;
    int otherIndex;  // the draw into the list of the other two cards
    bool itemOnOffer;
    // Listed by card position, not in the order the prizes are dealt.
    std::array<Prize, 3> expected;
};

class Deal : public ::testing::TestWithParam<DealCase> {};

TEST_P(Deal, GivesThePrizesOfTheTree) {
    const DealCase& c = GetParam();
    ScriptedDraws s;
    s.units.assign(c.units.begin(), c.units.end());
    s.indexes = {c.otherIndex};
    bonus_cards::Draws d = s.Make();
    // The two amounts differ, so the result shows which kind of coin prize each card was given.
    const auto prizes = bonus_cards::Deal(c.picked, c.odds, d, [&] { return c.itemOnOffer; },
                                          [](bool big) { return big ? 150 : 30; });
    EXPECT_EQ(prizes, c.expected) << c.what;
}

// A draw equal to its rate counts as a hit, which the cases with a draw of 0 against a rate of 0
// pin down. The pick gets its prize first, then the index chooses which of the other two cards
// takes the next one. In "defaults, second prize" 0.6 misses the item rate 0.1 and 0.5 meets 0.5,
// so card 1 gets 150; index 0 puts the 30 on card 0 and leaves the item for card 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Deal,
    ::testing::Values(
        DealCase{"item rate 1: the pick wins the item", 0, {1.f, 0.5f}, {0.99f}, 0, true, {kItem, Gems(150), Gems(30)}},
        DealCase{"item rate 1, other draw 1", 1, {1.f, 0.5f}, {1.f}, 1, true, {Gems(30), kItem, Gems(150)}},
        DealCase{"item rate 1, last card picked", 2, {1.f, 0.5f}, {0.3f}, 0, true, {Gems(150), Gems(30), kItem}},
        DealCase{"no item on offer: a big amount instead", 1, {1.f, 0.5f}, {0.2f}, 0, false, {Gems(150), Gems(150), Gems(30)}},
        DealCase{"both rates 0: the small amount", 0, {0.f, 0.f}, {0.5f, 0.5f}, 0, true, {Gems(30), Gems(150), kItem}},
        DealCase{"both rates 0, a first draw of 0 is within the rate", 0, {0.f, 0.f}, {0.f}, 0, true,
                 {kItem, Gems(150), Gems(30)}},
        DealCase{"both rates 0, a second draw of 0 is the best amount", 2, {0.f, 0.f}, {0.4f, 0.f}, 1, true,
                 {kItem, Gems(30), Gems(150)}},
        DealCase{"defaults, second prize", 1, {0.1f, 0.5f}, {0.6f, 0.5f}, 0, true, {Gems(30), Gems(150), kItem}},
        DealCase{"defaults, third prize, exhausted catalog", 1, {0.1f, 0.5f}, {0.6f, 0.51f}, 1, false,
                 {Gems(150), Gems(30), Gems(150)}}));

TEST(DealDraws, ShuffledPrizesAreTheThreeShownAndPlainAmountsAreDrawnCardByCard) {
    // Shuffled: whatever the draws, the dealt prizes are the shown small, item and big ones.
    Random rng;
    // Seeded so that a failing deal number comes back on the next run.
    rng.Seed(11);
    bonus_cards::Draws d = bonus_cards::Draws::From(rng);
    for (int i = 0; i < 300; ++i) {
        auto prizes = bonus_cards::Deal(i % 3, {0.1f, 0.5f}, d, [] { return true; }, [](bool big) { return big ? 150 : 30; });
        std::vector<int> kinds;
        // An item is written as 0, so after sorting a full set reads 0, 30, 150 wherever the cards
        // lay.
        for (const Prize& p : prizes) kinds.push_back(p.type == ECardRewardType::ITEM ? 0 : p.gems);
        std::sort(kinds.begin(), kinds.end());
        ASSERT_EQ(kinds, (std::vector<int>{0, 30, 150})) << "deal " << i;
    }
    // Plain: an amount is asked for each coin card in the order dealt; the first answer goes to the pick.
    ScriptedDraws s;
    // A draw of 0 wins the item, but none is on offer below, so the pick falls back to a big
    // amount.
    s.units = {0.f};
    bonus_cards::Draws sd = s.Make();
    int asked = 0;
    bool itemAskedAfterFirstDraw = false;
    auto prizes = bonus_cards::Deal(
        0, {1.f, 0.5f}, sd,
        [&] {
            // Notes how many draws had been taken when the item was asked for: the tree draws
            // first and looks for an item only after that.
            itemAskedAfterFirstDraw = s.unitCount == 1;
            return false;
        },
        [&](bool big) { return big ? 100 + ++asked : ++asked; });
    EXPECT_TRUE(itemAskedAfterFirstDraw);
    // The amounts carry the order of asking. The pick asks first and gets 100 + 1, the other big
    // card second and gets 100 + 2, the small one third and gets plain 3.
    EXPECT_EQ(prizes, (std::array<Prize, 3>{Gems(101), Gems(102), Gems(3)})) << "two big cards with their own amounts";
}

TEST(DealDraws, AnEmptyAmountListPaysNothingAndSaysSo) {
    ridge::test::LogCapture log;
    ScriptedDraws s;
    bonus_cards::Draws d = s.Make();
    EXPECT_EQ(bonus_cards::PickAmount({}, d), 0);
    EXPECT_TRUE(log.Contains("amount list"));
    // No index was scripted for the empty list above; this one selects the third amount, 7.
    s.indexes = {2};
    EXPECT_EQ(bonus_cards::PickAmount({5, 6, 7}, d), 7);
}

// ---- The panel -------------------------------------------------------------------------------------

class BonusPanel : public MenusTest {
protected:
    // Plain mode with a single amount in each list makes the coin prizes known whatever index is
    // drawn for them. The draws are replaced before the panel is opened, so no prize comes from
    // the random generator. A failed assertion here makes googletest skip the test body.
    void SetUp() override {
        MenusTest::SetUp();
        config().game.areBonusCardsShuffled = false;
        config().game.bonusCardGemSmallRewardAvailableArray = {30};
        config().game.bonusCardGemBigRewardAvailableArray = {150};
        panel = dynamic_cast<BonusCardsPanel*>(ui->FindPanelByClassName("BonusCardsPanel"));
        ASSERT_NE(panel, nullptr) << "registered under its class name, where the win panel looks for it";
        panel->SetDraws(script.Make());
    }
    // The panel is made the root, so the menu it came from is not left below it on the stack.
    void Open() {
        ui->OpenPanel(panel);
        ui->SetCurrentPanelAsRoot();
        Frames(2);
    }
    BonusCard* Card(int i) const { return panel->m_bonusCardArray[static_cast<std::size_t>(i)]; }
    // The wait covers the turn and the zoom; the get button's container shows only at their end,
    // so a claim pressed sooner would not go through a visible button.
    void PickAndZoom(int i) {
        Card(i)->m_mainCardPushBtn->InvokeOnClick();
        Seconds(2.5f);
        ASSERT_TRUE(panel->m_zoomBtnContainerRect->object().activeSelf()) << "the get button shows once the card is zoomed";
    }
    void Get() {
        panel->m_getBtn->InvokeOnClick();
        Seconds(2.f);
    }
    // Held by the fixture because the panel's draws point into it for the whole test.
    ScriptedDraws script;
    BonusCardsPanel* panel = nullptr;
};

TEST_F(BonusPanel, ItemRateOneGivesTheItemEquippedByTheTick) {
    config().game.bonusCardItemDropRate = 1.f;
    Open();
    ASSERT_TRUE(panel->CanClick()) << "plain mode: the pick is open at once";
    PickAndZoom(0);
    ASSERT_EQ(Card(0)->rewardType, ECardRewardType::ITEM);
    // Kept from before the claim, so the checks after it do not depend on what the panel still
    // holds.
    const UnlockableContentScriptable* item = panel->m_currentItemReward;
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(ops().IsContentUnlocked(*item));
    EXPECT_TRUE(panel->m_autoEquipBtn->object().activeSelf());
    EXPECT_TRUE(panel->m_autoEquipTickGO->activeSelf());
    // The other two turned over: a big and a small amount.
    std::vector<int> others{Card(1)->gemValue, Card(2)->gemValue};
    // Which of the two cards holds the big amount depends on the index draw; sorting leaves that
    // out of the check.
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<int>{30, 150}));
    EXPECT_TRUE(Card(1)->faceUp() && Card(2)->faceUp());
    Get();
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
    EXPECT_EQ(ops().GetCurrentIndex(item->contentType), ops().GetContentIndex(*item)) << "equipped: the car shows it";
    EXPECT_TRUE(Card(0)->isClaimed);
    EXPECT_TRUE(panel->m_continueBtn->object().activeSelf());
    EXPECT_TRUE(Card(1)->m_AnotherCardFreeRVBtnRect->object().activeSelf()) << "the other cards offer a video";
}

TEST_F(BonusPanel, AnItemTakenWithTheTickOffIsOwnedButNotEquipped) {
    config().game.bonusCardItemDropRate = 1.f;
    Open();
    PickAndZoom(2);
    const UnlockableContentScriptable* item = panel->m_currentItemReward;
    ASSERT_NE(item, nullptr);
    // Read before the claim and for the item's own kind, since only that kind's equipped index
    // could change.
    const int before = ops().GetCurrentIndex(item->contentType);
    panel->m_autoEquipBtn->InvokeOnClick();
    EXPECT_FALSE(panel->m_autoEquipTickGO->activeSelf());
    Get();
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
    EXPECT_EQ(ops().GetCurrentIndex(item->contentType), before);
}

TEST_F(BonusPanel, ADoubleTapDealsOnceAndPaysOnce) {
    config().game.bonusCardItemDropRate = 0.f;
    // The default draw of 0.5 misses the item rate 0 and falls within the best amount rate 1,
    // which is how the pick comes to hold 150.
    config().game.bonusCardGemBestGemDropRate = 1.f;  // the pick holds the big amount
    Open();
    const std::uint64_t coins = datas().softCurrency();
    Card(1)->m_mainCardPushBtn->InvokeOnClick();
    Card(1)->m_mainCardPushBtn->InvokeOnClick();
    // A press on another card during the same deal must not move the pick either.
    Card(2)->m_mainCardPushBtn->InvokeOnClick();
    // A second deal would have taken two more draws and made this 4.
    EXPECT_EQ(script.unitCount, 2) << "one deal: two draws of the tree";
    EXPECT_EQ(panel->m_currentCardSelected, Card(1));
    Seconds(2.5f);
    panel->m_getBtn->InvokeOnClick();
    panel->m_getBtn->InvokeOnClick();
    Seconds(2.f);
    EXPECT_EQ(datas().softCurrency(), coins + 150u);
    EXPECT_EQ(script.unitCount, 2);
}

TEST_F(BonusPanel, VideosGiveTheOtherCardsAndTheThirdClaimLeaves) {
    config().game.bonusCardItemDropRate = 0.f;
    config().game.bonusCardGemBestGemDropRate = 0.f;
    Open();
    const std::uint64_t coins = datas().softCurrency();
    PickAndZoom(0);
    Get();
    // Read before those cards are claimed. The default draws give the pick 30, card 1 the 150 and
    // card 2 the item; an item card has to carry 0 coins for the wallet sum at the end to come
    // out.
    const int second = Card(1)->gemValue, third = Card(2)->gemValue;
    // A failed video changes nothing and the card can be tried again.
    Card(1)->m_AnotherCardFreeRVBtn->InvokeOnClick();
    ASSERT_EQ(scene->placements.back(), BonusCardsPanel::kFreeRVPlacement);
    // The video is still pending in the fake scene, and clicks stay blocked until Finish reports
    // how it ended.
    EXPECT_FALSE(panel->CanClick());
    Card(2)->m_AnotherCardFreeRVBtn->InvokeOnClick();
    EXPECT_EQ(scene->placements.size(), 1u) << "no second video while one plays";
    scene->Finish(RewardedVideoEvent::Failed);
    EXPECT_TRUE(panel->CanClick());
    EXPECT_FALSE(Card(1)->isClaimed);
    // No video to be had: nothing changes either.
    scene->available = false;
    // The scene notes the request but returns false and keeps no callback, so no event will come
    // later: the panel has to open itself to clicks again from the return value alone.
    Card(2)->m_AnotherCardFreeRVBtn->InvokeOnClick();
    EXPECT_TRUE(panel->CanClick());
    EXPECT_FALSE(panel->m_zoomModal->object().activeSelf());
    scene->available = true;
    // Watched: the card zooms and is claimed.
    Card(1)->m_AnotherCardFreeRVBtn->InvokeOnClick();
    scene->Finish(RewardedVideoEvent::Rewarded);
    Seconds(1.5f);
    Get();
    EXPECT_TRUE(Card(1)->isClaimed);
    // Two of the three cards are claimed here, so the panel has to stay open for the last one.
    EXPECT_FALSE(panel->leaving());
    Card(2)->m_AnotherCardFreeRVBtn->InvokeOnClick();
    scene->Finish(RewardedVideoEvent::Rewarded);
    Seconds(1.5f);
    Get();
    EXPECT_EQ(panel->claimedCount(), 3);
    EXPECT_TRUE(panel->leaving()) << "the third claim leaves without continue";
    Frames(3);
    EXPECT_EQ(ui->currentPanel(), ui->FindPanelByClassName("MainPanel"));
    EXPECT_EQ(datas().softCurrency(), coins + 30u + static_cast<std::uint64_t>(second + third));
}

TEST_F(BonusPanel, ContinueGoesHomeAndAClaimedCardIgnoresPresses) {
    Open();
    PickAndZoom(1);
    Get();
    const std::size_t videos = scene->placements.size();
    Card(1)->m_mainCardPushBtn->InvokeOnClick();
    // Calls the card's handler directly, so the refusal has to come from the card's own state and
    // not just from a hidden button.
    Card(1)->OnClickGetFreeRV();
    EXPECT_EQ(scene->placements.size(), videos) << "a claimed card asks for nothing";
    panel->m_continueBtn->InvokeOnClick();
    Frames(3);
    EXPECT_EQ(ui->currentPanel(), ui->FindPanelByClassName("MainPanel"));
}

TEST_F(BonusPanel, AnExhaustedCatalogGivesCoinsAndNeverTheEquipTick) {
    // Done before the panel opens, so the item prize won at rate 1 finds nothing to give and turns
    // into the big amount.
    OwnEverything();
    config().game.bonusCardItemDropRate = 1.f;
    Open();
    PickAndZoom(0);
    EXPECT_EQ(panel->m_currentItemReward, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Card(i)->rewardType, ECardRewardType::GEMS) << "card " << i;
    EXPECT_EQ(Card(0)->gemValue, 150);
    EXPECT_FALSE(panel->m_autoEquipBtn->object().activeSelf());
    const std::uint64_t coins = datas().softCurrency();
    Get();
    EXPECT_EQ(datas().softCurrency(), coins + 150u);
}

TEST_F(BonusPanel, ShuffledModePreviewsThenDealsTheSamePrizes) {
    config().game.areBonusCardsShuffled = true;
    config().game.bonusCardItemDropRate = 0.f;
    config().game.bonusCardGemBestGemDropRate = 0.f;
    Open();
    EXPECT_FALSE(panel->CanClick()) << "blocked until the shuffle ends";
    const bool item = panel->m_currentItemReward != nullptr;
    ASSERT_TRUE(item);
    // The preview shows the small amount, the item and the big amount from left to right, before
    // the cards are turned and mixed.
    EXPECT_EQ(Card(0)->gemValue, 30);
    EXPECT_EQ(Card(1)->rewardType, ECardRewardType::ITEM);
    EXPECT_EQ(Card(2)->gemValue, 150);
    Card(0)->m_mainCardPushBtn->InvokeOnClick();
    EXPECT_EQ(panel->m_currentCardSelected, nullptr) << "no pick during the shuffle";
    Seconds(8.f);
    ASSERT_TRUE(panel->CanClick());
    EXPECT_FALSE(Card(0)->rewardType.has_value()) << "the prizes are dealt only at the pick";
    // Scripted only now, so that the deal at the pick is the next to draw an index. The pick
    // misses both rates and gets 30; index 1 sends the big amount to the second of the other
    // cards, card 2, and leaves the item for card 1.
    script.indexes = {1};
    PickAndZoom(0);
    EXPECT_EQ(Card(0)->gemValue, 30);
    EXPECT_EQ(Card(2)->gemValue, 150);
    EXPECT_EQ(Card(1)->rewardType, ECardRewardType::ITEM);
}

TEST_F(BonusPanel, CardListenersGoWithTheCard) {
    Open();
    Seconds(1.f);  // the idle bounce has reached every card
    // The button is fetched before the card goes, since the card must not be read once it has been
    // destroyed.
    PushButton* btn = Card(0)->m_mainCardPushBtn;
    eng::Object::Destroy(Card(0));
    Frames(1);
    btn->InvokeOnClick();  // the button outlived its card: nothing is raised into a freed card or panel
    EXPECT_EQ(panel->m_currentCardSelected, nullptr);
    // No draw was taken, so the press did not start a deal behind the panel's back.
    EXPECT_EQ(script.unitCount, 0);
}

}  // namespace

namespace {

TEST_F(BonusPanel, AShowingLeftDuringTheShuffleComesBackWithTheSlotsHome) {
    config().game.areBonusCardsShuffled = true;
    // The resting positions are taken before the first showing, when nothing has moved the slots
    // yet.
    std::array<glm::vec2, 3> home{};
    for (std::size_t i = 0; i < 3; ++i) home[i] = panel->m_bonusCardsRectArray[i]->anchoredPosition;
    Open();
    Seconds(4.8f);  // the slots are on the move
    EXPECT_NE(panel->m_bonusCardsRectArray[0]->anchoredPosition, home[0]);
    // Leaves in the middle of the moves, so the slots are abandoned away from home and the next
    // showing has to put them back.
    ui->OpenPanel<MainPanel>();
    ui->SetCurrentPanelAsRoot();
    Frames(2);
    Open();
    Frames(30);
    for (std::size_t i = 0; i < 3; ++i) {
        // Compared exactly: a slot left even slightly off would start the next shuffle from the
        // wrong place.
        EXPECT_EQ(panel->m_bonusCardsRectArray[i]->anchoredPosition, home[i]) << "slot " << i;
        EXPECT_FALSE(panel->m_bonusCardArray[i]->isClaimed);
        EXPECT_TRUE(panel->m_bonusCardArray[i]->m_backFaceGO->activeSelf());
    }
}

}  // namespace
