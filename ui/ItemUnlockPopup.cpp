/*
 * Builds and runs the popup that hands the player one catalog item. Build makes a hidden object
 * tree, attaches the component and lets Wire fill its fields; Init then stores and draws the item,
 * and OnEnable resets the state for each showing. A claim goes through UnlockItem to the catalog
 * and the save, then waits, shrinks the box and ends in OnCloseAE. Claiming and closing share the
 * click lock and one routine handle, so a newer closing step replaces the older. The daily gift
 * reuses this path and adds its own names, title and date.
 */
#include "ui/ItemUnlockPopup.h"

#include <engine/Log.h>
#include <engine/Transform.h>
#include <engine/render/Texture.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "ui/ItemIcon.h"
#include "ui/MenuWidgets.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {
// Indexed by the claim type's number; entry 2 yields "ItemUnlock_TournamentType_RV_ClaimBtn". The
// length must match the five-slot name arrays in the class, because FillNameTables loops over this
// table and writes into them.
constexpr std::array<const char*, 5> kTypeWords = {"ShopType", "RVType", "TournamentType", "StatsPanelType", "VIPType"};
constexpr float kAutoClaimSeconds = 1.f;

// Null until the application manager is up, so callers test the result before using it.
ContentOps* Ops() { return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr; }
}  // namespace

std::string ItemUnlockPopup::ClaimTypeName(int claimType) {
    // Read from saves and callers alike: an index outside the table names nothing in particular.
    static constexpr std::array<const char*, 6> kNames = {"NEW ITEM", "FREE ITEM", "TOURNAMENT REWARD", "MISSION REWARD",
                                                          "PREMIUM ITEM", "VIP ITEM"};
    // The test comes before the cast because a negative value would become a huge index. 5 still
    // gives "VIP ITEM" here, although Init refuses it.
    if (claimType < 0 || claimType >= static_cast<int>(kNames.size())) return "NEW ITEM";
    return kNames[static_cast<std::size_t>(claimType)];
}

// Joins the reason and the kind, except for Shop, which shows the kind alone: claimType 2 with
// WHEEL gives "TOURNAMENT REWARD - NEW WHEELS".
std::string ItemUnlockPopup::Subtitle(int claimType, UnlockableContentType kind) {
    const char* what = "NEW ITEM";
    switch (kind) {
        case UnlockableContentType::BODY: what = "NEW PAINT"; break;
        case UnlockableContentType::WHEEL: what = "NEW WHEELS"; break;
        case UnlockableContentType::FLAG: what = "NEW FLAG"; break;
        case UnlockableContentType::FX: what = "NEW TRAIL"; break;
        case UnlockableContentType::CAR: what = "NEW CAR"; break;
    }
    if (claimType == static_cast<int>(ClaimType::Shop)) return what;
    return ClaimTypeName(claimType) + " - " + what;
}

// Bounded by the five-slot arrays, not by the six names of ClaimTypeName, so 5 gives three empty
// strings.
ItemUnlockPopup::ButtonNames ItemUnlockPopup::NamesFor(int claimType) const {
    if (claimType < 0 || claimType >= static_cast<int>(m_claimBtnNames.size())) return {};
    const auto i = static_cast<std::size_t>(claimType);
    return {m_claimBtnNames[i], m_loseItBtnNames[i], m_autoEquipBtnNames[i]};
}

// The root is switched off at once, so the popup stays hidden while Wire is still setting the
// fields that Awake and OnEnable read.
eng::Object* ItemUnlockPopup::MakeLayout(eng::Object* canvas, const char* name) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched(name, canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);
    // Must stay the root's first child: Wire finds the box by that position.
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 780.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    return root;
}

