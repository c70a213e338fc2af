// The garage, the shop and the car preview on the game's UI stack with the shipped catalog: prices at
// the exact balance, purchases on disk at once, pages and the random unlock, the preview's slide.
#include <gtest/gtest.h>

#include <limits>

#include <engine/Files.h>
#include <engine/physics/Physics2D.h>
#include <engine/physics/Rigidbody2D.h>

#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "garage/CarPreview.h"
#include "garage/GaragePanel.h"
#include "garage/GarageRules.h"
#include "garage/ShopPanel.h"
#include "race/car/CarController.h"
#include "race/car/CarFactory.h"
#include "uistack/StackFixture.h"

using namespace stacktest;

namespace {

// ---- Rules ---------------------------------------------------------------------------------------

struct PageCase {
    // The first three are list lengths, perPage is the number of classic items on a page, and
    // pages is the expected count.
    int rv, vip, classic, perPage, pages;
};

// RV and VIP items take two places a page, whatever perPage is: 5 RV items need 3 pages, while 2
// RV, 2 VIP and 10 classic items fit on one. With 12 classic items at 10 a page the count is 2.
// Three empty lists give 0 pages, and a perPage of 0 must not divide by zero.
TEST(GarageRules, PageCountIsTheLongestOfTheThreeLists) {
    const PageCase cases[] = {
        {3, 0, 12, 10, 2}, {0, 0, 0, 10, 0}, {2, 2, 10, 10, 1}, {5, 0, 0, 10, 3}, {0, 1, 21, 10, 3}, {1, 0, 0, 0, 1},
    };
    for (const PageCase& c : cases)
        EXPECT_EQ(garage_rules::PageCount(c.rv, c.vip, c.classic, c.perPage), c.pages)
            << c.rv << " RV, " << c.vip << " VIP, " << c.classic << " classic at " << c.perPage;
}

TEST(GarageRules, PageArrowsStayWithinThePagesThatExist) {
    // A kind with no entry has no page: the arrows keep page 0 instead of reaching page -1.
    EXPECT_EQ(garage_rules::PreviousPage(0, 0), 0);
    EXPECT_EQ(garage_rules::NextPage(0, 0), 0);
    // The arguments are the current page and the number of pages. Both directions wrap round:
    // after page 1 of 2 comes page 0, and before page 0 of 3 comes page 2.
    EXPECT_EQ(garage_rules::NextPage(1, 2), 0);
    EXPECT_EQ(garage_rules::NextPage(0, 2), 1);
    EXPECT_EQ(garage_rules::PreviousPage(0, 3), 2);
    EXPECT_EQ(garage_rules::PreviousPage(2, 3), 1);
}

// The comparison has to be made in 64 bits and unsigned. Narrowed to a signed 32-bit number, 2^31
// would turn negative and the largest balance would read as -1, so rich players could buy nothing.
// A balance equal to the price is enough.
TEST(GarageRules, BalancesPastTwoToThe31stStayAffordable) {
    const std::uint64_t big = std::uint64_t(1) << 31;
    EXPECT_TRUE(garage_rules::Affords(big, 750));
    EXPECT_TRUE(garage_rules::Affords(std::uint64_t(1) << 32, 750));  // would read as 0 in 32 bits
    EXPECT_TRUE(garage_rules::Affords(std::numeric_limits<std::uint64_t>::max(), 16000));
    EXPECT_TRUE(garage_rules::Affords(750, 750));
    EXPECT_FALSE(garage_rules::Affords(749, 750));
}

// The first argument is the number of items owned, followed by the early price and the regular
// one. Owning 0 or 1 item gives 300, and from 2 on it stays 750.
TEST(GarageRules, RandomPriceSwitchesAtTwoOwnedItems) {
    EXPECT_EQ(garage_rules::RandomUnlockPrice(0, 300, 750), 300);
    EXPECT_EQ(garage_rules::RandomUnlockPrice(1, 300, 750), 300);
    EXPECT_EQ(garage_rules::RandomUnlockPrice(2, 300, 750), 750);
    EXPECT_EQ(garage_rules::RandomUnlockPrice(9, 300, 750), 750);
}

// VIP cars 1 and 3 come first in reverse order, then the others in catalog order. Premium does not
// count as VIP here, so car 4 stays at the end.
TEST(GarageRules, VipCarsLeadTheRowTheLastOneFirst) {
    std::vector<UnlockableContentScriptable> cars(5);
    cars[1].claimType = ClaimType::VIP;
    cars[3].claimType = ClaimType::VIP;
    cars[4].claimType = ClaimType::Premium;
    EXPECT_EQ(garage_rules::GarageRowOrder(cars), (std::vector<int>{3, 1, 0, 2, 4}));
}

// Premium items share the VIP list. The classic list is grouped by claim, Shop, then Mission, then
// Tournament, and catalog order holds only inside a group: 0 and 5, then 3, then 1. The lists hold
// pointers into e, so the vector must stay alive and unresized while they are used.
TEST(GarageRules, ShopListsSplitByClaimInCatalogOrder) {
    std::vector<UnlockableContentScriptable> e(7);
    const ClaimType claims[] = {ClaimType::Shop, ClaimType::Tournament, ClaimType::RV, ClaimType::Mission,
                                ClaimType::VIP, ClaimType::Shop, ClaimType::Premium};
    for (int i = 0; i < 7; ++i) e[static_cast<size_t>(i)].claimType = claims[i];
    const auto lists = garage_rules::SplitForShop(e, 10);
    EXPECT_EQ(lists.rv, (std::vector<const UnlockableContentScriptable*>{&e[2]}));
    EXPECT_EQ(lists.vip, (std::vector<const UnlockableContentScriptable*>{&e[4], &e[6]}));
    EXPECT_EQ(lists.classic, (std::vector<const UnlockableContentScriptable*>{&e[0], &e[5], &e[3], &e[1]}));
    EXPECT_EQ(lists.pageCount, 1);
}

// ---- Screens -------------------------------------------------------------------------------------

class GarageScreens : public StackTest {
protected:
    // The base set-up runs first because it provides the engine that the physics world is added
    // to. The preview is built before the two panels, which share it, and the panels must be
    // registered before a test opens them. A failed ASSERT here makes the framework skip the test
    // body.
    void SetUp() override {
        StackTest::SetUp();
        engine->AddSystem(std::make_unique<eng::PhysicsWorld>());
        ui = UiFactory::BuildMainSceneUI();
        preview = CarPreview::Create();
        garage = GaragePanel::Build(&ui->object(), preview);
        shop = ShopPanel::Build(&ui->object(), preview);
        ui->RegisterPanel(garage);
        ui->RegisterPanel(shop);
        Frames(2);
        ops = ApplicationManager::datas().content();
        ASSERT_NE(ops, nullptr);
    }
    GameDatas& datas() { return ApplicationManager::datas(); }
    void SetCoins(std::uint64_t c) { datas().SetSoftCurrency(c); }
    // Whether the save file on disk holds `text`.
    bool SavedFileHolds(const std::string& text) {
        auto bytes = eng::Files::ReadAll(dir.File("product.sav"));
        return bytes && bytes->find(text) != std::string::npos;
    }
    // Looks at the whole parent chain, so a button that is itself active inside a hidden container
    // does not count as shown. Null counts as hidden.
    static bool Shown(const PushButton* b) { return b && b->object().activeInHierarchy(); }

