/*
 * Builds the home menu in code and runs it: the level progress strip, the garage, shop,
 * tournament, settings and play buttons, and the player's nameplate. Build creates the objects and
 * fills the panel's fields, Awake wires the clicks and records the slide poses, and OnEnable
 * repaints everything and starts one opening routine. The taps handled here go through CanClick,
 * which OnDisable shuts and the opening routine opens again once its gift or ceremony steps are
 * done. Play only starts the level; the change to the HUD comes from the level start event, so it
 * also follows a start made elsewhere. Feature unlocks are written to the saved data by the
 * ceremony, and the lock state of the buttons is read back from there.
 */
#include "ui/MainPanel.h"

#include "services/MDCrosspromo.h"

#include <algorithm>
#include <cmath>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/audio/Haptics.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Layout.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Singleton.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"
#include "core/sound/Vibration.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarController.h"
#include "ui/GamePanel.h"
#include "ui/ItemUnlockPopup.h"
#include "ui/PlayerNameplate.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"
#include "ui/UnlockNoticePopup.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;


eng::RectTransform* Rect(Object* o) { return o->GetComponent<eng::RectTransform>(); }

// A square menu button: a big symbol over its caption, a lock veil that shows "RANK n" while the
// button is locked, and a badge in its corner.
struct MenuButton {
    PushButton* button = nullptr;
    // Starts hidden; UpdateLocksAndBadges decides on each opening whether it shows.
    Object* badge = nullptr;
    // Starts hidden; CeremonyRoutine switches it on while it unlocks the button.
    Object* glow = nullptr;
};

// Child order sets the layering: the glow is made first and so lies behind Visual, and the badge
// comes after it and so lies on top. Everything that should move with the button's animation hangs
// under Visual, while the tap area, glow and badge stay outside it.
MenuButton MakeMenuButton(const std::string& name, Object* parent, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos,
                          const char* glyph, const std::string& caption, eng::Color color) {
    const UiStyle& st = UiStyle::Get();
    MenuButton out;
    Object* o = MakeRect(name, parent, anchor, anchor, size, pos);
    // The unlock ceremony's highlight, behind the button.
    out.glow = MakeRect("UnlockGlow", o, {0.f, 0.f}, {1.f, 1.f}, {70.f, 70.f});
    // The glow is 70 units wider and taller than the button, 35 on each side, so as a raycast
    // target it would take taps that land outside the button.
    AddImage(out.glow, eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.55f), 60.f)->raycastTarget = false;
    out.glow->SetActive(false);
    Object* visual = UiFactory::MakeStretched("Visual", o);
    const float radius = std::min(size.x, size.y) * st.buttonRadiusRatio;
    AddImage(visual, color, radius);
    Object* symbol = MakeRect("Symbol", visual, {0.f, 0.35f}, {1.f, 1.f}, {0.f, 0.f});
    AddText(symbol, glyph, size.y * 0.42f, st.text, true);
    Object* cap = MakeRect("Caption", visual, {0.f, 0.f}, {1.f, 0.4f}, {-24.f, 0.f}, {0.f, 8.f});
    // The height bounds the font as well as the style does: a button 230 high gives a caption of
    // at most 46.
    eng::Text* capText = AddText(cap, caption, std::min(st.buttonFont * 0.75f, size.y * 0.2f), st.text, true);
    capText->wrap = false;
    // A long caption shrinks to the button instead of breaking in two.
    const float room = size.x - 24.f, need = capText->PreferredSize().x;
    // For a button 280 wide the room is 256, so a caption that needs 320 has its font scaled by
    // 0.8. The test for a positive need keeps the division valid even if a very narrow button
    // makes the room negative.
    if (need > room && need > 0.f) capText->fontSize *= room / need;
    Object* veil = UiFactory::MakeStretched("BlackVeil", visual);
    AddImage(veil, eng::Color(0.f, 0.f, 0.f, 0.62f), radius)->raycastTarget = false;
    Object* lock = MakeRect("Lock", veil, {0.f, 0.4f}, {1.f, 1.f}, {0.f, 0.f});
    AddText(lock, "\u2716", size.y * 0.22f, eng::Color(1.f, 1.f, 1.f, 0.5f), true);
    Object* rank = MakeRect("RankLabel", veil, {0.f, 0.f}, {1.f, 0.45f}, {-16.f, 0.f});
    eng::Text* rankText = AddText(rank, "", std::min(st.buttonFont * 0.8f, size.y * 0.24f), st.gold, true);
    veil->SetActive(false);
    out.badge = MakeRect("Badge", o, {1.f, 1.f}, {1.f, 1.f}, {64.f, 64.f}, {-6.f, -6.f});
    AddImage(out.badge, st.danger, 32.f)->raycastTarget = false;
    Object* mark = UiFactory::MakeStretched("Mark", out.badge);
    AddText(mark, "!", 46.f, st.text, true);
    out.badge->SetActive(false);
    // Fully transparent, this image draws nothing but gives the root a tap area of the full button
    // size, which stays put while Visual is animated.
    auto* hit = o->AddComponent<eng::Image>();
    hit->color = eng::Colors::Clear;
    auto* b = o->AddComponent<PushButton>();
    // Only Visual is scaled by the click and ceremony animations, so the tap area and the badge
    // keep their size.
    b->m_animationTransform = Rect(visual);
    b->m_blackVeil = veil;
    // The rank label is registered as the button's text, not the caption, so the "RANK n" set by
    // UpdateLocksAndBadges leaves the caption's words alone.
    b->m_texts = {rankText};
    b->m_bounceOnClick = true;
    // Locked, the button reads "RANK n" where its caption was.
    eng::Ref<eng::Object> capRef(cap);
    // The caption is held through a Ref and looked up on each call, so the callback does nothing
    // if the caption has been destroyed before the button.
    b->onInteractableChangeAction = [capRef](bool on) {
        if (eng::Object* c = capRef.get()) c->SetActive(on);
    };
    out.button = b;
    return out;
}