// Works through the base pointer, so the plain popup and the daily one get the same widgets in the
// same inherited fields.
void ItemUnlockPopup::Wire(ItemUnlockPopup* p, eng::Object* root) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* box = &root->transform().GetChild(0)->object();
    p->m_box = box;
    // Both titles take the same place in the box; Init shows one and hides the other.
    eng::Object* classic = UiFactory::MakeRect("ClassicTitle", box, {0.5f, 1.f}, {0.5f, 1.f}, {820.f, 100.f}, {0.f, -80.f});
    UiFactory::AddText(classic, "NEW ITEM!", st.titleFont, st.gold, true);
    eng::Object* offer = UiFactory::MakeRect("OneTimeOfferTitle", box, {0.5f, 1.f}, {0.5f, 1.f}, {820.f, 100.f}, {0.f, -80.f});
    UiFactory::AddText(offer, "DAILY GIFT", st.titleFont, st.gold, true);
    offer->SetActive(false);
    eng::Object* reason = UiFactory::MakeRect("Reason", box, {0.5f, 1.f}, {0.5f, 1.f}, {820.f, 60.f}, {0.f, -150.f});
    eng::Text* reasonText = UiFactory::AddText(reason, "", 40.f, st.text, true);
    // A soft glow pulsing behind the item.
    p->m_rays = UiFactory::MakeRect("Glow", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {620.f, 460.f}, {0.f, 75.f});
    eng::Image* glow = UiFactory::AddImage(p->m_rays, eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.35f));
    glow->sprite = eng::Texture::SharedSoftCircle(128);
    // The glow is larger than the plate and only decoration, so it must not take touches.
    glow->raycastTarget = false;
    // Both colours are the same gold, so only the opacity moves, between 0.2 and 0.5 around the
    // starting 0.35.
    auto* pulse = p->m_rays->AddComponent<AutoAnimateColor>();
    pulse->img = glow;
    pulse->colors[0] = eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.2f);
    pulse->colors[1] = eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.5f);
    pulse->speed = 0.8f;
    eng::Object* plate = UiFactory::MakeRect("IconPlate", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {340.f, 250.f}, {0.f, 75.f});
    UiFactory::AddImage(plate, eng::ColorFromHex("#2B3E52"), 36.f)->raycastTarget = false;
    // Stretched over the plate less 30 units each way, about 310 by 220. It is an object of its
    // own because item_icon::Paint replaces the children of whatever holder it is given.
    eng::Object* icon = UiFactory::MakeRect("Icon", plate, {0.f, 0.f}, {1.f, 1.f}, {-30.f, -30.f});
    eng::Object* itemName = UiFactory::MakeRect("ItemName", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {820.f, 70.f}, {0.f, -100.f});
    eng::Text* nameText = UiFactory::AddText(itemName, "", 52.f, st.text, true);
    // Auto-equip: a tick box with its label.
    p->m_autoEquipBtn = UiFactory::MakeButton("ItemUnlock_ShopType_autoEquipBtn", box, {0.5f, 0.f}, {320.f, 100.f},
                                              {-210.f, 110.f}, "", eng::ColorFromHex("#2B3E52"));
    p->m_autoEquipBtn->m_bounceOnClick = false;
    eng::Object* tick = menu_widgets::AddTickBox(&p->m_autoEquipBtn->object(), "EQUIP");
    // The names given to these three buttons are only starting values; Init renames them for the
    // claim type.
    p->m_claimVIPBtn = UiFactory::MakeButton("ItemUnlock_ShopType_RV_ClaimBtn", box, {0.5f, 0.f}, {400.f, st.buttonHeight},
                                             {190.f, 110.f}, "CLAIM", st.success);
    p->m_loseItBtn = UiFactory::MakeButton("ItemUnlock_ShopType_NoThanksBtn", box, {0.5f, 0.f}, {300.f, 70.f},
                                           {0.f, 30.f}, "NO THANKS", st.panel);
    p->m_closeButton = UiFactory::MakeButton("ItemUnlock_CloseBtn", box, {1.f, 1.f}, {100.f, 100.f}, {-30.f, -30.f},
                                             eng::Icons::Close, st.danger);
    p->m_classicTitleGO = classic;
    p->m_oneTimeOfferTitleGO = offer;
    p->m_tickAutoEquipGO = tick;
    p->m_icon = icon;
    p->m_itemName = nameText;
    p->m_claimReason = reasonText;
    // Filled at once: Init may come before the popup was ever shown (the win popup's own copy).
    p->FillNameTables();
    // Both bursts share the plate's centre, 75 above the middle of the box, so they spread from
    // behind or around the item.
    p->m_particleSystem = menu_widgets::BuildBurst(box, "ShowPS", st.gold, {0.f, 75.f}, 330.f);
    p->m_claimPS = menu_widgets::BuildBurst(box, "ClaimPS", st.text, {0.f, 75.f}, 380.f);
    p->m_blockClickGO = UiFactory::MakeBlocker(root);
}

ItemUnlockPopup* ItemUnlockPopup::Build(eng::Object* canvas) {
    eng::Object* root = MakeLayout(canvas, "ItemUnlockPopup");
    auto* p = root->AddComponent<ItemUnlockPopup>();
    Wire(p, root);
    return p;
}