    MainSceneUIManager* ui = nullptr;
    CarPreview* preview = nullptr;
    GaragePanel* garage = nullptr;
    ShopPanel* shop = nullptr;
    ContentOps* ops = nullptr;
};

TEST_F(GarageScreens, BuyButtonAtTheExactPriceAndOneCoinLess) {
    const int price = ops->GetUnlockableContent(UnlockableContentType::CAR, 1)->carPrice;
    ASSERT_GT(price, 0);
    ui->OpenPanel(garage);
    Frames(2);
    // One coin decides between the two states: at the exact price the buy button can be pressed
    // and the free-money button is hidden, and one coin below it is the other way round.
    for (const auto& [coins, affordable] : {std::pair{price, true}, std::pair{price - 1, false}}) {
        SetCoins(static_cast<std::uint64_t>(coins));
        garage->OnClickGarageBtn(1);
        EXPECT_TRUE(Shown(garage->m_buyNewCarBtn)) << coins;
        EXPECT_FALSE(Shown(garage->m_upgradeBtn)) << coins;
        EXPECT_EQ(garage->m_buyNewCarBtn->isInteractable(), affordable) << coins;
        EXPECT_EQ(garage->m_freeMoneyRVBtn->object().activeSelf(), !affordable) << coins;
        EXPECT_EQ(datas().selectedCar(), 0) << "a locked car is only highlighted";
    }
}

TEST_F(GarageScreens, BuyingSavesAtOnceAndTheNextRaceDrivesTheCar) {
    const UnlockableContentScriptable& car = *ops->GetUnlockableContent(UnlockableContentType::CAR, 1);
    ui->OpenPanel(garage);
    Frames(2);
    // Five coins above the price leave a remainder that is easy to recognise in memory and in the
    // file.
    SetCoins(static_cast<std::uint64_t>(car.carPrice) + 5);
    garage->OnClickGarageBtn(1);
    garage->OnClickBuy();
    // Before the unlock sequence has played a frame, the purchase is on disk.
    EXPECT_TRUE(SavedFileHolds("\"selectedCar\":1"));
    EXPECT_TRUE(SavedFileHolds("\"softCurrency\":5"));
    EXPECT_EQ(datas().softCurrency(), 5u);
    EXPECT_TRUE(ops->IsContentUnlocked(UnlockableContentType::CAR, 1, car.claimType));
    EXPECT_FALSE(garage->CanClick()) << "the unlock sequence blocks clicks";
    Frames(120);
    EXPECT_TRUE(garage->CanClick());
    EXPECT_EQ(preview->shownCar(), &car);
    // No car is passed to the factory, so it has to take the selected one from the saved data; the
    // mass and torque below show which one it took.
    CarController* driven = car_factory::SpawnPlayerCar(nullptr, nullptr, {0.f, 50.f});
    ASSERT_NE(driven, nullptr);
    EXPECT_FLOAT_EQ(driven->rigidBody->mass(), car.carDatas.carMass);
    EXPECT_FLOAT_EQ(driven->carTorque(), car.carDatas.carTorque);
}

TEST_F(GarageScreens, UpgradeAtTheExactPriceThenTheTopLevelShowsNeither) {
    const auto& prices = ApplicationManager::config().game.upgradePricesArray;
    const int top = ApplicationManager::config().game.carUpgradeCount;
    // Entry n of the price list pays for the step from level n to n + 1, so the list must be as
    // long as the number of upgrades.
    ASSERT_EQ(static_cast<int>(prices.size()), top);
    ui->OpenPanel(garage);
    Frames(2);
    for (int level = 0; level < top; ++level) {
        SetCoins(static_cast<std::uint64_t>(prices[static_cast<size_t>(level)]) - 1);
        // SetCoins changes only the stored balance, so the page is refreshed by hand before its
        // buttons are read.
        garage->UpdatePage();
        EXPECT_FALSE(garage->m_upgradeBtn->isInteractable()) << level;
        EXPECT_TRUE(garage->m_freeMoneyRVBtn->object().activeSelf()) << level;
        SetCoins(static_cast<std::uint64_t>(prices[static_cast<size_t>(level)]));
        garage->UpdatePage();
        EXPECT_TRUE(garage->m_upgradeBtn->isInteractable()) << level;
        EXPECT_FALSE(garage->m_freeMoneyRVBtn->object().activeSelf()) << level;
        garage->OnClickUpgrade();
        EXPECT_EQ(ops->GetCarLevel(0), level + 1);
        EXPECT_EQ(datas().softCurrency(), 0u);
        // The text stops after the first number, so only car 0's level is compared and the other
        // cars' levels do not matter.
        EXPECT_TRUE(SavedFileHolds("\"carLevels\":[" + std::to_string(level + 1)));
    }
    EXPECT_FALSE(garage->m_statBtnContainer->activeSelf()) << "no buy or upgrade at the top level";
    // The preview part of a gauge shows the next level, and at the top there is none, so it must
    // be empty.
    for (CarStatGauge* g : garage->m_statsGaugeArray) EXPECT_FLOAT_EQ(g->m_previewLvl, 0.f);
    const auto& car = *ops->GetUnlockableContent(UnlockableContentType::CAR, 0);
    EXPECT_FLOAT_EQ(garage->m_statsGaugeArray[0]->m_currentLvl, car.carDatas.maxCarStats().listStats[0]);
}

TEST_F(GarageScreens, RichBalancesStayRight) {
    SetCoins((std::uint64_t(1) << 32) + 10);  // reads 10 as a 32-bit number, negative as 2^31 + x
    ui->OpenPanel(garage);
    Frames(2);
    // Cut to 32 bits, this balance would be 10 coins, and the buy button would be judged by that.
    garage->OnClickGarageBtn(5);
    EXPECT_TRUE(garage->m_buyNewCarBtn->isInteractable());
    ui->OpenPanel(shop);
    Frames(2);
    EXPECT_TRUE(shop->m_randomBuyBtn->isInteractable());
    EXPECT_FALSE(shop->m_freeMoneyRVBtn->object().activeSelf());
}

TEST_F(GarageScreens, ShopPriceExactBalanceAndTheSwitchAtTwoOwned) {
    const auto& g = ApplicationManager::config().game;
    ui->OpenPanel(shop);
    Frames(2);
    // The price depends on how many bodies are owned. The starting one leaves the count at 1, so
    // the first price still applies, and the purchase below brings it to 2.
    ASSERT_EQ(datas().unlockedBodies().size(), 1u);
    for (const auto& [coins, affordable] : {std::pair{g.firstBuyPrice, true}, std::pair{g.firstBuyPrice - 1, false}}) {
        SetCoins(static_cast<std::uint64_t>(coins));
        shop->UpdatePage();
        EXPECT_EQ(shop->m_currentPrice, g.firstBuyPrice);
        EXPECT_EQ(shop->m_randomBuyBtn->isInteractable(), affordable) << coins;
        EXPECT_EQ(shop->m_freeMoneyRVBtn->object().activeSelf(), !affordable) << coins;
    }
    EXPECT_EQ(shop->m_randomBuyBtn->object().name(), "Shop_UnlockRndBtn - Body");
    SetCoins(static_cast<std::uint64_t>(g.firstBuyPrice));
    shop->OnClickRandomUnlock();
    EXPECT_EQ(datas().unlockedBodies().size(), 2u);
    EXPECT_EQ(datas().softCurrency(), 0u);
    EXPECT_TRUE(SavedFileHolds("\"softCurrency\":0")) << "on disk before the unlock sequence plays";
    // The draw is random, so the expected text takes the new body's index from memory; the test
    // only asks that the file agrees with it.
    EXPECT_TRUE(SavedFileHolds("\"unlockedBodies\":[0," + std::to_string(datas().unlockedBodies()[1]) + "]"));
    Frames(120);
    EXPECT_EQ(shop->m_currentPrice, g.classicBuyPrice) << "two bodies owned";
    shop->OnClickWheelTab();
    EXPECT_EQ(shop->m_currentPrice, g.firstBuyPrice) << "each kind counts its own";
    EXPECT_EQ(shop->m_randomBuyBtn->object().name(), "Shop_UnlockRndBtn - Wheel");
}

// The number in a name is the position within its own list and starts again at 0 for RV, VIP and
// classic items. The suffix tells the lists apart, and the classic list has none.
TEST_F(GarageScreens, ButtonNamesArePrefixPositionAndSuffix) {
    ui->OpenPanel(garage);
    Frames(2);
    ui->OpenPanel(shop);
    Frames(2);
    shop->OnClickFlagTab();
    std::vector<std::string> names;
    for (SkinBtn* b : shop->m_skinBtns) names.push_back(b->object().name());
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "Shop_FlagSkin0Btn_RV");
    EXPECT_EQ(names[1], "Shop_FlagSkin0Btn_VIP");
    EXPECT_EQ(names[2], "Shop_FlagSkin1Btn_VIP");
    EXPECT_EQ(names[3], "Shop_FlagSkin0Btn");
    EXPECT_EQ(garage->m_garageBtns[3]->object().name(), "GaragePanel_GarageBtn3");
}