// One world picture: a rounded sky with the environment's ground along its foot.
eng::Image* MakeWorldPicture(const char* name, Object* parent, glm::vec2 pos) {
    Object* sky = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {150.f, 100.f}, pos);
    eng::Image* img = AddImage(sky, eng::Colors::White, 22.f);
    img->raycastTarget = false;
    // Must stay the first child of the sky, because PaintWorld finds the ground as child 0. It
    // covers the lower 42 of the picture's 100 units.
    Object* ground = MakeRect("Ground", sky, {0.f, 0.f}, {1.f, 0.42f}, {0.f, 0.f});
    AddImage(ground, eng::Colors::White, 22.f)->raycastTarget = false;
    return img;
}

// Recolours a picture made by MakeWorldPicture in place. A null sky is ignored, and a sky without
// children gets its own colour only.
void PaintWorld(eng::Image* sky, const LevelProgressionContainer::WorldPicture& p) {
    if (!sky) return;
    sky->color = p.sky;
    if (sky->transform().childCount() > 0)
        if (auto* g = sky->transform().GetChild(0)->object().GetComponent<eng::Image>()) g->color = p.ground;
}

// Gives one picture per environment, in the order of the asset list, and never an empty list, so
// Awake can hand the result straight to the progress strip.
std::vector<LevelProgressionContainer::WorldPicture> WorldPictures(const GameAssets* assets) {
    std::vector<LevelProgressionContainer::WorldPicture> out;
    if (assets)
        for (const Enviro& e : assets->listEnviroRealist) {
            const glm::vec4 sky = e.backgroundGO.skyTop;
            // The first material stands for the ground; an environment without materials gets a
            // plain green instead of an index into an empty list.
            const glm::vec4 ground = e.listMaterials.empty() ? glm::vec4(0.4f, 0.7f, 0.3f, 1.f) : e.listMaterials[0].color;
            // Alpha is forced to 1 so that a translucent source colour can't let the strip show
            // through the picture.
            out.push_back({eng::Color(sky.r, sky.g, sky.b, 1.f), eng::Color(ground.r, ground.g, ground.b, 1.f), e.name});
        }
    // With no assets or no environments a single world remains, and the strip then shows it as
    // both the current and the next one.
    if (out.empty()) out.push_back({eng::ColorFromHex("#5AA9F0"), eng::ColorFromHex("#6CC04A"), "World"});
    return out;
}

}  // namespace

// ---- Progress strip ---------------------------------------------------------------------------------

LevelProgressionContainer::Progress LevelProgressionContainer::Compute(int n, int p, int k) {
    Progress out;
    // The clamps keep both divisors at 1 or more and the slot non-negative, so callers may pass an
    // empty picture list (k = 0) or a count of zero levels.
    n = std::max(0, n);
    p = std::max(1, p);
    k = std::max(1, k);
    // Worlds repeat after the last one. With n = 12 levels done, p = 5 per world and k = 3 worlds,
    // the world is 12 / 5 = 2, the next wraps to 0, and the current slot is 12 % 5 = 2.
    out.world = (n / p) % k;
    out.nextWorld = (out.world + 1) % k;
    out.currentSlot = n % p;
    return out;
}

// The blink loops without end, so it has to be stopped by hand.
void LevelProgressionContainer::OnDestroy() { m_colorBlinkTween.Kill(); }

