/*
 * Builds and runs the garage menu: a row of cars, stat gauges, and buttons to buy, upgrade, get
 * free coins or go to the shop. Build creates the panel switched off with its fields filled in;
 * Awake records the resting positions and connects the clicks, and OnEnable highlights the
 * selected car and slides the parts in. A car button reports its click through a static event, the
 * panel moves its highlighted index, and UpdatePage redraws from it. UpdatePage also sets
 * m_currentPrice, the amount the buy and upgrade handlers charge, so it has to run before them.
 * Purchases are saved before their effects play, and leaving goes through HidePanel, which blocks
 * clicks and opens the home menu after the last slide.
 */
#include "garage/GaragePanel.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ASceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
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

// Gives null for a null object as well as for one without a RectTransform, so callers test the
// result once.
eng::RectTransform* Rect(Object* o) { return o ? o->GetComponent<eng::RectTransform>() : nullptr; }

// Shared by GarageBtn::Build and the row layout in MakeCarButtons, so the spacing follows when a
// size changes here.
constexpr float kCarBtnW = 236.f, kCarBtnH = 210.f, kCarBtnGap = 18.f;
// The order matters: gauge k shows listStats[k] in UpdatePage, and the panel's Build loops over
// exactly these three.
const char* const kStatNames[] = {"SPEED", "ACCELERATION", "GRIP"};

// A slide of an anchored position, quad ease-out, tied to the object's life.
eng::Tween Slide(eng::RectTransform* r, glm::vec2 from, glm::vec2 to, float seconds, std::function<void()> done = {}) {
    // A null rect gives an empty tween and `done` is not called, which is why HidePanel tests the
    // stats container itself before relying on the callback.
    if (!r) return {};
    // The start position is set at once, so the part does not show at its old place before the
    // first tween step.
    r->anchoredPosition = from;
    // The step looks the rect up through a Ref, so a rect destroyed in mid-slide is skipped
    // instead of written to.
    eng::Ref<eng::RectTransform> ref(r);
    eng::Tween t = eng::Tweens::Value(0.f, 1.f, seconds, [ref, from, to](float k) {
                       if (auto* x = ref.get()) x->anchoredPosition = glm::mix(from, to, k);
                   })
                       .SetEase(eng::Ease::OutQuad)
                       .SetLink(&r->object());
    if (done) t.OnComplete(std::move(done));
    return t;
}


}  // namespace

// ---- Gauge ------------------------------------------------------------------------------------------

void CarStatGauge::Awake() {
    // Remembers the resting colour for ShowFx to fade back to. Reading it at flash time could pick
    // up a half-faded colour when two upgrades follow closely.
    if (m_titleTxt) m_titleColor = m_titleTxt->color;
}

void CarStatGauge::OnDestroy() {
    m_titleTween.Kill();
    m_whiteTween.Kill();
    m_gradientTween.Kill();
    m_fxTween.Kill();
}

// `v` is a fraction of the full bar and is not clamped: 0.5 fills half of kFullWidth, and a value
// above 1 would stick out of the bar.
void CarStatGauge::SetGaugeLvl(float v) {
    m_currentLvl = v;
    if (m_currentGaugeRect) m_currentGaugeRect->sizeDelta.x = kFullWidth * v;
}

// Works as the current level does, on the bar for the next level. UpdatePage passes 0 for a fully
// upgraded car, which leaves this bar without width.
void CarStatGauge::SetGaugePreviewLvl(float v) {
    m_previewLvl = v;
    if (m_previewGaugeRect) m_previewGaugeRect->sizeDelta.x = kFullWidth * v;
}

// Plays the upgrade flash on the parts that are set. Each tween is killed before it is started
// again, so a second upgrade within the flash restarts it instead of having two tweens write the
// same colour.
void CarStatGauge::ShowFx() {
    if (m_upgradeFx) {
        m_fxTween.Kill();
        m_upgradeFx->SetActive(true);
        eng::Ref<Object> fx(m_upgradeFx);
        // Without the kill above, the delayed call of an earlier flash would switch the star off
        // too soon during the next one.
        m_fxTween = eng::Tweens::DelayedCall(0.6f, [fx] {
                        if (Object* o = fx.get()) o->SetActive(false);
                    }).SetLink(this);
    }
    if (m_titleTxt) {
        m_titleTween.Kill();
        eng::Ref<eng::Text> t(m_titleTxt);
        const glm::vec4 to = m_titleColor;
        // Starts from white and ends on the colour kept by Awake, half a second later.
        m_titleTween = eng::Tweens::Value(glm::vec4(1.f), to, 0.5f, [t](glm::vec4 c) {
                           if (auto* x = t.get()) x->color = eng::Color(c.r, c.g, c.b, c.a);
                       }).SetLink(this);
    }
    if (m_upgradeWhiteImg) {
        m_whiteTween.Kill();
        eng::Ref<eng::Image> i(m_upgradeWhiteImg);
        m_whiteTween = eng::Tweens::Value(1.f, 0.f, 0.5f, [i](float a) {
                           if (auto* x = i.get()) x->color = eng::Color(1.f, 1.f, 1.f, a);
                       }).SetLink(this);
    }
    if (m_upgradeMovingGradientImg) {
        m_gradientTween.Kill();
        eng::Ref<eng::Image> i(m_upgradeMovingGradientImg);
        // The yellow tint fades over 2 seconds at an even rate, so it lingers after the white
        // flash, which is gone in 0.5.
        m_gradientTween = eng::Tweens::Value(1.f, 0.f, 2.f, [i](float a) {
                              if (auto* x = i.get()) x->color = eng::Color(1.f, 0.92156863f, 0.015686275f, a);
                          })
                              .SetEase(eng::Ease::Linear)
                              .SetLink(this);
    }
}

