/*
 * Builds and runs the shop screen, where owned items are equipped and new ones are unlocked at
 * random for coins. The catalog is split into three lists per kind, and tab and page changes go
 * through ShowPage, which destroys the old item buttons and builds those of the chosen page. The
 * buttons talk to each other and to the panel through static events: one refreshes their marks,
 * another blocks clicks during an unlock. The panel also listens for equipped items to update the
 * car preview. Leaving slides the widgets out first and opens the home screen when the longest
 * slide ends.
 */
#include "garage/ShopPanel.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Layout.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ASceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Singleton.h"
#include "core/catalog/ContentOps.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "garage/GarageRules.h"
#include "ui/ItemIcon.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

eng::RectTransform* Rect(Object* o) { return o ? o->GetComponent<eng::RectTransform>() : nullptr; }

constexpr glm::vec2 kGridCell{176.f, 176.f}, kBigCell{230.f, 176.f};
// Gaps and cells are used both in Build, for the size of the containers, and in CreateSkinButtons,
// for the position of the buttons, so the two stay in step when a value changes here.
constexpr float kGridGap = 18.f;
constexpr int kGridColumns = 5;
constexpr float kMainY = -50.f;  // the items' home, clear of the coin counter

// Moves a rectangle from one anchored position to another. The start is applied at once, so the
// widget is not seen at its old place before the tween's first step. With a null rectangle the
// result is an empty tween and `done` is dropped, so a caller that depends on it must handle that
// case, as HidePanel does.
eng::Tween Slide(eng::RectTransform* r, glm::vec2 from, glm::vec2 to, float seconds, std::function<void()> done = {}) {
    if (!r) return {};
    r->anchoredPosition = from;
    // The tween holds a weak reference, since the rectangle may be destroyed while it runs.
    eng::Ref<eng::RectTransform> ref(r);
    eng::Tween t = eng::Tweens::Value(0.f, 1.f, seconds, [ref, from, to](float k) {
                       if (auto* x = ref.get()) x->anchoredPosition = glm::mix(from, to, k);
                   })
                       .SetEase(eng::Ease::OutQuad)
                       .SetLink(&r->object());
    if (done) t.OnComplete(std::move(done));
    return t;
}

// Puts a child last among its siblings, so it draws over them.
void RaiseToTop(eng::Transform& t) {
    eng::Transform* parent = t.parent();
    if (!parent) return;
    // The child is detached first because setting the parent it already has would not have to
    // change its place in the order.
    t.SetParent(nullptr, false);
    t.SetParent(parent, false);
}

}  // namespace

// ---- Skin button ------------------------------------------------------------------------------------

