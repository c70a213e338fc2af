// The item unlock popups and the unlock notices: claim and equip tick, the claim-type name tables
// and their bounds, the daily gift's record, the closing paths.
#include <engine/ui/Text.h>

#include "MenusFixture.h"
#include "core/GameDatas.h"
#include "ui/ItemUnlockPopup.h"
#include "ui/UnlockNoticePopup.h"

using namespace menus_test;

namespace {

// One expected row of button names. The claim type stays a plain int because NamesFor takes an
// int, and it is cast to ClaimType only when the popup is shown.
struct NameCase {
    int claimType;
    const char* claim;
    const char* decline;
    const char* equip;
};

// Works on the real popups, looked up in the menu by class name, with one wheel as the item on
// offer. equips counts every equip event, so a test can tell one equip from two, which the current
// index alone cannot show.
class ItemPopup : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        popup = dynamic_cast<ItemUnlockPopup*>(ui->FindPopupByClassName("ItemUnlockPopup"));
        daily = dynamic_cast<DailyItemUnlockPopup*>(ui->FindPopupByClassName("DailyItemUnlockPopup"));
        ASSERT_TRUE(popup && daily);
        item = ops().SelectRandomUnlockableContent(UnlockableContentType::WHEEL).first;
        ASSERT_NE(item, nullptr);
        equipListener = ContentOps::onEquipUnlockableContentAction.Add([this](const UnlockableContentScriptable&) { ++equips; });
    }
    void TearDown() override {
        // The action is static and outlives the test, while the listener holds this; left
        // registered, it would count into a destroyed fixture at the next equip.
        ContentOps::onEquipUnlockableContentAction.Remove(equipListener);
        MenusTest::TearDown();
    }
    // Opens the popup, then hands it the claim type and whatever item points to at that moment, so
    // a test that sets item first shows the new one. Two frames run before the caller looks at the
    // result.
    ItemUnlockPopup* Show(ItemUnlockPopup* p, ClaimType type) {
        ui->OpenPopup(p);
        p->Init(type, *item, ui, false);
        Frames(2);
        return p;
    }
    int Index() const { return shared.datas->content()->GetContentIndex(*item); }
    ItemUnlockPopup* popup = nullptr;
    DailyItemUnlockPopup* daily = nullptr;
    const UnlockableContentScriptable* item = nullptr;
    int equips = 0;
    eng::ListenerId equipListener = 0;
};

TEST_F(ItemPopup, NamesTheButtonsByClaimTypeInsideTheTable) {
    const NameCase cases[] = {
        {0, "ItemUnlock_ShopType_RV_ClaimBtn", "ItemUnlock_ShopType_NoThanksBtn", "ItemUnlock_ShopType_autoEquipBtn"},
        {1, "ItemUnlock_RVType_RV_ClaimBtn", "ItemUnlock_RVType_NoThanksBtn", "ItemUnlock_RVType_autoEquipBtn"},
        {2, "ItemUnlock_TournamentType_RV_ClaimBtn", "ItemUnlock_TournamentType_NoThanksBtn", "ItemUnlock_TournamentType_autoEquipBtn"},
        {3, "ItemUnlock_StatsPanelType_RV_ClaimBtn", "ItemUnlock_StatsPanelType_NoThanksBtn",
         "ItemUnlock_StatsPanelType_autoEquipBtn"},
        {4, "ItemUnlock_VIPType_RV_ClaimBtn", "ItemUnlock_VIPType_NoThanksBtn", "ItemUnlock_VIPType_autoEquipBtn"},
    };
    // Each type is checked twice: the names from the table, then the names the shown button
    // objects carry. For type 2 both must give ItemUnlock_TournamentType_RV_ClaimBtn. Closing at
    // the end lets the same popup object be opened again for the next row.
    for (const NameCase& c : cases) {
        const auto n = popup->NamesFor(c.claimType);
        EXPECT_EQ(n.claim, c.claim);
        EXPECT_EQ(n.decline, c.decline);
        EXPECT_EQ(n.autoEquip, c.equip);
        Show(popup, static_cast<ClaimType>(c.claimType));
        EXPECT_EQ(popup->m_claimVIPBtn->object().name(), c.claim);
        EXPECT_EQ(popup->m_autoEquipBtn->object().name(), c.equip);
        ui->CloseActivePopup(true);
    }
    // VIP (5) is one past the five-entry tables, -1 before them: no name, and the popup refuses it.
    for (int outside : {5, -1, 99}) {
        EXPECT_TRUE(popup->NamesFor(outside).claim.empty()) << outside;
        // The type's own name must still be some text where the tables have no row, so a message
        // about a bad number has something to print.
        EXPECT_FALSE(ItemUnlockPopup::ClaimTypeName(outside).empty()) << outside;
    }
    // The row with VIPType in its names is number 4, but ClaimType::VIP is 5 and has no row. Init
    // therefore closes the popup and logs the refusal, and the item must stay locked.
    Show(popup, ClaimType::VIP);
    EXPECT_FALSE(popup->object().activeSelf()) << "a claim type outside the table closes the popup";
    EXPECT_TRUE(log.Contains("cannot be presented"));
    EXPECT_FALSE(ops().IsContentUnlocked(*item));
    // The subtitle joins a prefix for the claim type with the kind of item: type 0 adds no prefix,
    // type 2 adds the tournament one. Wheels read as plural, a flag as singular.
    EXPECT_EQ(ItemUnlockPopup::Subtitle(0, UnlockableContentType::WHEEL), "NEW WHEELS");
    EXPECT_EQ(ItemUnlockPopup::Subtitle(2, UnlockableContentType::FLAG), "TOURNAMENT REWARD - NEW FLAG");
}