TEST_F(GarageScreens, UnlockOnAnotherPageJumpsThereAndEndsEquipped) {
    // Own every shop flag but the last one: the draw can only pick it. Shop items lead the classic
    // list, so it lies on page 0 while the shop shows page 1.
    const auto& flags = ops->GetUnlockableContentArray(UnlockableContentType::FLAG);
    std::vector<std::int32_t> owned;
    int last = -1;
    for (int i = 0; i < static_cast<int>(flags.size()); ++i)
        if (flags[static_cast<size_t>(i)].claimType == ClaimType::Shop) last = i;
    // Only Shop flags go into the owned list, so the last one is the single candidate for the
    // draw. Flags with other claims stay locked and must not be drawn.
    for (int i = 0; i < static_cast<int>(flags.size()); ++i)
        if (flags[static_cast<size_t>(i)].claimType == ClaimType::Shop && i != last) owned.push_back(i);
    datas().SetUnlockedFlags(owned);
    SetCoins(100000);
    ui->OpenPanel(shop);
    Frames(2);
    shop->OnClickFlagTab();
    shop->OnClickRightArrow();
    ASSERT_EQ(shop->m_currentPageIndex, 1);
    shop->OnClickRandomUnlock();
    // The page changes within the click, before any frame has run; equipping is checked after the
    // unlock sequence has ended.
    EXPECT_EQ(shop->m_currentPageIndex, 0);
    Frames(120);
    EXPECT_EQ(datas().selectedFlag(), last);
    EXPECT_EQ(preview->shownFlag(), &flags[static_cast<size_t>(last)]);
    bool selectorShown = false;
    for (SkinBtn* b : shop->m_skinBtns)
        if (b->GetItemIndex() == last) selectorShown = b->m_selector->activeSelf();
    EXPECT_TRUE(selectorShown);
    // Flags with other claims are still locked, but the random unlock sells Shop items only, so
    // both money buttons disappear.
    EXPECT_FALSE(shop->m_randomBuyBtn->object().activeSelf()) << "nothing left to buy";
    EXPECT_FALSE(shop->m_freeMoneyRVBtn->object().activeSelf());
}