void LevelProgressionContainer::UpdateProgress() {
    // Data handed in by SetDatas wins over the application's own. With neither, the strip shows
    // zero levels done.
    const GameDatas* d = m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
    const int n = d ? d->totalLevelDoneCount() : 0;
    const Progress pr = Compute(n, m_levelCountPerWorld, static_cast<int>(m_worldPreviewSpriteArray.size()));
    m_worldShown = pr.world;
    // Compute returns world 0 even for an empty list, so the list has to be tested before it is
    // indexed.
    if (!m_worldPreviewSpriteArray.empty()) {
        PaintWorld(m_worldPreviewImgArray[0], m_worldPreviewSpriteArray[static_cast<std::size_t>(pr.world)]);
        PaintWorld(m_worldPreviewImgArray[1], m_worldPreviewSpriteArray[static_cast<std::size_t>(pr.nextWorld)]);
    }
    // Stopped before the repaint; otherwise the old loop would go on writing its blink colours
    // over a slot that may now count as done.
    m_colorBlinkTween.Kill();
    const int c = pr.currentSlot;
    for (std::size_t i = 0; i < m_levelLayoutElementArray.size(); ++i) {
        // The bonus slot differs in width, stroke colour and star. Its fill follows the same done,
        // current and pending rule as the others.
        const bool bonus = static_cast<int>(i) == m_bonusLevelIndex;
        if (eng::LayoutElement* le = m_levelLayoutElementArray[i]) le->preferredWidth = bonus ? kBonusSlotWidth : kSlotWidth;
        // Despite its name this array holds colours: entry 0 for a normal slot and entry 1 for the
        // bonus slot.
        if (i < m_strokeImgArray.size() && m_strokeImgArray[i]) m_strokeImgArray[i]->color = m_strokeSpriteArray[bonus ? 1 : 0];
        if (i < m_bonusIconGOArray.size() && m_bonusIconGOArray[i]) m_bonusIconGOArray[i]->SetActive(bonus);
        eng::Image* fill = i < m_fillImgArray.size() ? m_fillImgArray[i] : nullptr;
        if (!fill) continue;
        const int slot = static_cast<int>(i);
        // With c = 2, slots 0 and 1 take the done colour, slot 2 blinks and the later ones take
        // the pending colour.
        if (slot < c) {
            fill->color = m_fillColors[0];
        } else if (slot > c) {
            fill->color = m_fillColors[3];
        } else {
            fill->color = m_fillColors[1];
            eng::Ref<eng::Image> f(fill);
            const eng::Color from = m_fillColors[1], to = m_fillColors[2];
            // Fades between the two blink colours, 0.7 seconds each way, until killed. The link
            // and the Ref both cover the case where the slot is destroyed while the loop is
            // running.
            m_colorBlinkTween = eng::Tweens::Value(0.f, 1.f, 0.7f, [f, from, to](float t) {
                                    if (eng::Image* img = f.get()) img->color = eng::Color(glm::mix(glm::vec4(from), glm::vec4(to), t));
                                })
                                    .SetLoops(-1, eng::LoopType::Yoyo)
                                    .SetEase(eng::Ease::Linear)
                                    .SetLink(&fill->object());
        }
    }
}

// ---- Main panel -----------------------------------------------------------------------------------------