// Slot i of all three arrays belongs to claim type i: slot 1 holds
// "ItemUnlock_RVType_RV_ClaimBtn", "ItemUnlock_RVType_NoThanksBtn" and
// "ItemUnlock_RVType_autoEquipBtn". Running it again writes the same strings, so the calls from
// Wire and Awake do not disturb each other.
void ItemUnlockPopup::FillNameTables() {
    for (std::size_t i = 0; i < kTypeWords.size(); ++i) {
        const std::string w = kTypeWords[i];
        m_claimBtnNames[i] = "ItemUnlock_" + w + "_RV_ClaimBtn";
        m_loseItBtnNames[i] = "ItemUnlock_" + w + "_NoThanksBtn";
        m_autoEquipBtnNames[i] = "ItemUnlock_" + w + "_autoEquipBtn";
    }
}

// The listeners reach UnlockItem and OnClickLoseBtn through virtual calls, so the daily popup's
// overrides run without listeners of their own.
void ItemUnlockPopup::Awake() {
    AMenuClosablePopup::Awake();
    ListenClick(m_autoEquipBtn, [this] { OnClickEquipBtn(); });
    ListenClick(m_claimVIPBtn, [this] { OnClickVIPClaimBtn(); });
    ListenClick(m_loseItBtn, [this] { OnClickLoseBtn(); });
    FillNameTables();
}

void ItemUnlockPopup::OnEnable() {
    AMenuClosablePopup::OnEnable();
    // The previous claim or close left clicks locked; without this a popup shown again would
    // ignore the claim button.
    SetCanClick(true);
    if (m_autoEquipBtn) SetAutoEquip(true);
    if (m_loseItBtn) m_loseItBtn->object().SetActive(false);
    menu::PopIn(m_box, 0.7f);
    menu_widgets::PlayBurst(m_particleSystem);
    // Kept off until UnlockItem plays it.
    if (m_claimPS) m_claimPS->SetActive(false);
    // A timer left from an earlier showing would otherwise claim too early in this one.
    StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = StartRoutine(AutoClaim());
}

// The tick object's own active flag is the setting itself; there is no separate bool to keep in
// step. Without a tick the answer is false.
bool ItemUnlockPopup::AutoEquip() const { return m_tickAutoEquipGO && m_tickAutoEquipGO->activeSelf(); }
void ItemUnlockPopup::SetAutoEquip(bool on) {
    if (m_tickAutoEquipGO) m_tickAutoEquipGO->SetActive(on);
}

// Stores the id and kind that a later claim works from, so UnlockItem does not need `content`
// again.
void ItemUnlockPopup::Init(ClaimType type, const UnlockableContentScriptable& content, MainSceneUIManager* uiManager,
                           bool isOneTimeOffer) {
    m_uiManager = uiManager;
    if (m_oneTimeOfferTitleGO) m_oneTimeOfferTitleGO->SetActive(isOneTimeOffer);
    if (m_classicTitleGO) m_classicTitleGO->SetActive(!isOneTimeOffer);
    const int t = static_cast<int>(type);
    // Refused before any item field is written, so the id, kind and picture of an earlier Init
    // stay as they were.
    if (t < 0 || t >= static_cast<int>(m_claimBtnNames.size())) {
        eng::LogError("ItemUnlockPopup: claim type ", t, " cannot be presented");
        SetCanClick(false);
        Close();
        return;
    }
    const auto i = static_cast<std::size_t>(t);
    if (m_claimVIPBtn) {
        m_claimVIPBtn->object().SetName(m_claimBtnNames[i]);
        m_claimVIPBtn->object().SetActive(true);
    }
    if (m_loseItBtn) m_loseItBtn->object().SetName(m_loseItBtnNames[i]);
    if (m_autoEquipBtn) m_autoEquipBtn->object().SetName(m_autoEquipBtnNames[i]);
    m_claimType = type;
    ContentOps* ops = Ops();
    // Without a catalog the item's own index stands in. UnlockItem treats a negative id as an item
    // the catalog does not hold.
    m_unlockableContentId = ops ? ops->GetContentIndex(content) : content.index;
    m_unlockItemType = content.contentType;
    if (m_icon) item_icon::Paint(m_icon, content);
    if (m_itemName) m_itemName->text = content.name;
    if (m_claimReason) m_claimReason->text = Subtitle(t, content.contentType);
}

// The player's tap and the autopilot both come through here; whichever is first locks clicks in
// UnlockItem, and the other then does nothing.
void ItemUnlockPopup::OnClickVIPClaimBtn() {
    if (!CanClick()) return;
    UnlockItem();
}