SkinBtn* SkinBtn::Build(Object* parent, glm::vec2 size, bool big) {
    const UiStyle& st = UiStyle::Get();
    // Anchor and pivot are both the parent's top left corner, so CreateSkinButtons can place cells
    // with a growing x and a falling y.
    Object* o = MakeRect("SkinBtn", parent, {0.f, 1.f}, {0.f, 1.f}, size, {0.f, 0.f}, {0.f, 1.f});
    // The selector is 16 units wider and taller than the button and lies behind the visual, so
    // only a gold rim 8 units wide shows around it.
    Object* selector = MakeRect("Selector", o, {0.f, 0.f}, {1.f, 1.f}, {16.f, 16.f});
    AddImage(selector, st.gold, 40.f)->raycastTarget = false;
    Object* visual = UiFactory::MakeStretched("Visual", o);
    AddImage(visual, big ? eng::ColorFromHex("#25405E") : st.panel, 34.f);
    Object* veil = UiFactory::MakeStretched("BlackVeil", visual);
    AddImage(veil, st.pressVeil, 34.f)->raycastTarget = false;
    veil->SetActive(false);
    // The picture, name and marks are children of the visual, the transform that PushButton is
    // given to animate, so they move together. The selector and the unlock effects belong to the
    // root and stay still.
    Object* icon = MakeRect("Icon", visual, {0.5f, 0.5f}, {0.5f, 0.5f}, {size.y * 0.7f, size.y * 0.62f}, {0.f, 10.f});
    Object* info = MakeRect("Info", visual, {0.f, 0.f}, {1.f, 0.f}, {0.f, 34.f}, {0.f, 4.f}, {0.5f, 0.f});
    eng::Text* nameTxt = AddText(info, "", 22.f, st.text, true);
    nameTxt->wrap = false;
    // Locked marks cover the picture with a veil and say how the item is obtained.
    auto mark = [&](const char* name, const std::string& text, eng::Color c) {
        Object* m = UiFactory::MakeStretched(name, visual);
        AddImage(m, eng::Color(0.f, 0.f, 0.f, 0.5f), 34.f)->raycastTarget = false;
        Object* t = MakeRect("Mark", m, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
        AddText(t, text, big ? 40.f : 34.f, c, true);
        return m;
    };
    Object* lock = mark("Lock", "\U0001F512", st.text);
    if (auto* t = lock->transform().GetChild(0)->object().GetComponent<eng::Text>()) t->text = eng::Icons::Close;
    Object* trophy = mark("Trophy", std::string(eng::Icons::Crown) + " CUP", st.gold);
    Object* mission = mark("Mission", std::string(eng::Icons::Star) + " MISSION", st.gold);
    Object* fx = MakeRect("UnlockFx", o, {0.f, 0.f}, {1.f, 1.f}, {50.f, 50.f});
    AddImage(fx, eng::Color(1.f, 0.92f, 0.3f, 0.55f), 50.f)->raycastTarget = false;
    fx->SetActive(false);
    Object* ps = MakeRect("UnlockPS", o, {0.5f, 1.f}, {0.5f, 1.f}, {100.f, 100.f}, {0.f, 10.f});
    AddText(ps, eng::Icons::Star, 90.f, st.gold, true);
    ps->SetActive(false);

    // An invisible image on the root gives the pointer the whole rectangle to hit, while the root
    // itself draws nothing.
    auto* hit = o->AddComponent<eng::Image>();
    hit->color = eng::Colors::Clear;
    auto* push = o->AddComponent<PushButton>();
    push->m_animationTransform = Rect(visual);
    push->m_blackVeil = veil;
    push->m_texts = {nameTxt};
    auto* b = o->AddComponent<SkinBtn>();
    b->m_pushBtn = push;
    b->m_selector = selector;
    b->m_infoContainer = info;
    b->m_lockContainer = lock;
    b->m_trophyCache = trophy;
    b->m_missionContainer = mission;
    b->m_unlockFx = fx;
    b->m_unlockPS = ps;
    b->m_iconHolder = icon;
    return b;
}

// The event is shared by all item buttons: equipping one makes the previously equipped one look at
// its state again and drop its selector.
void SkinBtn::Awake() { m_updateListener = UpdateAllBtnAction.Add([this] { UpdateBtnStatus(); }); }

// Both listeners capture this button, and the static event outlives it, so they have to be removed
// here. Page changes destroy buttons all the time.
void SkinBtn::OnDestroy() {
    UpdateAllBtnAction.Remove(m_updateListener);
    if (m_pushBtn) m_pushBtn->onClick.Remove(m_clickListener);
}

// Binds the button to a catalog entry. Only the entry's address is kept, so the catalog must
// outlive the button, and CompareItem depends on that address. Type, claim type and index have to
// be set before UpdateBtnStatus, which reads them to find out whether the item is owned and
// equipped.
void SkinBtn::SetButtonInfo(const UnlockableContentScriptable& entry, MainSceneUIManager* ui, ContentOps* ops) {
    m_UIManager = ui;
    m_content = &entry;
    m_ops = ops;
    if (m_iconHolder) item_icon::Paint(m_iconHolder, entry);
    if (m_pushBtn) m_pushBtn->SetText(entry.name);
    m_type = entry.contentType;
    m_claimType = entry.claimType;
    // The index is the one ContentOps uses for its saves and selections; without it the entry's
    // own index serves. Negative values become 0.
    m_itemIndex = ops ? std::max(0, ops->GetContentIndex(entry)) : std::max(0, entry.index);
    UpdateBtnStatus();
    // The check keeps a second call on the same button from adding a second click listener.
    if (m_pushBtn && !m_clickListener) m_clickListener = m_pushBtn->onClick.Add([this] { OnClickBtn(); });
}

// Without a ContentOps the item counts as locked, which also makes clicks on it do nothing.
bool SkinBtn::IsUnlocked() const { return m_ops && m_ops->IsContentUnlocked(m_type, m_itemIndex, m_claimType); }

bool SkinBtn::IsEquiped() const {
    if (!m_ops) return false;
    const GameDatas& d = m_ops->datas();
    // An item index has meaning only within its kind, so it is compared with that kind's own
    // selection; types other than the three named are compared with the selected effect.
    switch (m_type) {
        case UnlockableContentType::BODY: return d.selectedBody() == m_itemIndex;
        case UnlockableContentType::WHEEL: return d.selectedWheel() == m_itemIndex;
        case UnlockableContentType::FLAG: return d.selectedFlag() == m_itemIndex;
        default: return d.selectedFx() == m_itemIndex;
    }
}

// An item that is not owned loses its name and gets at most one mark, chosen by its claim type.
// RV, Premium and VIP items have no mark of their own. The selector depends on the selection
// alone.
void SkinBtn::UpdateBtnStatus() {
    if (!m_content) return;
    const bool owned = IsUnlocked();
    if (m_infoContainer) m_infoContainer->SetActive(owned);
    if (m_lockContainer) m_lockContainer->SetActive(!owned && m_claimType == ClaimType::Shop);
    if (m_trophyCache) m_trophyCache->SetActive(!owned && m_claimType == ClaimType::Tournament);
    if (m_missionContainer) m_missionContainer->SetActive(!owned && m_claimType == ClaimType::Mission);
    if (m_selector) m_selector->SetActive(IsEquiped());
}

// The selection must be stored before the event is raised, because the listeners read it back
// through IsEquiped. With `equip` false the call only refreshes the buttons.
void SkinBtn::EquipItem(bool equip) {
    if (equip && m_ops) m_ops->SetCurrentUnlockableContent(m_type, m_itemIndex);
    UpdateAllBtnAction.Raise();
}

void SkinBtn::OnClickBtn() {
    if (IsEquiped() || !IsUnlocked()) return;
    EquipItem(true);
}

void SkinBtn::UnlockAndEquipNewItem() {
    StopRoutine(m_unlockRoutine);
    m_unlockRoutine = StartRoutine(UnlockRoutine());
}

// Plays the unlock in about a second and a half: the glow at once, the star and the equipping at
// 0.7 s, the punch at 1.0 s, and the effects off at 1.5 s. Clicks are blocked from start to end,
// since a tab or an arrow would rebuild the page and destroy this button halfway. If the panel is
// closed meanwhile, its OnDisable gives the clicks back.
eng::Routine SkinBtn::UnlockRoutine() {
    SetCanClickAction.Raise(false);
    if (m_unlockFx) m_unlockFx->SetActive(true);
    if (ApplicationManager::isInitialized())
        if (SoundManager* s = Singleton<SoundManager>::Instance()) s->PlaySfx("Unlock Content");
    co_await eng::WaitSeconds(0.7);
    if (m_unlockPS) m_unlockPS->SetActive(true);
    EquipItem(true);
    co_await eng::WaitSeconds(0.3);
    if (m_pushBtn && m_pushBtn->m_animationTransform)
        eng::Tweens::PunchScale(m_pushBtn->m_animationTransform->transform(), glm::vec3(0.2f), 0.5f, 3, 0.3f)
            .SetLink(&m_pushBtn->m_animationTransform->object());
    co_await eng::WaitSeconds(0.5);
    if (m_unlockFx) m_unlockFx->SetActive(false);
    if (m_unlockPS) m_unlockPS->SetActive(false);
    co_await eng::NextFrame();
    SetCanClickAction.Raise(true);
}

// ---- Panel ------------------------------------------------------------------------------------------

ShopPanel* ShopPanel::Build(Object* canvas, CarPreview* preview, ContentOps* content) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("ShopPanel", canvas);
    // The root is inactive before the component is added, because Awake and OnEnable need the
    // widgets and positions set up below.
    root->SetActive(false);
    auto* p = root->AddComponent<ShopPanel>();
    p->m_carPreview = preview;
    p->m_content = content;

    PushButton* back = UiFactory::MakeButton("Shop_BackBtn", root, {0.f, 1.f}, {160.f, 140.f}, {120.f, -100.f},
                                             eng::Icons::Back, st.panel);
    p->m_backButton = back;
    p->m_backBtnRectTfm = Rect(&back->object());

    // Right half: the tab bar, the two rows of big buttons and the grid, with the page controls.
    Object* main = MakeRect("Main", root, {1.f, 0.5f}, {1.f, 0.5f}, {1060.f, 880.f}, {-560.f, kMainY});
    p->m_mainContainer = Rect(main);
    Object* tabs = MakeRect("Tabs", main, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 120.f}, {0.f, 0.f}, {0.5f, 1.f});
    // This group only sets the tabs' places: TabBarRoutine switches it on for two frames and then
    // off.
    auto* row = tabs->AddComponent<eng::HorizontalLayoutGroup>();
    row->spacing = 20.f;
    row->childAlignment = eng::TextAlignment::MiddleCenter;
    p->m_horizontalLayoutGroup = row;
    auto tab = [&](const char* name, const char* label) {
        PushButton* b = UiFactory::MakeButton(name, tabs, {0.f, 1.f}, {280.f, 110.f}, {0.f, 0.f}, label, eng::ColorFromHex("#2F6DB5"));
        b->m_bounceOnClick = false;
        return b;
    };
    p->m_bodyTabBtn = tab("Shop_BodyTabBtn", "BODY");
    p->m_wheelTabBtn = tab("Shop_WheelTabBtn", "WHEEL");
    p->m_flagTabBtn = tab("Shop_FlagTabBtn", "FLAG");
    // The position in this array is the tab number that UpdateTabBtn compares with the current
    // tab, and it must match the order of the kinds in BuildLists. The lists know a fourth tab,
    // effects, which has no button here.
    p->m_tabBtns = {p->m_bodyTabBtn, p->m_wheelTabBtn, p->m_flagTabBtn};

    Object* panel = MakeRect("Items", main, {0.5f, 1.f}, {0.5f, 1.f}, {1060.f, 680.f}, {0.f, -140.f}, {0.5f, 1.f});
    AddImage(panel, st.counterBack, 40.f)->raycastTarget = false;
    // The line is 4 * 230 + 3 * 18 + 20 = 994 wide. The RV row takes 478 at its left end and the
    // VIP row 478 at its right, which leaves 38 between the two.
    Object* line = MakeRect("BigButtons", panel, {0.5f, 1.f}, {0.5f, 1.f}, {4 * kBigCell.x + 3 * kGridGap + 20.f, kBigCell.y},
                            {0.f, -28.f}, {0.5f, 1.f});
    p->m_bigSkinBtnLineContainer = line;
    p->m_RVSkinBtnParent = MakeRect("RVRow", line, {0.f, 1.f}, {0.f, 1.f}, {2 * kBigCell.x + kGridGap, kBigCell.y}, {0.f, 0.f},
                                    {0.f, 1.f});
    p->m_VIPSkinBtnParent = MakeRect("VIPRow", line, {1.f, 1.f}, {1.f, 1.f}, {2 * kBigCell.x + kGridGap, kBigCell.y}, {0.f, 0.f},
                                     {1.f, 1.f});
    // Five columns make 5 * 176 + 4 * 18 = 952, inside the panel's 1060. The height is that of two
    // rows, so the space is meant for ten cells; a larger m_btnCountPerPage would run below it.
    // The big buttons end 204 under the panel's top, 32 above the grid.
    const float gridW = kGridColumns * kGridCell.x + (kGridColumns - 1) * kGridGap;
    p->m_gridSkinBtnParent = MakeRect("Grid", panel, {0.5f, 1.f}, {0.5f, 1.f}, {gridW, 2 * kGridCell.y + kGridGap},
                                      {0.f, -236.f}, {0.5f, 1.f});

    // Bottom of the items: arrows and dots.
    Object* bottom = MakeRect("PageControls", main, {0.5f, 0.f}, {0.5f, 0.f}, {1060.f, 90.f}, {0.f, 0.f}, {0.5f, 0.f});
    p->m_bottomContainer = Rect(bottom);
    p->m_leftArrowBtn = UiFactory::MakeButton("Shop_LeftArrowBtn", bottom, {0.f, 0.5f}, {150.f, 84.f}, {110.f, 0.f},
                                              eng::Icons::Back, st.panel);
    p->m_rightArrowBtn = UiFactory::MakeButton("Shop_RightArrowBtn", bottom, {1.f, 0.5f}, {150.f, 84.f}, {-110.f, 0.f},
                                               eng::Icons::Play, st.panel);
    Object* dots = MakeRect("PagePoints", bottom, {0.5f, 0.5f}, {0.5f, 0.5f}, {500.f, 40.f});
    p->m_pagePointManager = dots->AddComponent<PagePointManager>();

    // Under the car: the random unlock and free coins. Bottom right: the garage.
    Object* left = MakeRect("LeftButtons", root, {0.f, 0.f}, {0.f, 0.f}, {760.f, 190.f}, {420.f, 130.f});
    p->m_leftBtnContainer = Rect(left);
    // The name given here is that of the first tab; UpdateRndBtnStatus renames the button whenever
    // the tab changes.
    p->m_randomBuyBtn = UiFactory::MakeButton("Shop_UnlockRndBtn - Body", left, {0.f, 0.5f}, {400.f, 170.f}, {200.f, 0.f}, "",
                                              st.success);
    {
        // Caption and price hang under the button's animated transform so that they move with it
        // when it is pressed.
        Object* c = MakeRect("Caption", &p->m_randomBuyBtn->m_animationTransform->object(), {0.f, 1.f}, {1.f, 1.f}, {0.f, 56.f},
                             {0.f, -10.f}, {0.5f, 1.f});
        AddText(c, "RANDOM", 44.f, st.text, true);
        Object* priceArea = MakeRect("Price", &p->m_randomBuyBtn->m_animationTransform->object(), {0.f, 0.f}, {1.f, 0.62f},
                                     {0.f, 0.f});
        p->m_randomPrice = garage_widgets::MakeCoinPrice(priceArea, 54.f, st.gold);
    }
    p->m_freeMoneyRVBtn = UiFactory::MakeButton("Shop_FreeMoneyRVBtn", left, {1.f, 0.5f}, {320.f, 130.f}, {-160.f, 0.f},
                                                std::string(eng::Icons::Play) + " FREE",
                                                eng::ColorFromHex("#E08A1E"));
    p->m_freeMoneyRVBtn->SetAdButton(true);
    // The link to the garage sits in the free corner above the car, beside the back button.
    Object* right = MakeRect("RightButtons", root, {0.f, 1.f}, {0.f, 1.f}, {300.f, 150.f}, {390.f, -100.f});
    p->m_rightBtnContainer = Rect(right);
    p->m_garageBtn = UiFactory::MakeButton("Shop_GarageBtn", right, {0.5f, 0.5f}, {300.f, 140.f}, {0.f, 0.f}, "\u2692 GARAGE",
                                           eng::ColorFromHex("#2F6DB5"));
    if (!p->m_garageBtn->m_texts.empty() && p->m_garageBtn->m_texts[0]) {
        p->m_garageBtn->m_texts[0]->wrap = false;
        p->m_garageBtn->m_texts[0]->fontSize = 50.f;
    }
    Object* badge = MakeRect("Badge", &p->m_garageBtn->object(), {1.f, 1.f}, {1.f, 1.f}, {60.f, 60.f}, {-4.f, -4.f});
    AddImage(badge, st.danger, 30.f)->raycastTarget = false;
    AddText(UiFactory::MakeStretched("Mark", badge), "!", 44.f, st.text, true);
    // The badge stays hidden until OnEnable or UpdateRndBtnStatus finds a garage purchase
    // available.
    badge->SetActive(false);
    p->m_garageNotificationGO = badge;

    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    p->m_blockClickGO->SetActive(false);
    return p;
}