// The flags fill two pages, so each arrow is hidden at its own end, although the page rules would
// wrap round. Opening another panel in between must not reset the tab or page; only choosing a tab
// goes back to page 0.
TEST_F(GarageScreens, ReopeningKeepsTabAndPageAndTheArrowsFollowThePages) {
    ui->OpenPanel(shop);
    Frames(2);
    shop->OnClickFlagTab();
    EXPECT_FALSE(Shown(shop->m_leftArrowBtn));
    EXPECT_TRUE(Shown(shop->m_rightArrowBtn));
    shop->OnClickRightArrow();
    EXPECT_EQ(shop->m_currentPageIndex, 1);
    EXPECT_TRUE(Shown(shop->m_leftArrowBtn));
    EXPECT_FALSE(Shown(shop->m_rightArrowBtn));
    EXPECT_EQ(shop->m_pagePointManager->shownCount(), shop->m_flagPageCount);
    ui->OpenPanel(garage);
    Frames(5);
    ui->OpenPanel(shop);
    Frames(2);
    EXPECT_EQ(shop->m_currentTabIndex, 2);
    EXPECT_EQ(shop->m_currentPageIndex, 1);
    shop->OnClickBodyTab();
    EXPECT_EQ(shop->m_currentPageIndex, 0) << "a tab starts at its first page";
}