TEST_F(ItemPopup, ClaimWithTheTickUnlocksAndEquipsOnceAndCloses) {
    Show(popup, ClaimType::Shop);
    EXPECT_TRUE(popup->AutoEquip()) << "the tick is on by default";
    EXPECT_FALSE(popup->m_loseItBtn->object().activeSelf());
    popup->m_claimVIPBtn->InvokeOnClick();
    // Unlocking and equipping happen in the tap itself. No frame runs in between, so neither waits
    // for the closing delay.
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
    EXPECT_EQ(ops().GetCurrentIndex(item->contentType), Index());
    popup->m_claimVIPBtn->InvokeOnClick();  // a second tap during the close delay
    Seconds(0.5f);
    // Third tap, 0.5 s into the 1.5 s wait, with the popup still on screen. The count of equips
    // must still be 1.
    popup->m_claimVIPBtn->InvokeOnClick();
    EXPECT_EQ(equips, 1);
    EXPECT_TRUE(popup->object().activeSelf()) << "the popup waits 1.5 s with the punch";
    // Now 2.7 s after the claim, past the 1.5 s wait and with time left for the popup to go away.
    Seconds(2.2f);
    EXPECT_FALSE(popup->object().activeSelf());
}

TEST_F(ItemPopup, TickOffOnlyUnlocksAndTheCloseButtonLeavesItLocked) {
    Show(popup, ClaimType::Shop);
    // Kept for comparison: with the tick off the item is unlocked, but the equipped index of its
    // kind must not move.
    const int before = ops().GetCurrentIndex(item->contentType);
    popup->m_autoEquipBtn->InvokeOnClick();
    EXPECT_FALSE(popup->AutoEquip());
    popup->m_claimVIPBtn->InvokeOnClick();
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
    EXPECT_EQ(ops().GetCurrentIndex(item->contentType), before);
    // Lets the delayed close of the claimed popup finish, because the same popup object is opened
    // again below and a close still pending could hide it.
    Seconds(2.5f);

    // Show reads item, so replacing it here is enough to offer a flag instead of the wheel.
    item = ops().SelectRandomUnlockableContent(UnlockableContentType::FLAG).first;
    ASSERT_NE(item, nullptr);
    Show(popup, ClaimType::Shop);
    popup->m_closeButton->InvokeOnClick();
    EXPECT_FALSE(popup->object().activeSelf());
    EXPECT_FALSE(ops().IsContentUnlocked(*item));
}

// A claim in a tournament reports through its own callback in place of onClosed. Both are set
// here, so the test sees that exactly one of the two fires, and that the item is unlocked and the
// popup hidden all the same.
TEST_F(ItemPopup, ATournamentItemEndsHiddenWithoutOnClosed) {
    Show(popup, ClaimType::Tournament);
    bool closed = false, tournament = false;
    popup->onClosed = [&] { closed = true; };
    popup->onClosePopupInTournamentAction = [&] { tournament = true; };
    popup->m_claimVIPBtn->InvokeOnClick();
    Seconds(2.5f);
    EXPECT_TRUE(tournament);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(popup->object().activeSelf());
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
}

TEST_F(ItemPopup, TheDailyGiftRecordsTheDayAndShowsItsOwnTitle) {
    // Zero clears the record, so a value other than 0 after the claim can only have been written
    // by the claim.
    datas().SetLastDailyGiftDate(0);
    ui->OpenPopup(daily);
    daily->Init(ClaimType::Shop, *item, ui, false);
    Frames(2);
    EXPECT_TRUE(daily->m_oneTimeOfferTitleGO->activeSelf());
    EXPECT_FALSE(daily->m_classicTitleGO->activeSelf());
    // Init was given the Shop type, yet the button carries the daily popup's own name and not the
    // one from the Shop row.
    EXPECT_EQ(daily->m_claimVIPBtn->object().name(), "DailyItemPopUp_VIP_ClaimBtn");
    daily->m_claimVIPBtn->InvokeOnClick();
    EXPECT_NE(datas().lastDailyGiftDate(), 0u);
    EXPECT_FALSE(datas().hasDailyGiftAvailable());
    EXPECT_TRUE(ops().IsContentUnlocked(*item));
}

class Notice : public MenusTest {};

TEST_F(Notice, OkPlaysTheCloseOnceAndLeadsOn) {
    for (const char* name : {"UnlockGaragePopup", "UnlockTournamentPopup"}) {
        auto* n = dynamic_cast<AUnlockNoticePopup*>(ui->FindPopupByClassName(name));
        ASSERT_NE(n, nullptr) << name;
        int led = 0;
        // The listener does the closing itself, and led counts how often it is called. Two taps on
        // OK must lead to one call, made once the closing clip has played.
        const auto id = n->onClosePopupAction.Add([&] {
            ++led;
            n->Close();
        });
        ui->OpenPopup(n);
        Frames(2);
        EXPECT_TRUE(n->CanClick());
        n->m_okBtn->InvokeOnClick();
        EXPECT_TRUE(n->m_blockClickGO->activeSelf()) << "the blocker covers the closing clip";
        n->m_okBtn->InvokeOnClick();
        Seconds(0.6f);
        EXPECT_EQ(led, 1) << name;
        EXPECT_FALSE(n->object().activeSelf());
        // The listener refers to led and n of this turn of the loop, so it must go before they do.
        n->onClosePopupAction.Remove(id);
    }
}

}  // namespace