MainPanel* MainPanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("MainPanel", canvas);
    // Inactive while it is being built: Awake reads the buttons and the containers' resting
    // positions, and OnEnable animates them, so neither should run on half-filled fields.
    root->SetActive(false);
    auto* p = root->AddComponent<MainPanel>();

    // The nameplate sits under everything else: it follows the car in the middle of the screen.
    Object* plateLayer = MakeRect("NameplateLayer", root, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f});
    p->m_playerNameplate = PlayerNameplate::Build(plateLayer);

    // Progress strip: this world's picture, the level slots, the next world's picture.
    Object* strip = MakeRect("LevelProgression", root, {0.5f, 1.f}, {0.5f, 1.f}, {760.f, 150.f}, {0.f, -105.f});
    AddImage(strip, st.counterBack, 40.f)->raycastTarget = false;
    auto* lpc = strip->AddComponent<LevelProgressionContainer>();
    lpc->m_worldPreviewImgArray[0] = MakeWorldPicture("CurrentWorld", strip, {-275.f, 0.f});
    lpc->m_worldPreviewImgArray[1] = MakeWorldPicture("NextWorld", strip, {275.f, 0.f});
    Object* slots = MakeRect("Slots", strip, {0.5f, 0.5f}, {0.5f, 0.5f}, {170.f, 30.f});
    // Scaled by 2.2, the 170 by 30 row measures 374 by 66. It reaches 187 units either side of the
    // centre, just short of the world pictures, whose inner edges are at 200.
    slots->transform().SetLocalScale(glm::vec3(2.2f));  // slot widths are in the strip's own small units
    auto* row = slots->AddComponent<eng::HorizontalLayoutGroup>();
    row->spacing = 8.f;
    row->childAlignment = eng::TextAlignment::MiddleCenter;
    row->childControlHeight = true;
    row->childForceExpandHeight = true;
    // Each pass adds one entry to all four arrays, so one index names the same slot in each of
    // them; UpdateProgress depends on that.
    for (int i = 0; i < lpc->m_levelCountPerWorld; ++i) {
        Object* slot = MakeRect("Slot" + std::to_string(i), slots, {0.f, 0.f}, {0.f, 0.f}, {30.f, 30.f});
        auto* le = slot->AddComponent<eng::LayoutElement>();
        le->preferredWidth = LevelProgressionContainer::kSlotWidth;
        eng::Image* stroke = AddImage(slot, eng::Colors::White, 9.f);
        stroke->raycastTarget = false;
        // The fill is 6 units smaller than the slot, which leaves a rim of 3 units where the
        // stroke image behind it shows.
        Object* fillObj = MakeRect("Fill", slot, {0.f, 0.f}, {1.f, 1.f}, {-6.f, -6.f});
        eng::Image* fill = AddImage(fillObj, eng::Colors::White, 7.f);
        fill->raycastTarget = false;
        Object* bonus = MakeRect("BonusIcon", slot, {0.5f, 0.5f}, {0.5f, 0.5f}, {30.f, 30.f});
        AddText(bonus, eng::Icons::Star, 22.f, st.text, true);
        bonus->SetActive(false);
        lpc->m_levelLayoutElementArray.push_back(le);
        lpc->m_strokeImgArray.push_back(stroke);
        lpc->m_fillImgArray.push_back(fill);
        lpc->m_bonusIconGOArray.push_back(bonus);
    }
    // The order matters to UpdateProgress: done, the two ends of the current slot's blink, then
    // pending.
    lpc->m_fillColors = {st.success, st.gold, eng::ColorFromHex("#FFF3B0"), eng::ColorFromHex("#3A4A5C")};
    lpc->m_strokeSpriteArray = {eng::ColorFromHex("#0D1A29"), st.gold};
    p->m_levelProgression = lpc;

    // Left: garage and shop. Right: tournament. Top left: settings.
    Object* left = MakeRect("LeftButtons", root, {0.f, 0.5f}, {0.f, 0.5f}, {300.f, 540.f}, {210.f, -20.f});
    Object* right = MakeRect("RightButtons", root, {1.f, 0.5f}, {1.f, 0.5f}, {300.f, 540.f}, {-210.f, -20.f});
    Object* topLeft = MakeRect("TopLeftButtons", root, {0.f, 1.f}, {0.f, 1.f}, {160.f, 160.f}, {120.f, -110.f});
    // Two buttons 230 high, centred at 135 above and below the middle, leave a gap of 40 and fit
    // in the container's height of 540.
    const MenuButton garage = MakeMenuButton("MainPanel_GarageBtn", left, {0.5f, 0.5f}, {280.f, 230.f}, {0.f, 135.f},
                                             "\u2692", "GARAGE", eng::ColorFromHex("#2F6DB5"));
    const MenuButton shop = MakeMenuButton("MainPanel_ShopBtn", left, {0.5f, 0.5f}, {280.f, 230.f}, {0.f, -135.f},
                                           eng::Icons::Gem, "SHOP", eng::ColorFromHex("#8E44AD"));
    const MenuButton tournament = MakeMenuButton("MainPanel_TournamentBtn", right, {0.5f, 0.5f}, {280.f, 230.f},
                                                 {0.f, 135.f}, eng::Icons::Flag, "TOURNAMENT", eng::ColorFromHex("#C0392B"));
    p->m_settingsBtn = UiFactory::MakeButton("MainPanel_SettingsBtn", topLeft, {0.5f, 0.5f}, {140.f, 140.f}, {0.f, 0.f},
                                             eng::Icons::Gear, st.panel);
    p->m_garageButton = garage.button;
    p->m_shopButton = shop.button;
    p->m_tournamentBtn = tournament.button;
    p->m_garageNotificationGO = garage.badge;
    p->m_shopNotificationGO = shop.badge;
    p->m_tournamentNotificationGO = tournament.badge;
    p->m_unlockGarageFXGO = garage.glow;
    p->m_unlockTournamentFXGO = tournament.glow;
    // The three groups are kept as containers because SlideIn moves a whole group at once, not its
    // buttons one by one.
    p->m_leftBtnContainer = Rect(left);
    p->m_rightBtnContainer = Rect(right);
    p->m_topLeftBtnContainer = Rect(topLeft);

    // Play, with its pulsing label.
    p->m_startButton = UiFactory::MakeButton("MainPanel_StartBtn", root, {0.5f, 0.f}, {600.f, 190.f}, {0.f, 160.f}, "PLAY",
                                             st.success);
    p->m_startButton->m_isShining = false;
    // If the button comes without a text, the label pointer is not assigned here, and OnEnable
    // leaves out the pulse when that pointer is null.
    if (!p->m_startButton->m_texts.empty() && p->m_startButton->m_texts[0]) {
        eng::Text* label = p->m_startButton->m_texts[0];
        label->fontSize = 96.f;
        p->m_startTextRectTfm = label->GetComponent<eng::RectTransform>();
    }
    p->m_startTextEaseCurve = eng::KeyedCurve::Smooth({{0.f, 0.f}, {1.f, 1.f}});

    // The blocker covers everything of the panel while an opening routine or a ceremony runs.
    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    return p;
}