TEST_F(GarageScreens, ASinglePageShowsNeitherArrow) {
    ui->OpenPanel(shop);
    Frames(2);
    shop->OnClickWheelTab();
    ASSERT_EQ(shop->m_wheelPageCount, 1);
    EXPECT_FALSE(Shown(shop->m_leftArrowBtn));
    EXPECT_FALSE(Shown(shop->m_rightArrowBtn));
    EXPECT_EQ(shop->m_pagePointManager->shownCount(), 1);
}

TEST_F(GarageScreens, TapsReachTheButtonsOnScreen) {
    ui->OpenPanel(garage);
    Frames(60);  // the entrance has ended
    // Tap goes through the screen position and the input system, unlike the direct handler calls
    // in other tests. It therefore needs the panel at rest, which is why the entrance is played
    // out first.
    Tap(&garage->m_garageBtns[3]->object());
    EXPECT_TRUE(garage->m_garageBtns[3]->highlightedGO->activeSelf());
    EXPECT_FALSE(garage->m_garageBtns[0]->highlightedGO->activeSelf());
    EXPECT_EQ(datas().selectedCar(), 0);
    Tap(&garage->m_shopTabBtn->object());
    EXPECT_EQ(ui->currentPanel(), shop);
    Frames(60);
    Tap(&shop->m_flagTabBtn->object());
    EXPECT_EQ(shop->m_currentTabIndex, 2);
}