// The content handed to Build wins over the running application's. The result is null when there
// is neither, so callers check it.
ContentOps* ShopPanel::ops() const {
    if (m_content) return m_content;
    return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
}

void ShopPanel::BuildLists() {
    ContentOps* o = ops();
    // The flag is set only once there is content to read. Awake may come too early for that, which
    // is why OnEnable calls this again; after a success further calls return here.
    if (m_listsBuilt || !o) return;
    m_listsBuilt = true;
    struct Kind {
        UnlockableContentType type;
        List *rv, *vip, *classic;
        int* pages;
    };
    // The row number is the tab number used by the rest of the panel, so the order has to agree
    // with PageCountOf, SkinButtonPrefix and the casts from tab to UnlockableContentType.
    const Kind kinds[] = {{UnlockableContentType::BODY, &m_Body_RV_Assets, &m_Body_VIP_Assets, &m_Body_classicAssets, &m_bodyPageCount},
                          {UnlockableContentType::WHEEL, &m_Wheel_RV_Assets, &m_Wheel_VIP_Assets, &m_Wheel_classicAssets, &m_wheelPageCount},
                          {UnlockableContentType::FLAG, &m_Flag_RV_Assets, &m_Flag_VIP_Assets, &m_Flag_classicAssets, &m_flagPageCount},
                          {UnlockableContentType::FX, &m_Fx_RV_Assets, &m_Fx_VIP_Assets, &m_Fx_classicAssets, &m_fxPageCount}};
    for (int t = 0; t < 4; ++t) {
        const Kind& k = kinds[t];
        garage_rules::ShopLists lists = garage_rules::SplitForShop(o->GetUnlockableContentArray(k.type), m_btnCountPerPage);
        *k.rv = std::move(lists.rv);
        *k.vip = std::move(lists.vip);
        *k.classic = std::move(lists.classic);
        *k.pages = lists.pageCount;
        // These arrays point at the panel's own lists, letting CreateSkinButtons pick them by tab
        // number. The three are set together, so testing one of them is enough to know that they
        // are ready.
        m_RV_assets[static_cast<std::size_t>(t)] = k.rv;
        m_VIP_assets[static_cast<std::size_t>(t)] = k.vip;
        m_classic_assets[static_cast<std::size_t>(t)] = k.classic;
    }
}