// Null is accepted for each source: gm(), datas() and config() then fall back to the scene or the
// application. The data is also passed on to the strip and the nameplate.
void MainPanel::SetSources(GameManager* g, GameDatas* d, const GameConfig* c) {
    m_gm = g;
    m_datas = d;
    m_config = c;
    if (m_levelProgression) m_levelProgression->SetDatas(d);
    if (m_playerNameplate) m_playerNameplate->SetSources(d, nullptr);
}

// The search result is not stored, so the scene is searched again on each call while no manager is
// set. It can return null, which callers have to test.
GameManager* MainPanel::gm() const {
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}
// Returns null when nothing was handed in and the application is not initialized yet.
GameDatas* MainPanel::datas() const {
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}
const GameConfig* MainPanel::config() const {
    return m_config ? m_config : ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr;
}

// At most one ceremony is chosen per opening, the garage first. With thresholds 3 and 5 and a
// player at rank 6 with both locked, this opening unlocks the garage, the next one the tournament,
// and later ones only take the click delay.
MainPanel::Opening MainPanel::ChooseOpening(bool garageUnlocked, bool tournamentUnlocked, std::int64_t playerRank,
                                            int rankToUnlockGarage, int rankToUnlockTournament) {
    // Ranks compare as signed 32-bit values, as the saved record was always read.
    const auto rank = static_cast<std::int32_t>(std::clamp<std::int64_t>(playerRank, INT32_MIN, INT32_MAX));
    // The rank has been clamped, not cut down, to 32 bits: 5,000,000,000 becomes 2,147,483,647 and
    // still passes the thresholds instead of wrapping to some other value.
    if (!garageUnlocked && rank >= rankToUnlockGarage) return Opening::GarageCeremony;
    if (tournamentUnlocked) return Opening::ClickDelay;
    if (rank < rankToUnlockTournament) return Opening::ClickDelay;
    return Opening::TournamentCeremony;
}

void MainPanel::Awake() {
    AMenuPanel::Awake();
    ListenClick(m_startButton, [this] { OnStartButtonClick(); });
    ListenClick(m_shopButton, [this] { OnClickShopBtn(); });
    ListenClick(m_garageButton, [this] { OnClickGarageBtn(); });
    ListenClick(m_settingsBtn, [this] { OnClickSettings(); });
    ListenClick(m_tournamentBtn, [this] { OnClickTournamentBtn(); });
    // Registered for the panel's whole life, not only while it is shown, so OnRaceStarted has to
    // check that the panel is on screen. The callback captures this, which is why OnDestroy must
    // remove it.
    m_raceStartListener = GameManager::OnLevelStart.Add([this] { OnRaceStarted(); });
    // Records two poses per group: 0 is shifted sideways by dx, 1 is the resting place. It has to
    // run before the first SlideIn, which moves the group and would spoil the resting place read
    // here.
    auto init = [](eng::RectTransform* r, std::array<glm::vec2, 2>& poses, float dx) {
        if (!r) return;
        poses = {r->anchoredPosition + glm::vec2(dx, 0.f), r->anchoredPosition};
    };
    init(m_rightBtnContainer, m_rightBtnsStartPoses, kSlideDistance);
    init(m_leftBtnContainer, m_leftBtnsStartPoses, -kSlideDistance);
    init(m_topLeftBtnContainer, m_topLeftBtnsStartPoses, -kSlideDistance);
    // A list that was already set is kept; the environments fill it only when it is empty.
    if (m_levelProgression && m_levelProgression->m_worldPreviewSpriteArray.empty())
        m_levelProgression->m_worldPreviewSpriteArray =
            WorldPictures(ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr);
}