TEST_F(GarageScreens, TappingEquipsOwnedItemsOnly) {
    ui->OpenPanel(shop);
    Frames(2);
    shop->OnClickWheelTab();
    SkinBtn* rv = nullptr;
    SkinBtn* locked = nullptr;
    // Keeps the last RV wheel found and the first locked Shop wheel. Both must exist in the
    // shipped catalog for the test to mean anything, hence the ASSERT below.
    for (SkinBtn* b : shop->m_skinBtns) {
        if (b->m_claimType == ClaimType::RV) rv = b;
        if (b->m_claimType == ClaimType::Shop && !b->IsUnlocked() && !locked) locked = b;
    }
    ASSERT_TRUE(rv && locked);
    // A click on a locked item must leave the equipped wheel at 0, while the RV wheel is equipped
    // by a single click and appears in the preview at once.
    locked->OnClickBtn();
    EXPECT_EQ(datas().selectedWheel(), 0);
    rv->OnClickBtn();
    EXPECT_EQ(datas().selectedWheel(), rv->GetItemIndex());
    EXPECT_TRUE(rv->m_selector->activeSelf());
    EXPECT_EQ(preview->shownWheel(), rv->m_content);
}

TEST_F(GarageScreens, GarageToShopSlidesThePreviewWithoutFading) {
    ui->OpenPanel(garage);
    Frames(40);
    ASSERT_FLOAT_EQ(preview->alpha(), 1.f);
    const glm::vec2 garagePoint = preview->m_carPosesArray[static_cast<int>(CarPreview::MenuType::GARAGE)];
    const glm::vec2 shopPoint = preview->m_carPosesArray[static_cast<int>(CarPreview::MenuType::SHOP)];
    EXPECT_EQ(preview->carScreenPoint(), garagePoint);
    ui->OpenPanel(shop);
    Frames(15);  // a quarter of a second
    EXPECT_FLOAT_EQ(preview->alpha(), 1.f) << "no fade between the two menus";
    EXPECT_NE(preview->carScreenPoint(), garagePoint);
    EXPECT_NE(preview->carScreenPoint(), shopPoint);
    // With the 15 frames before, this makes 31, just over half a second, by which time the slide
    // must be over. The car has to land exactly on the shop point, as the comparison has no
    // tolerance.
    Frames(16);
    EXPECT_EQ(preview->carScreenPoint(), shopPoint);
    EXPECT_FLOAT_EQ(preview->alpha(), 1.f);
    EXPECT_TRUE(preview->shown());
}

TEST_F(GarageScreens, EveryCarChangeKeepsTheFlag) {
    ui->OpenPanel(garage);
    Frames(2);
    const UnlockableContentScriptable* flag = preview->shownFlag();
    ASSERT_NE(flag, nullptr);
    // Goes through cars that are only highlighted and back to the selected one, since the preview
    // follows the highlight.
    for (int car : {2, 4, 0}) {
        garage->OnClickGarageBtn(car);
        EXPECT_EQ(preview->shownCar(), ops->GetUnlockableContent(UnlockableContentType::CAR, car));
        EXPECT_EQ(preview->shownFlag(), flag);
        ASSERT_NE(preview->m_meshes[3], nullptr);
        // Slot 3 holds the flag's mesh. Checking its parent as well catches a flag that is still
        // remembered but no longer attached to the preview after a car change.
        EXPECT_EQ(preview->m_meshes[3]->transform().parent(), preview->m_flagParent);
    }
    preview->EquipUnlockableContent(ops->GetUnlockableContentArray(UnlockableContentType::FX)[1]);
    EXPECT_EQ(preview->shownFlag(), flag) << "a trail leaves the preview as it is";
}

}  // namespace