int ShopPanel::PageCountOf(int tab) const {
    switch (tab) {
        case 1: return m_wheelPageCount;
        case 2: return m_flagPageCount;
        case 3: return m_fxPageCount;
        default: return m_bodyPageCount;
    }
}

void ShopPanel::Awake() {
    AMenuPanel::Awake();
    // The positions given by Build are recorded before any slide changes them. In the two pairs,
    // index 0 is the place outside the screen, kSideSlide further out, and index 1 is home.
    if (m_backBtnRectTfm) m_quitBtnPos = m_backBtnRectTfm->anchoredPosition;
    if (m_rightBtnContainer)
        m_rightBtnsStartPoses = {m_rightBtnContainer->anchoredPosition + glm::vec2(kSideSlide, 0.f), m_rightBtnContainer->anchoredPosition};
    if (m_leftBtnContainer)
        m_leftBtnsStartPoses = {m_leftBtnContainer->anchoredPosition - glm::vec2(kSideSlide, 0.f), m_leftBtnContainer->anchoredPosition};
    ListenClick(m_leftArrowBtn, [this] { OnClickLeftArrow(); });
    ListenClick(m_rightArrowBtn, [this] { OnClickRightArrow(); });
    ListenClick(m_bodyTabBtn, [this] { OnClickBodyTab(); });
    ListenClick(m_wheelTabBtn, [this] { OnClickWheelTab(); });
    ListenClick(m_flagTabBtn, [this] { OnClickFlagTab(); });
    ListenClick(m_randomBuyBtn, [this] { OnClickRandomUnlock(); });
    ListenClick(m_freeMoneyRVBtn, [this] { OnClickFreeMoneyRV(); });
    ListenClick(m_garageBtn, [this] { OnClickGarage(); });
    // The unlock sequence runs in a button that does not know its panel, so it blocks and frees
    // the clicks through this static event.
    m_canClickListener = SkinBtn::SetCanClickAction.Add([this](bool can) { SetCanClick(can); });
    m_equipListener = ContentOps::onEquipUnlockableContentAction.Add(
        [this](const UnlockableContentScriptable& e) { OnEquipUnlockableContent(e); });
    BuildLists();
}