namespace {

// Builds one gauge hanging from the parent's top edge at offset `y`, with the title above and the
// bar below. The fills start with no width until UpdatePage sets the levels.
CarStatGauge* MakeGauge(Object* parent, const char* title, float y) {
    const UiStyle& st = UiStyle::Get();
    Object* o = MakeRect(std::string("Gauge_") + title, parent, {0.f, 1.f}, {1.f, 1.f}, {-60.f, 110.f}, {0.f, y}, {0.5f, 1.f});
    auto* g = o->AddComponent<CarStatGauge>();
    Object* t = MakeRect("Title", o, {0.f, 1.f}, {1.f, 1.f}, {0.f, 46.f}, {0.f, 0.f}, {0.5f, 1.f});
    g->m_titleTxt = AddText(t, title, 40.f, st.gold, true);
    g->m_titleTxt->alignment = eng::TextAlignment::MiddleLeft;
    // The bar is kFullWidth units wide, scaled up as one piece so rounded ends keep their shape.
    constexpr float scale = 3.9f;
    // Sizes inside the bar are in unscaled units; the scale of 3.9 below multiplies them.
    // SetGaugeLvl can therefore work in kFullWidth without knowing the size on screen.
    Object* bar = MakeRect("Bar", o, {0.f, 0.f}, {0.f, 0.f}, {CarStatGauge::kFullWidth, 10.f}, {0.f, 14.f}, {0.f, 0.f});
    bar->transform().SetLocalScale(glm::vec3(scale));
    AddImage(bar, eng::Color(0.f, 0.f, 0.f, 0.45f), 5.f)->raycastTarget = false;
    auto fill = [&](const char* name, eng::Color c) {
        // Anchored to the left edge with equal x anchors, so sizeDelta.x is the fill's width
        // itself and the bar grows to the right.
        Object* f = MakeRect(name, bar, {0.f, 0.f}, {0.f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.5f});
        AddImage(f, c, 5.f)->raycastTarget = false;
        return f;
    };
    g->m_previewGaugeRect = Rect(fill("Preview", eng::ColorFromHex("#9BE58F")));
    g->m_currentGaugeRect = Rect(fill("Current", st.success));
    Object* grad = UiFactory::MakeStretched("UpgradeGradient", bar);
    // Both flash layers start with zero alpha and stay unseen until ShowFx fades them from 1 back
    // to 0.
    g->m_upgradeMovingGradientImg = AddImage(grad, eng::Color(1.f, 0.92156863f, 0.015686275f, 0.f), 5.f);
    g->m_upgradeMovingGradientImg->raycastTarget = false;
    Object* white = UiFactory::MakeStretched("UpgradeWhite", bar);
    g->m_upgradeWhiteImg = AddImage(white, eng::Color(1.f, 1.f, 1.f, 0.f), 5.f);
    g->m_upgradeWhiteImg->raycastTarget = false;
    Object* fx = MakeRect("UpgradeFx", o, {1.f, 0.f}, {1.f, 0.f}, {60.f, 60.f}, {-20.f, 30.f});
    AddText(fx, eng::Icons::Star, 54.f, st.gold, true);
    fx->SetActive(false);
    g->m_upgradeFx = fx;
    return g;
}

Object* MakeStretchedIn(const char* name, Object* parent) { return UiFactory::MakeStretched(name, parent); }

}  // namespace

// ---- Car button -------------------------------------------------------------------------------------