void MainPanel::SlideIn(eng::RectTransform* group, const std::array<glm::vec2, 2>& poses, eng::Tween& tween) {
    if (!group) return;
    // A slide still running from an earlier showing would fight the new one over the same
    // position.
    tween.Kill();
    group->anchoredPosition = poses[0];
    eng::Ref<eng::RectTransform> g(group);
    const glm::vec2 from = poses[0], to = poses[1];
    tween = eng::Tweens::Value(0.f, 1.f, 0.5f, [g, from, to](float t) {
                if (auto* r = g.get()) r->anchoredPosition = glm::mix(from, to, t);
            })
                .SetEase(eng::Ease::OutQuad)
                .SetLink(&group->object());
}

// Repaints locks and badges from the saved data. Without data or configuration it returns early
// and leaves the buttons as they are.
void MainPanel::UpdateLocksAndBadges() {
    const GameDatas* d = datas();
    const GameConfig* c = config();
    if (!d || !c) return;
    if (m_garageButton) {
        // The text is set even when the feature is unlocked; it can't be seen then, because the
        // veil that carries it is for the locked state.
        m_garageButton->SetText("RANK " + std::to_string(c->game.rankToUnlockGarage));
        m_garageButton->SetInteractable(d->garageIsUnlocked());
    }
    // Puts out a glow left on by a ceremony that was stopped before its end.
    if (m_unlockGarageFXGO) m_unlockGarageFXGO->SetActive(false);
    if (m_tournamentBtn) {
        m_tournamentBtn->SetText("RANK " + std::to_string(c->game.rankToUnlockTournament));
        m_tournamentBtn->SetInteractable(d->tournamentIsUnlocked());
    }
    if (m_unlockTournamentFXGO) m_unlockTournamentFXGO->SetActive(false);
    const ContentOps* ops = d->content();
    if (m_shopNotificationGO) m_shopNotificationGO->SetActive(ops && ops->HasShopPurchaseAvailable());
    // Reads the interactable state set a few lines above, so the lock has to be updated first. A
    // locked button gets no badge, even if something could be bought.
    if (m_garageNotificationGO)
        m_garageNotificationGO->SetActive(m_garageButton && m_garageButton->isInteractable() && ops &&
                                          ops->HasGaragePurchaseAvailable());
    if (m_tournamentNotificationGO)
        m_tournamentNotificationGO->SetActive(m_tournamentBtn && m_tournamentBtn->isInteractable() &&
                                              d->HasTournamentAvailable());
}