// Both events are static and outlive the panel, while their listeners capture it.
void ShopPanel::OnDestroy() {
    SkinBtn::SetCanClickAction.Remove(m_canClickListener);
    ContentOps::onEquipUnlockableContentAction.Remove(m_equipListener);
    AMenuPanel::OnDestroy();
}

void ShopPanel::OnEquipUnlockableContent(const UnlockableContentScriptable& entry) {
    // The event is raised for equips made anywhere, so a shop that is not on screen leaves the
    // preview alone.
    if (m_carPreview && object().activeInHierarchy()) m_carPreview->EquipUnlockableContent(entry);
}

// Prepares each visit afresh: lists if still missing, preview, side buttons, slides, then the
// page. The last tab and page are kept from the visit before, and ShowPage clamps them.
void ShopPanel::OnEnable() {
    m_hiding = false;
    BuildLists();
    if (AUIManager* ui = AUIPanel::UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->ShowTopCanvas<MoneyTopCanvas>();
    if (m_carPreview) {
        m_carPreview->ShowPreview(CarPreview::MenuType::SHOP);
        m_carPreview->SetCurrentEquippedGear();
    }
    // HidePanel leaves the side containers outside the screen, so they are put back home. The
    // tweens are killed first, or a running one would overwrite the position.
    m_rightBtnsTween.Kill();
    m_leftBtnsTween.Kill();
    if (m_rightBtnContainer) m_rightBtnContainer->anchoredPosition = m_rightBtnsStartPoses[1];
    if (m_leftBtnContainer) m_leftBtnContainer->anchoredPosition = m_leftBtnsStartPoses[1];
    ContentOps* o = ops();
    const bool garage = o && o->datas().garageIsUnlocked();
    if (m_garageBtn) m_garageBtn->object().SetActive(garage);
    // `garage` is true only when there is content, which keeps the call behind it from using a
    // null pointer.
    if (m_garageNotificationGO) m_garageNotificationGO->SetActive(garage && o->HasGaragePurchaseAvailable());
    m_bottomContainerTween.Kill();
    m_mainContainerTween.Kill();
    m_quitBtnTween.Kill();
    if (m_bottomContainer) m_bottomContainerTween = Slide(m_bottomContainer, {0.f, -380.f}, {0.f, 0.f}, 0.5f);
    if (m_mainContainer) {
        // Only y is animated; x is read from the container so that the slide keeps its column. It
        // rises from 1800 units below home.
        const float x = m_mainContainer->anchoredPosition.x;
        m_mainContainerTween = Slide(m_mainContainer, {x, kMainY - 1800.f}, {x, kMainY}, 0.7f);
    }
    // The back button comes from the mirrored x: with a home at 120 it starts at -120, beyond the
    // left edge.
    if (m_backBtnRectTfm) m_quitBtnTween = Slide(m_backBtnRectTfm, {-m_quitBtnPos.x, m_quitBtnPos.y}, m_quitBtnPos, 0.3f);
    ShowPage(m_currentTabIndex);
    StartRoutine(TabBarRoutine());
    if (menu::Autopiloted()) StartRoutine(AutoLeave());
}

eng::Routine ShopPanel::AutoLeave() {
    // Unattended runs look for a moment, then go back to the races.
    co_await eng::WaitSeconds(1.0);
    OnBackButtonPressed();
}

// Raising the selected tab changes the order of the siblings, so all tabs are first raised in
// turn, which restores body, wheel, flag. The layout group then gets two frames to place them. It
// is switched off afterwards because a later raise would otherwise move the selected tab to the
// end of the row.
eng::Routine ShopPanel::TabBarRoutine() {
    for (PushButton* b : m_tabBtns)
        if (b) RaiseToTop(b->transform());
    if (m_horizontalLayoutGroup) m_horizontalLayoutGroup->SetEnabled(true);
    co_await eng::NextFrame();
    co_await eng::NextFrame();
    if (m_horizontalLayoutGroup) m_horizontalLayoutGroup->SetEnabled(false);
}

// The one way to show a tab or another page: callers set m_currentPageIndex first and then call
// this. Tab and page must be settled before the steps below, which read both. With 3 pages, an
// index of 5 becomes 2.
void ShopPanel::ShowPage(int tab) {
    m_currentTabIndex = tab;
    // Stay inside the pages the tab has (none at all: page 0).
    m_currentPageIndex = std::clamp(m_currentPageIndex, 0, std::max(0, PageCountOf(tab) - 1));
    SetCanClick(true);
    CreateSkinButtons();
    UpdateRndBtnStatus();
    UpdateTabBtn();
    UpdatePagePoints();
}

void ShopPanel::DestroyButtons() {
    for (SkinBtn* b : m_skinBtns) {
        if (!b) continue;
        // Hiding the button first takes it off the screen at once, even if its destruction comes
        // later.
        b->object().SetActive(false);
        eng::Object::Destroy(&b->object());
    }
    m_skinBtns.clear();
}

void ShopPanel::CreateSkinButtons() {
    DestroyButtons();
    const int t = std::clamp(m_currentTabIndex, 0, 3);
    if (!m_RV_assets[static_cast<std::size_t>(t)]) return;
    const List& rv = *m_RV_assets[static_cast<std::size_t>(t)];
    const List& vip = *m_VIP_assets[static_cast<std::size_t>(t)];
    const List& classic = *m_classic_assets[static_cast<std::size_t>(t)];
    const int p = m_currentPageIndex, n = std::max(1, m_btnCountPerPage);
    const std::string prefix = garage_rules::SkinButtonPrefix(t);
    ContentOps* o = ops();
    // A page shows entries 2p and 2p + 1 of a big list. With five RV entries, page 2 has 5 - 4 = 1
    // left: entry 4 goes into slot 0 and k = 5 is skipped. A list that ran out on an earlier page
    // hides its row.
    auto bigRow = [&](Object* parent, const List& list, const char* suffix) {
        const bool shown = static_cast<int>(list.size()) - 2 * p > 0;
        if (parent) parent->SetActive(shown);
        if (!shown) return false;
        int slot = 0;
        for (int k = 2 * p; k <= 2 * p + 1; ++k, ++slot) {
            if (k >= static_cast<int>(list.size())) continue;
            SkinBtn* b = SkinBtn::Build(parent, kBigCell, true);
            Rect(&b->object())->anchoredPosition = {slot * (kBigCell.x + kGridGap), 0.f};
            b->SetButtonInfo(*list[static_cast<std::size_t>(k)], UIManager(), o);
            // The name carries the position in the whole list and not the slot, so entry 4 keeps
            // its name wherever it is drawn.
            b->object().SetName(prefix + std::to_string(k) + suffix);
            m_skinBtns.push_back(b);
        }
        return true;
    };
    const bool rvShown = bigRow(m_RVSkinBtnParent, rv, "Btn_RV");
    const bool vipShown = bigRow(m_VIPSkinBtnParent, vip, "Btn_VIP");
    if (m_bigSkinBtnLineContainer) m_bigSkinBtnLineContainer->SetActive(rvShown || vipShown);
    // The three lists share one page number, so the grid may run out while a big row still has
    // entries, or the other way round. With 12 classic entries and 10 a page, page 1 shows entries
    // 10 and 11 and page 2 hides the grid.
    const bool gridShown = static_cast<int>(classic.size()) - n * p > 0;
    if (m_gridSkinBtnParent) m_gridSkinBtnParent->SetActive(gridShown);
    if (!gridShown) return;
    for (int j = n * p; j < n * p + n; ++j) {
        if (j >= static_cast<int>(classic.size())) continue;
        const int cell = j - n * p;
        SkinBtn* b = SkinBtn::Build(m_gridSkinBtnParent, kGridCell, false);
        // Cells fill row by row from the top left. Cell 7 is column 2 of row 1, at x = 2 * 194 =
        // 388 and y = -194.
        Rect(&b->object())->anchoredPosition = {(cell % kGridColumns) * (kGridCell.x + kGridGap),
                                                -(cell / kGridColumns) * (kGridCell.y + kGridGap)};
        b->SetButtonInfo(*classic[static_cast<std::size_t>(j)], UIManager(), o);
        b->object().SetName(prefix + std::to_string(j) + "Btn");
        m_skinBtns.push_back(b);
    }
}

// Brings the badge, the random unlock's price and the free-coins button in line with the save
// data. It has to run after a change of tab, coins or owned items, because OnClickRandomUnlock
// charges the price stored here.
void ShopPanel::UpdateRndBtnStatus() {
    ContentOps* o = ops();
    const bool garageShown = m_garageBtn && m_garageBtn->object().activeSelf();
    if (m_garageNotificationGO) m_garageNotificationGO->SetActive(garageShown && o && o->HasGaragePurchaseAvailable());
    if (!o) return;
    const auto kind = static_cast<UnlockableContentType>(std::clamp(m_currentTabIndex, 0, 3));
    // With nothing left to draw for this kind, neither the unlock nor the coins to pay for it are
    // offered.
    if (o->RandomUnlockableContentRemainingCount(kind) <= 0) {
        if (m_randomBuyBtn) m_randomBuyBtn->object().SetActive(false);
        if (m_freeMoneyRVBtn) m_freeMoneyRVBtn->object().SetActive(false);
        return;
    }
    // One button serves all tabs, so its name has to follow the current one.
    if (m_randomBuyBtn) m_randomBuyBtn->object().SetName(garage_rules::RandomUnlockButtonName(m_currentTabIndex));
    const GameConfig& cfg = o->config();
    m_currentPrice = garage_rules::RandomUnlockPrice(o->GetUnlockableContentSaveArray(kind).size(), cfg.game.firstBuyPrice,
                                                     cfg.game.classicBuyPrice);
    const bool affords = garage_rules::Affords(o->datas().softCurrency(), m_currentPrice);
    if (m_randomBuyBtn) {
        garage_widgets::SetPrice(m_randomPrice, m_currentPrice);
        m_randomBuyBtn->object().SetActive(true);
        m_randomBuyBtn->SetInteractable(affords);
    }
    // Free coins are offered only while the balance is short of the price, so this button and an
    // enabled unlock button are not shown together.
    if (m_freeMoneyRVBtn) m_freeMoneyRVBtn->object().SetActive(!affords);
}

void ShopPanel::UpdateTabBtn() {
    for (int t = 0; t < 3; ++t) {
        PushButton* b = m_tabBtns[static_cast<std::size_t>(t)];
        if (!b) continue;
        // The current tab cannot be clicked again and is drawn over its neighbours. On the effects
        // tab none of the three matches, so all stay clickable.
        b->SetInteractable(t != m_currentTabIndex);
        if (t == m_currentTabIndex) RaiseToTop(b->transform());
    }
}

void ShopPanel::UpdatePagePoints() {
    const int count = PageCountOf(m_currentTabIndex);
    // The left arrow disappears on the first page and the right one on the last: of 3 pages, page
    // 2 has no right arrow. The wrapping in NextPage and PreviousPage is thus not reached through
    // visible arrows.
    if (m_leftArrowBtn) m_leftArrowBtn->object().SetActive(m_currentPageIndex != 0);
    // With no page at all there is nowhere to go either way.
    if (m_rightArrowBtn) m_rightArrowBtn->object().SetActive(count > 0 && count != m_currentPageIndex + 1);
    if (m_pagePointManager) {
        m_pagePointManager->SetPageCount(count);
        m_pagePointManager->SetPageIndex(m_currentPageIndex);
    }
}

void ShopPanel::OnClickBodyTab() {
    if (!CanClick()) return;
    // The page number belonged to the tab being left, so each tab opens on its first page.
    m_currentPageIndex = 0;
    ShowPage(0);
}
void ShopPanel::OnClickWheelTab() {
    if (!CanClick()) return;
    m_currentPageIndex = 0;
    ShowPage(1);
}
void ShopPanel::OnClickFlagTab() {
    if (!CanClick()) return;
    m_currentPageIndex = 0;
    ShowPage(2);
}

void ShopPanel::OnClickRightArrow() {
    if (!CanClick()) return;
    m_currentPageIndex = garage_rules::NextPage(m_currentPageIndex, PageCountOf(m_currentTabIndex));
    ShowPage(m_currentTabIndex);
}

void ShopPanel::OnClickLeftArrow() {
    if (!CanClick()) return;
    m_currentPageIndex = garage_rules::PreviousPage(m_currentPageIndex, PageCountOf(m_currentTabIndex));
    ShowPage(m_currentTabIndex);
}

// Pays for a random item of the current kind, then turns to the page that holds it and lets its
// button play the unlock. Remaining count and balance are checked again here rather than taken
// from the button's state.
void ShopPanel::OnClickRandomUnlock() {
    if (!CanClick()) return;
    ContentOps* o = ops();
    if (!o) return;
    const auto kind = static_cast<UnlockableContentType>(std::clamp(m_currentTabIndex, 0, 3));
    if (o->RandomUnlockableContentRemainingCount(kind) <= 0) return;
    if (!garage_rules::Affords(o->datas().softCurrency(), m_currentPrice)) return;
    // The max keeps a negative price from becoming a huge unsigned amount.
    ApplicationManager::RemoveSoftCurrency(static_cast<std::uint64_t>(std::max(m_currentPrice, 0)));
    const UnlockableContentScriptable* e = o->UnlockRandomUnlockableContent(kind, 0, &menu::Rng());
    o->datas().SaveDatas();  // the coins and the item are on disk before anything animates
    if (!e) return;
    const List* classic = m_classic_assets[static_cast<std::size_t>(std::clamp(m_currentTabIndex, 0, 3))];
    // Entries are compared by address, which works because the lists point into the same catalog
    // arrays that ContentOps hands out.
    const auto it = classic ? std::find(classic->begin(), classic->end(), e) : List::const_iterator{};
    if (!classic || it == classic->end()) {
        eng::LogError("unlockedItem not found in shop's custom lists");
        return;
    }
    const int a = static_cast<int>(it - classic->begin());
    // Position 12 with 10 a page is page 1. The page has to be rebuilt before the search below,
    // since only the entries of the shown page have buttons.
    m_currentPageIndex = a / std::max(1, m_btnCountPerPage);
    ShowPage(m_currentTabIndex);
    for (SkinBtn* b : m_skinBtns) {
        if (b && b->CompareItem(*e)) {
            b->UnlockAndEquipNewItem();
            UpdateRndBtnStatus();
            return;
        }
    }
    eng::LogError("item not found in page");
}

void ShopPanel::OnClickFreeMoneyRV() {
    if (!CanClick()) return;
    // The video may end after the panel is gone. The coins are paid in either case; only the
    // refresh of the buttons needs a living panel.
    eng::Ref<ShopPanel> self(this);
    AskRewardedVideo("RV_ItemUnlockPopup_ClaimItem", [self](RewardedVideoEvent e) {
        if (e != RewardedVideoEvent::Rewarded) return;
        garage_widgets::PayFreeCoins();
        if (ShopPanel* p = self.get()) p->UpdateRndBtnStatus();
    });
}

void ShopPanel::OnClickGarage() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    // The preview stays shown: the garage slides it to its own place.
    if (AUIPanel* garage = ui->FindPanelByClassName("GaragePanel")) ui->OpenPanel(garage);
}