GarageBtn* GarageBtn::Build(Object* parent, glm::vec2 pos) {
    // Builds the whole button without knowing its car; SetButtonInfo fills in name, icon and
    // prices afterwards. The left-centre anchor and pivot make `pos` the distance of the button's
    // left edge from the row's left edge.
    const UiStyle& st = UiStyle::Get();
    Object* o = MakeRect("GarageBtn", parent, {0.f, 0.5f}, {0.f, 0.5f}, {kCarBtnW, kCarBtnH}, pos, {0.f, 0.5f});
    // Sixteen units wider and taller than the button, so it shows as a gold rim around Visual for
    // the highlighted car.
    Object* highlight = MakeRect("Highlight", o, {0.f, 0.f}, {1.f, 1.f}, {16.f, 16.f});
    AddImage(highlight, st.gold, 46.f)->raycastTarget = false;
    Object* visual = MakeStretchedIn("Visual", o);
    AddImage(visual, st.panel, 40.f);
    Object* veil = MakeStretchedIn("BlackVeil", visual);
    AddImage(veil, st.pressVeil, 40.f)->raycastTarget = false;
    veil->SetActive(false);
    Object* icon = MakeRect("Icon", visual, {0.5f, 1.f}, {0.5f, 1.f}, {170.f, 100.f}, {0.f, -16.f}, {0.5f, 1.f});
    Object* name = MakeRect("Name", visual, {0.f, 0.f}, {1.f, 0.f}, {-16.f, 40.f}, {0.f, 70.f}, {0.5f, 0.f});
    eng::Text* nameTxt = AddText(name, "", 30.f, st.text, true);
    nameTxt->wrap = false;

    // Info, Lock, Purchasable, Trophy and Mission share this strip at the bottom of the button.
    // UpdateBtnStatus shows at most one of them, so a new state must exclude the others too.
    Object* info = MakeRect("Info", visual, {0.f, 0.f}, {1.f, 0.f}, {0.f, 56.f}, {0.f, 12.f}, {0.5f, 0.f});
    Object* lvl = MakeStretchedIn("Level", info);
    eng::Text* lvlTxt = AddText(lvl, "", 30.f, st.gold, true);
    Object* lock = MakeRect("Lock", visual, {0.f, 0.f}, {1.f, 0.f}, {-24.f, 56.f}, {0.f, 12.f}, {0.5f, 0.f});
    AddImage(lock, eng::Color(0.f, 0.f, 0.f, 0.45f), 20.f)->raycastTarget = false;
    const garage_widgets::CoinPrice lockPrice = garage_widgets::MakeCoinPrice(lock, 32.f, st.coin);
    Object* buyable = MakeRect("Purchasable", visual, {0.f, 0.f}, {1.f, 0.f}, {-24.f, 56.f}, {0.f, 12.f}, {0.5f, 0.f});
    AddImage(buyable, st.success, 20.f)->raycastTarget = false;
    const garage_widgets::CoinPrice buyPrice = garage_widgets::MakeCoinPrice(buyable, 32.f, st.text);
    Object* trophy = MakeRect("Trophy", visual, {0.f, 0.f}, {1.f, 0.f}, {0.f, 56.f}, {0.f, 12.f}, {0.5f, 0.f});
    AddText(trophy, std::string(eng::Icons::Crown) + " CUP", 32.f, st.gold, true);
    Object* mission = MakeRect("Mission", visual, {0.f, 0.f}, {1.f, 0.f}, {0.f, 56.f}, {0.f, 12.f}, {0.5f, 0.f});
    AddText(mission, std::string(eng::Icons::Star) + " MISSION", 30.f, st.gold, true);
    // A child of the button itself and not of Visual, so it is not part of the transform the press
    // animation is given.
    Object* tick = MakeRect("EquippedTick", o, {1.f, 1.f}, {1.f, 1.f}, {62.f, 62.f}, {-4.f, -4.f});
    AddImage(tick, st.success, 31.f)->raycastTarget = false;
    AddText(MakeStretchedIn("Mark", tick), eng::Icons::Check, 40.f, st.text, true);
    Object* fx = MakeRect("UnlockFx", o, {0.f, 0.f}, {1.f, 1.f}, {60.f, 60.f});
    AddImage(fx, eng::Color(1.f, 0.92f, 0.3f, 0.5f), 60.f)->raycastTarget = false;
    fx->SetActive(false);
    Object* ps = MakeRect("UnlockPS", o, {0.5f, 1.f}, {0.5f, 1.f}, {120.f, 120.f}, {0.f, 20.f});
    AddText(ps, eng::Icons::Star, 110.f, st.gold, true);
    ps->SetActive(false);

    // An invisible image on the root covers the full button area, while most of the decorations
    // have raycastTarget switched off.
    auto* hit = o->AddComponent<eng::Image>();
    hit->color = eng::Colors::Clear;
    auto* push = o->AddComponent<PushButton>();
    push->m_animationTransform = Rect(visual);
    push->m_blackVeil = veil;
    // This list holds the name text alone, so the SetText call in SetButtonInfo leaves the prices
    // and the level untouched.
    push->m_texts = {nameTxt};
    auto* b = o->AddComponent<GarageBtn>();
    b->m_pushBtn = push;
    b->highlightedGO = highlight;
    b->equippedTickGO = tick;
    b->m_infoContainer = info;
    b->m_lockContainer = lock;
    b->m_purchasableContainer = buyable;
    b->m_trophyCache = trophy;
    b->m_missionContainer = mission;
    b->m_unlockFx = fx;
    b->m_unlockPS = ps;
    b->m_iconHolder = icon;
    b->m_lockPrice = lockPrice;
    b->m_purchasablePrice = buyPrice;
    b->m_levelTxt = lvlTxt;
    return b;
}

// The event is static and reaches all garage buttons. A refresh that comes before SetButtonInfo
// does nothing, because UpdateBtnStatus returns while there is no content.
void GarageBtn::Awake() { m_updateListener = UpdateAllBtnAction.Add([this] { UpdateBtnStatus(); }); }

void GarageBtn::OnDestroy() {
    // The listener captures `this`, so it has to leave the static event before the button is gone.
    UpdateAllBtnAction.Remove(m_updateListener);
    if (m_pushBtn) m_pushBtn->onClick.Remove(m_clickListener);
}

// Ties the button to one catalogue entry. The entry's address is kept, so the catalogue array must
// outlive the button and must not be reallocated.
void GarageBtn::SetButtonInfo(const UnlockableContentScriptable& entry, MainSceneUIManager* ui, ContentOps* ops) {
    m_content = &entry;
    m_ops = ops;
    m_UIManager = ui;
    // The index is the car's place in the catalogue, not its slot in the row. With `ops` null the
    // entry's own index is used, and a negative result becomes 0.
    m_itemIndex = ops ? std::max(0, ops->GetContentIndex(entry)) : std::max(0, entry.index);
    m_type = entry.contentType;
    m_claimType = entry.claimType;
    if (m_iconHolder) {
        // Cars are drawn in the equipped body paint. The empty check comes first because there is
        // no current BODY entry to ask for in an empty array; a default paint is used then.
        const bool painted = ops && !ops->GetUnlockableContentArray(UnlockableContentType::BODY).empty();
        garage_widgets::PaintCar(m_iconHolder, entry,
                                 painted ? ops->GetCurrentUnlockableContent(UnlockableContentType::BODY).paint : PaintDatas{});
    }
    if (m_pushBtn) m_pushBtn->SetText(entry.name);
    UpdateBtnStatus();
    // Added once: calling SetButtonInfo again changes the car but does not add a second click
    // handler.
    if (m_pushBtn && !m_clickListener) m_clickListener = m_pushBtn->onClick.Add([this] { OnClickBtn(); });
}