void MainPanel::OnEnable() {
    // The money display is asked for only if it has been registered with the manager.
    if (AUIManager* ui = AUIPanel::UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->ShowTopCanvas<MoneyTopCanvas>();
    if (m_levelProgression) m_levelProgression->UpdateProgress();
    // Brings back the button that OnStartButtonClick hid when the last race was started.
    if (m_startButton) m_startButton->Show(0.f);
    if (eng::RectTransform* label = m_startTextRectTfm) {
        m_startTextTween.Kill();
        // A killed pulse leaves the label at whatever scale it had reached, so it is reset;
        // otherwise the next pulse would start from there and the label could drift in size.
        label->transform().SetLocalScale(glm::vec3(1.f));
        m_startTextTween = eng::Tweens::Scale(label->transform(), 1.3f, 0.6f)
                               .SetEase(m_startTextEaseCurve)
                               .SetLoops(-1, eng::LoopType::Yoyo);
    }
    // Runs before the opening is chosen, so a feature about to be unlocked is first shown locked
    // and its ceremony has something to lift.
    UpdateLocksAndBadges();
    SlideIn(m_rightBtnContainer, m_rightBtnsStartPoses, m_rightBtnsTween);
    SlideIn(m_leftBtnContainer, m_leftBtnsStartPoses, m_leftBtnsTween);
    SlideIn(m_topLeftBtnContainer, m_topLeftBtnsStartPoses, m_topLeftBtnsTween);
    const GameDatas* d = datas();
    const GameConfig* c = config();
    if (d) Vibration::SetHapticsActive(d->isVibrationActive());
    if (m_playerNameplate) m_playerNameplate->Reset();
    if (c && (c->game.useCrossPromoStartLevel || c->game.useCrossPromoCombo))
        if (!MDCrosspromo::PlayInMenu(&object())) eng::LogInfo("MainPanel: no promotional video to show");

    // Stops the routine of an earlier showing, so that two of them can't both open clicks or play
    // a ceremony.
    StopRoutine(m_openingRoutine);
    // Without data or configuration the plain delay is taken, since one of the routines has to run
    // for clicks to be opened.
    m_lastOpening = d && c ? ChooseOpening(d->garageIsUnlocked(), d->tournamentIsUnlocked(),
                                           static_cast<std::int64_t>(d->playerRank()), c->game.rankToUnlockGarage,
                                           c->game.rankToUnlockTournament)
                           : Opening::ClickDelay;
    switch (m_lastOpening) {
        case Opening::GarageCeremony: m_openingRoutine = StartRoutine(CeremonyRoutine(true)); break;
        case Opening::TournamentCeremony: m_openingRoutine = StartRoutine(CeremonyRoutine(false)); break;
        case Opening::ClickDelay: m_openingRoutine = StartRoutine(ClickDelayRoutine()); break;
    }
}

void MainPanel::OnDestroy() {
    GameManager::OnLevelStart.Remove(m_raceStartListener);
    AMenuPanel::OnDestroy();
}

void MainPanel::OnDisable() {
    SetCanClick(false);
    m_startTextTween.Kill();
}

// Opens clicks after one frame, or after two when a daily gift is due, so the tap that led to this
// screen doesn't also press a button here.
eng::Routine MainPanel::ClickDelayRoutine() {
    GameDatas* d = datas();
    if (d && d->hasDailyGiftAvailable()) {
        OfferDailyGift();
        co_await eng::NextFrame();
    }
    co_await eng::NextFrame();
    SetCanClick(true);
    co_await NameplateOnTheCar();
}

eng::Routine MainPanel::NameplateOnTheCar() {
    // Polls once per frame and gives up quietly after kNameplateWaitFrames. The manager and level
    // are fetched anew each time, because the level can appear or be replaced during the wait.
    if (!m_playerNameplate) co_return;
    // The level behind the menu may still be building: the nameplate waits for its car.
    for (int frame = 0; frame < kNameplateWaitFrames; ++frame) {
        GameManager* g = gm();
        Level* level = g ? g->currentLevel.get() : nullptr;
        if (level && level->vehicle && !g->loading()) {
            m_playerNameplate->Init(level->vehicle.get());
            co_return;
        }
        co_await eng::NextFrame();
    }
}

void MainPanel::OfferDailyGift() {
    GameDatas* d = datas();
    ContentOps* ops = d ? d->content() : nullptr;
    MainSceneUIManager* ui = UIManager();
    auto* popup = ui ? dynamic_cast<ItemUnlockPopup*>(ui->FindPopupByClassName("ItemUnlockPopup")) : nullptr;
    // Without a popup to present it the gift waits for a later showing rather than being used up.
    if (!ops || !popup) return;
    if (!ops->HasRandomUnlockableContentRemaining()) return;
    const UnlockableContentScriptable* item = ops->SelectRandomUnlockableContent(&menu::Rng());
    if (!item) return;
    // The day is marked as used only after every check has passed, and is saved before the popup
    // opens, so leaving the game during the presentation doesn't bring a second gift.
    d->UpdateLastDailyGiftDate();
    ApplicationManager::SaveGameDatas();
    ui->OpenPopup(popup);
    popup->Init(ClaimType::Shop, *item, ui, true);
}

// Plays an unlock in timed steps: glow, lock lifted at 0.7 s, button punch at 1.0 s, notice at
// 1.25 s, and clicks opened at 1.5 s, all after a first frame of waiting. Clicks are shut
// throughout.
eng::Routine MainPanel::CeremonyRoutine(bool garage) {
    PushButton* button = garage ? m_garageButton : m_tournamentBtn;
    eng::Object* fx = garage ? m_unlockGarageFXGO : m_unlockTournamentFXGO;
    SetCanClick(false);
    co_await eng::NextFrame();
    if (GameDatas* d = datas()) {
        // Stored first: a ceremony cut short later still leaves the feature unlocked, and is not repeated.
        if (garage) d->SetGarageIsUnlocked(true);
        else d->SetTournamentIsUnlocked(true);
        ApplicationManager::SaveGameDatas();
    }
    if (fx) fx->SetActive(true);
    co_await eng::WaitSeconds(0.7);
    if (button) {
        const GameDatas* d = datas();
        // The lock state is read back from the data instead of being set to true, so without data
        // the button stays locked.
        button->SetInteractable(d && (garage ? d->garageIsUnlocked() : d->tournamentIsUnlocked()));
    }
    if (ApplicationManager::isInitialized()) Vibration::Haptic(HapticTypes::Success);
    co_await eng::WaitSeconds(0.3);
    if (button)
        if (eng::RectTransform* r = button->m_animationTransform)
            eng::Tweens::PunchScale(r->transform(), glm::vec3(0.2f), 0.5f, 3, 0.3f);
    co_await eng::WaitSeconds(0.25);
    MainSceneUIManager* ui = UIManager();
    auto* notice = ui ? dynamic_cast<AUnlockNoticePopup*>(ui->FindPopupByClassName(garage ? "UnlockGaragePopup"
                                                                                            : "UnlockTournamentPopup"))
                      : nullptr;
    if (notice) {
        ui->OpenPopup(notice);
        // The listener of an earlier ceremony is removed first, so closing the notice runs the
        // handler once.
        notice->onClosePopupAction.Remove(m_unlockCloseListener);
        m_unlockCloseListener = notice->onClosePopupAction.Add([this, garage] {
            if (garage) OnClosePopupUnlockGarage();
            else OnClosePopupUnlockTournament();
        });
    }
    co_await eng::WaitSeconds(0.25);
    if (ApplicationManager::isInitialized()) Singleton<SoundManager>::Instance()->PlaySfx("Pop up");
    if (fx) fx->SetActive(false);
    SetCanClick(true);
    co_await NameplateOnTheCar();
}

void MainPanel::OnClosePopupUnlockGarage() {
    MainSceneUIManager* ui = UIManager();
    if (auto* notice = ui ? dynamic_cast<AUnlockNoticePopup*>(ui->FindPopupByClassName("UnlockGaragePopup")) : nullptr) {
        // Unhooked before the popup is closed, so that a close which raises the same action can't
        // lead back into this method.
        notice->onClosePopupAction.Remove(m_unlockCloseListener);
        ui->ClosePopup(typeid(*notice));
    }
    m_unlockCloseListener = 0;
    // Takes the player on to the new feature by the same path as a tap, including its CanClick
    // test.
    OnClickGarageBtn();
}

void MainPanel::OnClosePopupUnlockTournament() {
    MainSceneUIManager* ui = UIManager();
    if (auto* notice = ui ? dynamic_cast<AUnlockNoticePopup*>(ui->FindPopupByClassName("UnlockTournamentPopup")) : nullptr) {
        notice->onClosePopupAction.Remove(m_unlockCloseListener);
        ui->ClosePopup(typeid(*notice));
    }
    m_unlockCloseListener = 0;
    OnClickTournamentBtn();
}

void MainPanel::OnStartButtonClick() {
    if (!CanClick()) return;
    GameManager* g = gm();
    Level* level = g ? g->currentLevel.get() : nullptr;
    // The level is still being built behind the menu: the tap waits for it.
    if (!g || g->loading() || !level || !level->carsSpawned()) return;
    // Shut before the level starts, so a second tap can't start it again.
    SetCanClick(false);
    if (m_startButton) m_startButton->Hide(0.f);
    g->StartLevel();  // OnRaceStarted opens the HUD
}

void MainPanel::OnRaceStarted() {
    // Whoever started the race (play, the autopilot, a test), the HUD takes the screen.
    if (!object().activeInHierarchy()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui || ui->currentPanel() != this) return;
    // Only a popup that allows closing is taken away; any other stays open when the HUD comes up.
    if (ui->activePopup() && ui->activePopup()->IsClosable()) ui->CloseActivePopup(false);
    ui->OpenPanel<GamePanel>();
}

// Looks the panel up by class name, so this code needs no header for the screens it opens. A name
// with no registered panel leads to a short notice in place of a dead button.
void MainPanel::OpenScreen(const char* panelClass, const char* title) {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    if (AUIPanel* panel = ui->FindPanelByClassName(panelClass)) {
        ui->OpenPanel(panel);
        return;
    }
    menu::ShowInformation(*ui, title, "Coming soon");
}

void MainPanel::OnClickShopBtn() { OpenScreen("ShopPanel", "SHOP"); }
void MainPanel::OnClickGarageBtn() { OpenScreen("GaragePanel", "GARAGE"); }
void MainPanel::OnClickTournamentBtn() { OpenScreen("TournamentPanel", "TOURNAMENT"); }

void MainPanel::OnClickSettings() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    // Settings is a popup and not a panel, so it can't go through OpenScreen, which searches
    // panels only.
    if (AUIPopup* settings = ui->FindPopupByClassName("SettingsPopup")) {
        ui->OpenPopup(settings);
        return;
    }
    menu::ShowInformation(*ui, "SETTINGS", "Coming soon");
}

// Lets a changed name reach the nameplate without the panel being closed and opened again.
void MainPanel::RefreshNameUI() {
    if (m_playerNameplate) m_playerNameplate->SetupPlayerNameplateInfos();
}