void ShopPanel::OnBackButtonPressed() {
    // Clicks are blocked during an unlock and while leaving, so going back is ignored then.
    if (!CanClick()) return;
    HidePanel();
}

// Plays the way out and opens the home screen at its end. m_hiding makes a second call harmless
// until OnEnable or OnDisable clears it.
void ShopPanel::HidePanel() {
    if (m_hiding) return;
    m_hiding = true;
    SetCanClick(false);
    if (m_carPreview) m_carPreview->HidePreview();
    m_rightBtnsTween.Kill();
    m_leftBtnsTween.Kill();
    m_bottomContainerTween.Kill();
    m_mainContainerTween.Kill();
    m_quitBtnTween.Kill();
    if (m_rightBtnContainer)
        m_rightBtnsTween = Slide(m_rightBtnContainer, m_rightBtnContainer->anchoredPosition, m_rightBtnsStartPoses[0], 0.5f);
    if (m_leftBtnContainer)
        m_leftBtnsTween = Slide(m_leftBtnContainer, m_leftBtnContainer->anchoredPosition, m_leftBtnsStartPoses[0], 0.5f);
    if (m_bottomContainer)
        m_bottomContainerTween = Slide(m_bottomContainer, m_bottomContainer->anchoredPosition, {0.f, -380.f}, 0.5f);
    if (m_backBtnRectTfm)
        m_quitBtnTween = Slide(m_backBtnRectTfm, m_backBtnRectTfm->anchoredPosition, {-m_quitBtnPos.x, m_quitBtnPos.y}, 0.3f);
    eng::Ref<ShopPanel> self(this);
    // The items' slide lasts 0.7 s against 0.5 and 0.3 for the others, so opening the home screen
    // at its end lets them all finish. The weak reference covers a panel destroyed before that.
    // Without a main container there is no slide to wait for, so the screen is opened directly.
    auto openMain = [self] {
        if (ShopPanel* p = self.get())
            if (MainSceneUIManager* ui = p->UIManager()) menu::OpenHome(*ui);
    };
    if (m_mainContainer)
        m_mainContainerTween = Slide(m_mainContainer, m_mainContainer->anchoredPosition,
                                     {m_mainContainer->anchoredPosition.x, -1800.f}, 0.7f, openMain);
    else
        openMain();
}

// Leaves nothing running or half moved for the next visit: the buttons go, along with their
// listeners, and OnEnable builds new ones.
void ShopPanel::OnDisable() {
    DestroyButtons();
    StopAllRoutines();
    m_rightBtnsTween.Kill();
    m_leftBtnsTween.Kill();
    m_bottomContainerTween.Kill();
    m_mainContainerTween.Kill();
    m_quitBtnTween.Kill();
    m_hiding = false;
    // An unlock sequence cut short above does not reach the line that allows clicks again, and
    // HidePanel has blocked them too, so they are restored here.
    SetCanClick(true);
}