bool GarageBtn::IsUnlocked() const { return m_ops && m_ops->IsContentUnlocked(m_type, m_itemIndex, m_claimType); }
bool GarageBtn::IsEquiped() const { return m_ops && m_ops->datas().selectedCar() == m_itemIndex; }

// Chooses the bottom strip from ownership, claim type and coins. For a locked shop car priced at
// 1000, a player with 400 coins sees the dark lock strip; once the price is affordable, the green
// one replaces it.
void GarageBtn::UpdateBtnStatus() {
    // Covers the time between AddComponent and SetButtonInfo, and a panel without a catalogue.
    if (!m_content || !m_ops) return;
    const bool unlocked = IsUnlocked();
    const std::uint64_t coins = m_ops->datas().softCurrency();
    if (m_infoContainer) m_infoContainer->SetActive(unlocked);
    // Levels count from 0 in the save and from 1 on screen: a car never upgraded has level 0 and
    // reads "Lvl 1".
    if (m_levelTxt && unlocked) m_levelTxt->text = "Lvl " + std::to_string(m_ops->GetCarLevel(m_itemIndex) + 1);
    const bool shopLocked = !unlocked && m_claimType == ClaimType::Shop;
    const bool affordable = garage_rules::Affords(coins, m_content->carPrice);
    garage_widgets::SetPrice(m_lockPrice, m_content->carPrice);
    garage_widgets::SetPrice(m_purchasablePrice, m_content->carPrice);
    if (m_lockContainer) m_lockContainer->SetActive(shopLocked && !affordable);
    if (m_purchasableContainer) m_purchasableContainer->SetActive(shopLocked && affordable);
    if (m_trophyCache) m_trophyCache->SetActive(!unlocked && m_claimType == ClaimType::Tournament);
    if (m_missionContainer) m_missionContainer->SetActive(!unlocked && m_claimType == ClaimType::Mission);
}

void GarageBtn::EquipItem(bool equip) {
    if (equip && m_ops) m_ops->SetCurrentUnlockableContent(UnlockableContentType::CAR, m_itemIndex);
    // Raised even when `equip` is false or there is no catalogue, so the call also serves as a
    // plain refresh of all buttons.
    UpdateAllBtnAction.Raise();
}

void GarageBtn::OnClickBtn() {
    // A locked car is not equipped, but the click is still reported below. That lets the panel
    // highlight it, preview it and offer it for sale.
    if (IsUnlocked() && !IsEquiped()) EquipItem(true);
    OnClickGarageBtnAction.Raise(m_itemIndex);
}

// Expects the price to have been taken already: OnClickBuy removes the coins first, so the save
// below holds both the payment and the car.
void GarageBtn::UnlockAndEquipNewItem() {
    if (!m_ops) return;
    m_ops->UnlockContent(UnlockableContentType::CAR, m_itemIndex);
    m_ops->datas().SetSelectedCar(m_itemIndex);
    // On disk before the sequence: a quit during it keeps the car and the coins' change.
    m_ops->datas().SaveDatas();
    // A sequence still running is stopped first, so two of them cannot switch the effects and the
    // click lock against each other.
    StopRoutine(m_unlockRoutine);
    m_unlockRoutine = StartRoutine(UnlockRoutine());
}