// Locks clicks first, so one showing cannot be claimed twice by tapping. With no catalog or a
// negative id nothing is unlocked or saved, yet the popup still plays its claim effects and
// closes.
void ItemUnlockPopup::UnlockItem() {
    SetCanClick(false);
    if (ContentOps* ops = Ops()) {
        if (m_unlockableContentId < 0) {
            eng::LogError("ItemUnlockPopup: the item is not in the catalog; nothing is unlocked");
        } else {
            // Unlocked before it is made current, and saved after both, so one save holds the two
            // changes.
            ops->UnlockContent(m_unlockItemType, m_unlockableContentId);
            if (AutoEquip()) ops->SetCurrentUnlockableContent(m_unlockItemType, m_unlockableContentId);
            ApplicationManager::SaveGameDatas();
        }
    }
    if (m_icon) {
        // A punch still running is stopped and the scale put back to 1, or the new one would start
        // from a half-swollen icon.
        m_itemScaleTween.Kill();
        m_icon->transform().SetLocalScale(glm::vec3(1.f));
        m_itemScaleTween = eng::Tweens::PunchScale(m_icon->transform(), glm::vec3(0.15f), 0.5f, 5, 0.5f);
    }
    menu_widgets::PlayBurst(m_claimPS);
    StopRoutine(m_closing);
    m_closing = StartRoutine(CloseAfterClaim());
}

eng::Routine ItemUnlockPopup::CloseAfterClaim() {
    SetCanClick(false);
    co_await eng::WaitSeconds(kCloseDelay);
    LaunchClosePopUp();
}

// Shared by claiming and declining. Replacing m_closing keeps a single closing routine alive, so
// OnCloseAE is not reached twice by overlapping ones.
void ItemUnlockPopup::LaunchClosePopUp() {
    SetCanClick(false);
    StopRoutine(m_closing);
    m_closing = StartRoutine(CloseMove());
}

// Waits exactly as long as the tween runs, so the popup is switched off only when the box has
// shrunk to nothing. A missing box skips the tween but not the close.
eng::Routine ItemUnlockPopup::CloseMove() {
    if (m_box) eng::Tweens::Scale(m_box->transform(), 0.f, kCloseMoveSeconds).SetEase(eng::Ease::InBack);
    co_await eng::WaitSeconds(kCloseMoveSeconds);
    OnCloseAE();
}

// A tournament reward hands control to its callback and hides the object directly instead of going
// through Close. The callback is tested first because calling an empty std::function throws.
void ItemUnlockPopup::OnCloseAE() {
    if (m_claimType == ClaimType::Tournament) {
        if (onClosePopupInTournamentAction) onClosePopupInTournamentAction();
        object().SetActive(false);
        return;
    }
    Close();
}

eng::Routine ItemUnlockPopup::AutoClaim() {
    co_await eng::WaitSeconds(kAutoClaimSeconds);
    OnClickVIPClaimBtn();
}

// ---- Daily gift -------------------------------------------------------------------------------------

DailyItemUnlockPopup* DailyItemUnlockPopup::Build(eng::Object* canvas) {
    // The same tree as the plain popup under another root name.
    eng::Object* root = MakeLayout(canvas, "DailyItemUnlockPopup");
    auto* p = root->AddComponent<DailyItemUnlockPopup>();
    Wire(p, root);
    return p;
}

// Ignores the caller's flag and passes true, so the "DAILY GIFT" title shows. The renaming follows
// the base call, which would otherwise overwrite these names with those of the claim type.
void DailyItemUnlockPopup::Init(ClaimType type, const UnlockableContentScriptable& content, MainSceneUIManager* ui, bool) {
    ItemUnlockPopup::Init(type, content, ui, true);
    if (m_claimVIPBtn) m_claimVIPBtn->object().SetName("DailyItemPopUp_VIP_ClaimBtn");
    if (m_loseItBtn) m_loseItBtn->object().SetName("DailyItemPopUp_NoThanksBtn");
    if (m_autoEquipBtn) m_autoEquipBtn->object().SetName("DailyItemPopUp_autoEquipBtn");
}

// The base only starts the closing routine and returns, so the date is recorded at the claim, not
// after the popup has gone.
void DailyItemUnlockPopup::UnlockItem() {
    ItemUnlockPopup::UnlockItem();
    if (ApplicationManager::isInitialized()) ApplicationManager::datas().UpdateLastDailyGiftDate();
}

// Unlocks nothing, but records the date just as a claim does.
void DailyItemUnlockPopup::OnClickLoseBtn() {
    LaunchClosePopUp();
    if (ApplicationManager::isInitialized()) ApplicationManager::datas().UpdateLastDailyGiftDate();
}