eng::Routine GarageBtn::UnlockRoutine() {
    // Clicks stay blocked for the whole sequence: glow at 0 s, star and equip at 0.7 s, punch at
    // 1.0 s, effects off at 1.5 s, clicks back one frame later. If the panel is disabled in
    // between, the last step never runs and OnDisable unblocks the clicks instead.
    SetCanClickAction.Raise(false);
    if (m_unlockFx) m_unlockFx->SetActive(true);
    co_await eng::WaitSeconds(0.7);
    if (m_unlockPS) m_unlockPS->SetActive(true);
    EquipItem(true);
    // Sends the panel through the same path as a click, which moves the tick to the new car and
    // swaps the buy button for the upgrade button.
    OnClickGarageBtnAction.Raise(m_itemIndex);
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

GaragePanel* GaragePanel::Build(Object* canvas, CarPreview* preview, ContentOps* content) {
    // Creates the full layout once. The positions given here are the resting ones: Awake records
    // those of the back button and the right column, while OnEnable repeats the heights of the
    // bottom row and the stats as numbers.
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("GaragePanel", canvas);
    // Switched off before the component is added. Awake reads fields such as m_backBtnRectTfm that
    // are filled in further down, so it must not run until Build is done.
    root->SetActive(false);
    auto* p = root->AddComponent<GaragePanel>();
    p->m_carPreview = preview;
    p->m_content = content;

    // Top: back button and the car's name and level.
    PushButton* back = UiFactory::MakeButton("GaragePanel_BackBtn", root, {0.f, 1.f}, {160.f, 140.f}, {120.f, -100.f},
                                             eng::Icons::Back, st.panel);
    p->m_backButton = back;
    p->m_backBtnRectTfm = Rect(&back->object());
    Object* title = MakeRect("CarName", root, {0.5f, 1.f}, {0.5f, 1.f}, {1000.f, 120.f}, {0.f, -100.f});
    p->m_carNameTxt = AddText(title, "", 84.f, st.text, true);
    p->m_carNameTxt->wrap = false;

    // Left: the stat gauges.
    Object* stats = MakeRect("Stats", root, {0.f, 0.5f}, {0.f, 0.5f}, {480.f, 400.f}, {300.f, 120.f});
    AddImage(stats, st.counterBack, 36.f)->raycastTarget = false;
    // The gauges hang at -24, -146 and -268. Each is 110 high, which leaves gaps of 12 and ends at
    // 378 within the box's 400.
    for (int k = 0; k < 3; ++k) p->m_statsGaugeArray.push_back(MakeGauge(stats, kStatNames[k], -24.f - 122.f * k));
    p->m_statsContainer = Rect(stats);

    // Right: buy or upgrade, free coins, the shop.
    Object* right = MakeRect("RightButtons", root, {1.f, 0.5f}, {1.f, 0.5f}, {420.f, 560.f}, {-250.f, 40.f});
    p->m_rightBtnContainer = Rect(right);
    Object* group = MakeRect("StatButtons", right, {0.5f, 1.f}, {0.5f, 1.f}, {420.f, 360.f}, {0.f, 0.f}, {0.5f, 1.f});
    p->m_statBtnContainer = group;
    // Adds a caption and a price area to a button whose own text is empty. Both go under the
    // animated transform so that they move with the press.
    auto caption = [&](PushButton* b, const char* text) {
        Object* visual = &b->m_animationTransform->object();
        Object* c = MakeRect("Caption", visual, {0.f, 1.f}, {1.f, 1.f}, {0.f, 56.f}, {0.f, -10.f}, {0.5f, 1.f});
        AddText(c, text, 44.f, st.text, true);
        Object* priceArea = MakeRect("Price", visual, {0.f, 0.f}, {1.f, 0.62f}, {0.f, 0.f});
        return garage_widgets::MakeCoinPrice(priceArea, 54.f, st.gold);
    };
    p->m_upgradeBtn = UiFactory::MakeButton("GaragePanel_UpgradeBtn", group, {0.5f, 1.f}, {400.f, 170.f}, {0.f, -85.f}, "",
                                            st.success);
    p->m_upgradePrice = caption(p->m_upgradeBtn, "UPGRADE");
    // Takes the same place as the upgrade button. UpdatePage switches one off whenever it switches
    // the other on.
    p->m_buyNewCarBtn = UiFactory::MakeButton("GaragePanel_BuyBtn", group, {0.5f, 1.f}, {400.f, 170.f}, {0.f, -85.f}, "",
                                              eng::ColorFromHex("#2F6DB5"));
    p->m_buyPrice = caption(p->m_buyNewCarBtn, "BUY");
    p->m_freeMoneyRVBtn = UiFactory::MakeButton("GaragePanel_FreeMoneyRVBtn", group, {0.5f, 1.f}, {400.f, 130.f},
                                                {0.f, -265.f}, "", eng::ColorFromHex("#E08A1E"));
    p->m_freeMoneyRVBtn->SetText(std::string(eng::Icons::Play) + " FREE");
    p->m_freeMoneyRVBtn->SetAdButton(true);
    p->m_shopTabBtn = UiFactory::MakeButton("GaragePanel_ShopTabBtn", right, {0.5f, 0.f}, {300.f, 150.f}, {0.f, 75.f},
                                            std::string(eng::Icons::Gem) + " SHOP", eng::ColorFromHex("#8E44AD"));
    Object* badge = MakeRect("Badge", &p->m_shopTabBtn->object(), {1.f, 1.f}, {1.f, 1.f}, {60.f, 60.f}, {-4.f, -4.f});
    AddImage(badge, st.danger, 30.f)->raycastTarget = false;
    AddText(MakeStretchedIn("Mark", badge), "!", 44.f, st.text, true);
    badge->SetActive(false);
    p->m_shopNotificationGO = badge;

    // Bottom: the row of cars.
    Object* bottom = MakeRect("Bottom", root, {0.f, 0.f}, {1.f, 0.f}, {0.f, 260.f}, {0.f, 0.f}, {0.5f, 0.f});
    AddImage(bottom, eng::Color(0.f, 0.f, 0.f, 0.3f))->raycastTarget = false;
    p->m_bottomContainer = Rect(bottom);
    p->m_garageBtnParent = MakeRect("CarButtons", bottom, {0.5f, 0.5f}, {0.5f, 0.5f}, {1800.f, kCarBtnH}, {0.f, 0.f});

    // A clear image stretched over the whole panel and created last. Unlike the decorations, it
    // does not have raycastTarget turned off.
    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    p->m_blockClickGO->SetActive(false);
    return p;
}

// A catalogue passed to Build wins over the running application's. The result is null when neither
// exists, and callers have to check for that.
ContentOps* GaragePanel::ops() const {
    if (m_content) return m_content;
    return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr;
}

// Called from both Awake and OnEnable: a catalogue not available at Awake gets another chance when
// the panel opens. Once buttons exist, further calls return at once.
void GaragePanel::MakeCarButtons() {
    ContentOps* o = ops();
    if (!o || m_garageBtnParent == nullptr || !m_garageBtns.empty()) return;
    const auto& cars = o->GetUnlockableContentArray(UnlockableContentType::CAR);
    m_rowOrder = garage_rules::GarageRowOrder(cars);
    // Indexed by catalogue index, not by slot. An index missing from the row order stays null, so
    // loops over this array test each pointer.
    m_garageBtns.assign(cars.size(), nullptr);
    // Seven cars give 7 * 236 + 6 * 18 = 1760. The size test matters for an empty catalogue, where
    // the unsigned size() - 1 would wrap to a huge number.
    const float rowWidth = cars.size() * kCarBtnW + (cars.size() > 0 ? (cars.size() - 1) * kCarBtnGap : 0.f);
    if (auto* r = Rect(m_garageBtnParent)) r->sizeDelta.x = rowWidth;
    for (std::size_t slot = 0; slot < m_rowOrder.size(); ++slot) {
        // With a row order of 2, 0, 1, the first slot at x = 0 holds car 2, stored in
        // m_garageBtns[2], and the next slot at x = 254 holds car 0.
        const int i = m_rowOrder[slot];
        GarageBtn* b = GarageBtn::Build(m_garageBtnParent, {slot * (kCarBtnW + kCarBtnGap), 0.f});
        b->object().SetName("GaragePanel_GarageBtn" + std::to_string(i));
        b->SetButtonInfo(cars[static_cast<std::size_t>(i)], UIManager(), o);
        m_garageBtns[static_cast<std::size_t>(i)] = b;
    }
    // A row wider than the screen shrinks to fit.
    if (auto* r = Rect(m_garageBtnParent); r && rowWidth > 1860.f) r->transform().SetLocalScale(glm::vec3(1860.f / rowWidth));
}

void GaragePanel::Awake() {
    AMenuPanel::Awake();
    // Has to be read before OnEnable moves the button; later the value could be a point in the
    // middle of a slide.
    if (m_backBtnRectTfm) m_quitBtnPos = m_backBtnRectTfm->anchoredPosition;
    // Entry 0 is the position slid aside, which HidePanel moves to; entry 1 is the resting place,
    // which OnEnable restores.
    if (m_rightBtnContainer)
        m_rightBtnsStartPoses = {m_rightBtnContainer->anchoredPosition + glm::vec2(kRightSlide, 0.f), m_rightBtnContainer->anchoredPosition};
    MakeCarButtons();
    ListenClick(m_upgradeBtn, [this] { OnClickUpgrade(); });
    ListenClick(m_freeMoneyRVBtn, [this] { OnClickFreeMoneyRV(); });
    ListenClick(m_buyNewCarBtn, [this] { OnClickBuy(); });
    ListenClick(m_shopTabBtn, [this] { OnClickShopTab(); });
    // This event and the two below are static and outlive the panel. OnDestroy removes the
    // listeners because each captures `this`.
    m_canClickListener = GarageBtn::SetCanClickAction.Add([this](bool can) { SetCanClick(can); });
    m_carClickListener = GarageBtn::OnClickGarageBtnAction.Add([this](int i) { OnClickGarageBtn(i); });
    m_equipListener = ContentOps::onEquipUnlockableContentAction.Add([this](const UnlockableContentScriptable& e) {
        // The preview is shared with the skin shop, so equip events are ignored while this panel
        // is not showing.
        if (m_carPreview && object().activeInHierarchy()) m_carPreview->EquipUnlockableContent(e);
    });
}

void GaragePanel::OnDestroy() {
    GarageBtn::SetCanClickAction.Remove(m_canClickListener);
    GarageBtn::OnClickGarageBtnAction.Remove(m_carClickListener);
    ContentOps::onEquipUnlockableContentAction.Remove(m_equipListener);
    AMenuPanel::OnDestroy();
}

// Resets everything an earlier HidePanel may have left: the hiding flag, blocked clicks and parts
// slid away. It then starts on the selected car, whichever car was highlighted last time.
void GaragePanel::OnEnable() {
    m_hiding = false;
    MakeCarButtons();
    // The money canvas is shown only if it is registered with this UI manager.
    if (AUIManager* ui = AUIPanel::UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->ShowTopCanvas<MoneyTopCanvas>();
    if (m_carPreview) {
        m_carPreview->ShowPreview(CarPreview::MenuType::GARAGE);
        m_carPreview->SetCurrentEquippedGear();
    }
    ContentOps* o = ops();
    m_currentHighlightedCarIndex = o ? o->datas().selectedCar() : 0;
    for (std::size_t i = 0; i < m_garageBtns.size(); ++i) {
        if (!m_garageBtns[i]) continue;
        const bool on = static_cast<int>(i) == m_currentHighlightedCarIndex;
        if (m_garageBtns[i]->highlightedGO) m_garageBtns[i]->highlightedGO->SetActive(on);
        if (m_garageBtns[i]->equippedTickGO) m_garageBtns[i]->equippedTickGO->SetActive(on);
    }
    m_rightBtnsTween.Kill();
    // The right column appears in place without a slide; HidePanel had moved it aside.
    if (m_rightBtnContainer) m_rightBtnContainer->anchoredPosition = m_rightBtnsStartPoses[1];
    if (m_shopNotificationGO) m_shopNotificationGO->SetActive(o && o->HasShopPurchaseAvailable());
    m_bottomContainerTween.Kill();
    m_statsTween.Kill();
    m_quitBtnTween.Kill();
    if (m_bottomContainer) {
        // The resting height is written out as 0, and as 120 for the stats below, because after
        // HidePanel the current position is the hidden one. A change to these heights in Build has
        // to be repeated here.
        const glm::vec2 home(m_bottomContainer->anchoredPosition.x, 0.f);
        m_bottomContainerTween = Slide(m_bottomContainer, home + glm::vec2(0.f, -380.f), home, 0.5f);
    }
    if (m_statsContainer) {
        const glm::vec2 home(m_statsContainer->anchoredPosition.x, 120.f);
        m_statsTween = Slide(m_statsContainer, home + glm::vec2(0.f, -1800.f), home, 0.7f);
    }
    if (m_backBtnRectTfm)
        m_quitBtnTween = Slide(m_backBtnRectTfm, {-m_quitBtnPos.x, m_quitBtnPos.y}, m_quitBtnPos, 0.3f);
    SetCanClick(true);
    // Comes after the highlighted index is set, since the title, gauges, price and buttons are all
    // derived from it.
    UpdatePage();
    if (menu::Autopiloted()) StartRoutine(AutoLeave());
}

eng::Routine GaragePanel::AutoLeave() {
    // Unattended runs look for a moment, then go back to the races.
    co_await eng::WaitSeconds(1.0);
    // Takes the same route as a real press, so it does nothing if clicks are blocked at that
    // moment.
    OnBackButtonPressed();
}

// Redraws the page for the highlighted car and works out its price. It reads its state afresh each
// time, so it is called after any change of car, level or coins.
void GaragePanel::UpdatePage() {
    ContentOps* o = ops();
    if (!o) return;
    const auto& cars = o->GetUnlockableContentArray(UnlockableContentType::CAR);
    if (cars.empty()) return;
    // Keeps a saved index that lies outside the catalogue from reading past the array. The empty
    // check above is needed first, as the upper bound would be -1.
    const int h = std::clamp(m_currentHighlightedCarIndex, 0, static_cast<int>(cars.size()) - 1);
    const UnlockableContentScriptable& car = cars[static_cast<std::size_t>(h)];
    const int top = o->config().game.carUpgradeCount;
    const int level = o->GetCarLevel(h);
    if (m_carNameTxt) m_carNameTxt->text = garage_rules::CarTitle(car.name, level);
    // Shows the highlighted car even when it is locked; this changes the preview and not the
    // player's selection.
    if (m_carPreview) m_carPreview->EquipUnlockableContent(car);
    const CarStats now = car.carDatas.GetCarStat(level, top);
    const CarStats next = car.carDatas.GetCarStat(level + 1, top);
    for (std::size_t k = 0; k < m_statsGaugeArray.size(); ++k) {
        CarStatGauge* g = m_statsGaugeArray[k];
        if (!g) continue;
        g->SetGaugeLvl(k < now.listStats.size() ? now.listStats[k] : 0.f);
        // At the top level there is no next step to show, so the preview bar is emptied and the
        // stats computed for level + 1 are not used.
        g->SetGaugePreviewLvl(level < top && k < next.listStats.size() ? next.listStats[k] : 0.f);
    }
    if (m_shopNotificationGO) m_shopNotificationGO->SetActive(o->HasShopPurchaseAvailable());
    const std::uint64_t coins = o->datas().softCurrency();
    const bool unlocked = o->IsContentUnlocked(UnlockableContentType::CAR, h, car.claimType);
    if (unlocked) {
        if (level < top) {
            const auto& prices = o->config().game.upgradePricesArray;
            // Entry `level` is the price of going from that level to the next: a car at level 2
            // pays prices[2] to reach level 3. A level without an entry costs 0.
            m_currentPrice = level >= 0 && level < static_cast<int>(prices.size()) ? prices[static_cast<std::size_t>(level)] : 0;
            const bool affords = garage_rules::Affords(coins, m_currentPrice);
            if (m_statBtnContainer) m_statBtnContainer->SetActive(true);
            if (m_upgradeBtn) {
                m_upgradeBtn->object().SetActive(true);
                garage_widgets::SetPrice(m_upgradePrice, m_currentPrice);
                m_upgradeBtn->SetInteractable(affords);
            }
            if (m_buyNewCarBtn) m_buyNewCarBtn->object().SetActive(false);
            // Free coins are offered just when the price is out of reach; the same rule applies to
            // a locked car below.
            if (m_freeMoneyRVBtn) m_freeMoneyRVBtn->object().SetActive(!affords);
        } else if (m_statBtnContainer) {
            // Hides buy, upgrade and free coins together. m_currentPrice keeps its earlier value,
            // but neither handler charges it: buying stops at an owned car and upgrading stops at
            // the top level.
            m_statBtnContainer->SetActive(false);
        }
    } else {
        m_currentPrice = car.carPrice;
        const bool affords = garage_rules::Affords(coins, m_currentPrice);
        if (m_statBtnContainer) m_statBtnContainer->SetActive(true);
        if (m_upgradeBtn) m_upgradeBtn->object().SetActive(false);
        if (m_buyNewCarBtn) {
            m_buyNewCarBtn->object().SetActive(true);
            garage_widgets::SetPrice(m_buyPrice, m_currentPrice);
            m_buyNewCarBtn->SetInteractable(affords);
        }
        if (m_freeMoneyRVBtn) m_freeMoneyRVBtn->object().SetActive(!affords);
    }
    // Coins may have changed, which can turn lock strips into purchasable ones on cars other than
    // the highlighted one.
    GarageBtn::UpdateAllBtnAction.Raise();
}

// Handles a click on any car, and the end of the unlock sequence. An owned car becomes the
// selected one; a locked car is just highlighted.
void GaragePanel::OnClickGarageBtn(int index) {
    // The event is static, so it can arrive while this panel is closed.
    if (!object().activeInHierarchy()) return;
    ContentOps* o = ops();
    if (!o || index < 0 || index >= static_cast<int>(m_garageBtns.size())) return;
    m_currentHighlightedCarIndex = index;
    const bool unlocked = m_garageBtns[static_cast<std::size_t>(index)] && m_garageBtns[static_cast<std::size_t>(index)]->IsUnlocked();
    for (std::size_t i = 0; i < m_garageBtns.size(); ++i) {
        GarageBtn* b = m_garageBtns[i];
        if (!b) continue;
        const bool on = static_cast<int>(i) == index;
        if (b->highlightedGO) b->highlightedGO->SetActive(on);
        // For a locked car the tick is left alone and stays on the equipped car while the
        // highlight moves.
        if (unlocked && b->equippedTickGO) b->equippedTickGO->SetActive(on);
    }
    if (unlocked && o->datas().selectedCar() != index) o->datas().SetSelectedCar(index);
    UpdatePage();
}

// Repeats the checks behind the button's state before taking coins, because the click may come
// after the state has changed.
void GaragePanel::OnClickBuy() {
    if (!CanClick()) return;
    ContentOps* o = ops();
    const int h = m_currentHighlightedCarIndex;
    if (!o || h < 0 || h >= static_cast<int>(m_garageBtns.size()) || !m_garageBtns[static_cast<std::size_t>(h)]) return;
    if (m_garageBtns[static_cast<std::size_t>(h)]->IsUnlocked()) return;
    if (!garage_rules::Affords(o->datas().softCurrency(), m_currentPrice)) return;
    // The coins go first, so the save inside UnlockAndEquipNewItem includes the payment. The lower
    // bound of 0 matters because a negative price cast to an unsigned type would become enormous.
    ApplicationManager::RemoveSoftCurrency(static_cast<std::uint64_t>(std::max(m_currentPrice, 0)));
    m_garageBtns[static_cast<std::size_t>(h)]->UnlockAndEquipNewItem();  // saves before it animates
}

void GaragePanel::OnClickUpgrade() {
    if (!CanClick()) return;
    ContentOps* o = ops();
    const int h = m_currentHighlightedCarIndex;
    // The claim type comes from the entry when it exists; an index without an entry is checked as
    // a Shop item.
    if (!o || !o->IsContentUnlocked(UnlockableContentType::CAR, h,
                                    o->GetUnlockableContent(UnlockableContentType::CAR, h)
                                        ? o->GetUnlockableContent(UnlockableContentType::CAR, h)->claimType
                                        : ClaimType::Shop))
        return;
    // Has to come before the charge: at the top level UpdatePage does not refresh m_currentPrice.
    if (o->GetCarLevel(h) >= o->config().game.carUpgradeCount) return;
    if (!garage_rules::Affords(o->datas().softCurrency(), m_currentPrice)) return;
    ApplicationManager::RemoveSoftCurrency(static_cast<std::uint64_t>(std::max(m_currentPrice, 0)));
    o->UpgradeCars(h);
    o->datas().SaveDatas();  // on disk before the gauges animate
    // Runs before the effects so that the gauges already have their new widths, and the button its
    // next price, when the flash starts.
    UpdatePage();
    for (CarStatGauge* g : m_statsGaugeArray)
        if (g) g->ShowFx();
}

void GaragePanel::OnClickFreeMoneyRV() {
    if (!CanClick()) return;
    // The answer may come after the panel is destroyed. The coins are paid in either case, and
    // just the redraw depends on the panel.
    eng::Ref<GaragePanel> self(this);
    AskRewardedVideo("RV_ItemUnlockPopup_ClaimItem", [self](RewardedVideoEvent e) {
        // Any other outcome of the video pays nothing and leaves the page as it is.
        if (e != RewardedVideoEvent::Rewarded) return;
        garage_widgets::PayFreeCoins();
        if (GaragePanel* p = self.get()) p->UpdatePage();
    });
}

void GaragePanel::OnClickShopTab() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    // Opens the shop without HidePanel, so this path does not hide the shared preview. If no panel
    // has that name, the click has no effect.
    if (AUIPanel* shop = ui->FindPanelByClassName("ShopPanel")) ui->OpenPanel(shop);
}

void GaragePanel::OnBackButtonPressed() {
    if (!CanClick()) return;
    HidePanel();
}

// Slides the parts out and then opens the home menu. The parts start from where they are now, so
// closing during the opening slide turns them round without a jump.
void GaragePanel::HidePanel() {
    // A second call during the slide would restart the tweens and delay the home menu.
    if (m_hiding) return;
    m_hiding = true;
    SetCanClick(false);
    if (m_freeMoneyRVBtn) m_freeMoneyRVBtn->object().SetActive(false);
    if (m_carPreview) m_carPreview->HidePreview();
    m_rightBtnsTween.Kill();
    m_bottomContainerTween.Kill();
    m_statsTween.Kill();
    m_quitBtnTween.Kill();
    if (m_rightBtnContainer)
        m_rightBtnsTween = Slide(m_rightBtnContainer, m_rightBtnContainer->anchoredPosition, m_rightBtnsStartPoses[0], 0.3f);
    if (m_bottomContainer)
        m_bottomContainerTween = Slide(m_bottomContainer, m_bottomContainer->anchoredPosition,
                                       {m_bottomContainer->anchoredPosition.x, -380.f}, 0.5f);
    if (m_backBtnRectTfm)
        m_quitBtnTween = Slide(m_backBtnRectTfm, m_backBtnRectTfm->anchoredPosition, {-m_quitBtnPos.x, m_quitBtnPos.y}, 0.3f);
    // The panel may be gone by the time the slide ends, so the callback holds a Ref instead of
    // `this`.
    eng::Ref<GaragePanel> self(this);
    auto openMain = [self] {
        if (GaragePanel* p = self.get())
            if (MainSceneUIManager* ui = p->UIManager()) menu::OpenHome(*ui);
    };
    // The stats take 0.7 s, the longest of the slides (the others take 0.3 and 0.5), so the home
    // menu opens after all of them have had time to finish. Without a stats container there is no
    // slide to wait for and it opens immediately.
    if (m_statsContainer)
        m_statsTween = Slide(m_statsContainer, m_statsContainer->anchoredPosition,
                             {m_statsContainer->anchoredPosition.x, -1800.f}, 0.7f, openMain);
    else
        openMain();
}

// Also covers closing by other routes than HidePanel, so the next OnEnable does not compete with
// leftover slides.
void GaragePanel::OnDisable() {
    m_rightBtnsTween.Kill();
    m_bottomContainerTween.Kill();
    m_statsTween.Kill();
    m_quitBtnTween.Kill();
    for (GarageBtn* b : m_garageBtns)
        if (b) b->StopAllRoutines();
    m_hiding = false;
    SetCanClick(true);
}
