/*
 * Runs the tournament map screen: it keeps one drawn opponent nation, shows its card and reward,
 * and starts the race against it. The state lives in the game data as an opponent index, the
 * defeated nations and a cool-down end; UpdateMenuState turns it into the visible buttons and
 * draws an opponent when none is set and the wait is over. OnEnable corrects the cool-down, then
 * refreshes the page and starts a sweep that marks the nations one by one. Update counts down and
 * eases the map towards the opponent. Skip and reroll go through a rewarded video, whose outcome
 * changes the data and then refreshes the menu.
 */
#include "tournament/TournamentPanel.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Layout.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarMeshes.h"
#include "tournament/FederationTerritory.h"
#include "tournament/TournamentRules.h"
#include "tournament/TournamentStartPanel.h"
#include "ui/ItemIcon.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// The sweep waits this long before the first nation and after each one, so 40 nations take at
// least 41 * 0.05 = 2.05 seconds.
constexpr float kSweepStep = 0.05f;
constexpr float kAutoPlaySeconds = 0.2f;
const eng::Color kGold(1.f, 0.92156863f, 0.015686275f, 1.f);

eng::RectTransform* Rect(Object* o) { return o->GetComponent<eng::RectTransform>(); }

// A small cup: bowl, handles, stem and foot, every part a tintable image.
std::vector<eng::Image*> MakeCup(Object* parent, glm::vec2 pos) {
    Object* cup = MakeRect("CupIcon", parent, {0.f, 0.5f}, {0.f, 0.5f}, {80.f, 80.f}, pos);
    std::vector<eng::Image*> parts;
    auto part = [&](const char* name, glm::vec2 size, glm::vec2 at, float radius) {
        Object* o = MakeRect(name, cup, {0.5f, 0.5f}, {0.5f, 0.5f}, size, at);
        eng::Image* img = AddImage(o, eng::Colors::White, radius);
        img->raycastTarget = false;
        parts.push_back(img);
    };
    part("HandleL", {22.f, 28.f}, {-26.f, 16.f}, 10.f);
    part("HandleR", {22.f, 28.f}, {26.f, 16.f}, 10.f);
    part("Bowl", {50.f, 44.f}, {0.f, 14.f}, 20.f);
    part("Stem", {12.f, 20.f}, {0.f, -14.f}, 0.f);
    part("Foot", {42.f, 12.f}, {0.f, -28.f}, 5.f);
    // The parts are handed back so that UpdateTopInfos can tint the whole cup at once.
    return parts;
}

}  // namespace

// Creates the static controls in an inactive root. The nations themselves are not built here but
// by EnsureMap when the panel is enabled, so the sources may still be set in between.
TournamentPanel* TournamentPanel::Build(Object* canvas, const GameAssets* assets) {
    const UiStyle& st = UiStyle::Get();
    const GameAssets* a = assets ? assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
    Object* root = UiFactory::MakeStretched("TournamentPanel", canvas);
    root->SetActive(false);
    AddImage(root, eng::ColorFromHex("#2C6F9E"));  // the open sea around the map
    auto* p = root->AddComponent<TournamentPanel>();
    // Keeps the caller's argument and not the fallback found above; when it is null, assets() asks
    // the application again on each call.
    p->m_assets = assets;

    Object* map = MakeRect("WorldMap", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {600.f, 400.f});
    p->m_worldMapRectTfm = Rect(map);
    // Without an opponent the whole land is in view, between the cup counter and the buttons.
    const tournament_map::Layout layout = tournament_map::LayoutFor(a ? a->listNationInfos : std::vector<NationInfo>{});
    p->m_worldMapRectTfm->sizeDelta = layout.size;
    // At least 1 unit each way, so that an empty nation list cannot lead to a division by zero in
    // the zoom below.
    const glm::vec2 land = glm::max(layout.landMax - layout.landMin, glm::vec2(1.f));
    // The tighter side decides the zoom: land of 1000 by 400 gives min(1300 / 1000, 620 / 400) =
    // min(1.3, 1.55) = 1.3, so both sides fit.
    p->m_noOppWorldMapZoomLvl = std::clamp(std::min(1300.f / land.x, 620.f / land.y), 0.5f, 4.f);
    // Moves the land's centre to the middle of the screen, 70 units up. The position is in
    // unscaled parent units, so the centre is multiplied by the zoom: a centre at x = 200 with
    // zoom 1.3 needs x = -260.
    p->m_noOppWorldMapZoomOffset = -(layout.landMin + layout.landMax) * 0.5f * p->m_noOppWorldMapZoomLvl + glm::vec2(0.f, 70.f);
    p->m_worldMapRectTfm->anchoredPosition = p->m_noOppWorldMapZoomOffset;
    map->transform().SetLocalScale(glm::vec3(p->m_noOppWorldMapZoomLvl));

    // Top: home, and the cup counter.
    p->m_homeBtn = UiFactory::MakeButton("TournamentPanel_HomeBtn", root, {0.f, 1.f}, {140.f, 140.f}, {120.f, -110.f},
                                         eng::Icons::Home, st.panel);
    Object* cups = MakeRect("CupCounter", root, {0.5f, 1.f}, {0.5f, 1.f}, {340.f, 120.f}, {0.f, -90.f});
    AddImage(cups, st.counterBack, 40.f)->raycastTarget = false;
    p->m_cupIconImages = MakeCup(cups, {70.f, 0.f});
    // Stretched over the 340 wide counter, 130 narrower and shifted by 55: with a centred pivot
    // the text runs from 120 to 330, clear of the cup, which ends at 110.
    Object* count = MakeRect("Count", cups, {0.f, 0.f}, {1.f, 1.f}, {-130.f, 0.f}, {55.f, 0.f});
    p->m_cupCounterText = AddText(count, "0/0", 66.f, st.text, true);

    // Left: the opponent's card.
    Object* card = MakeRect("OpponentCard", root, {0.f, 0.5f}, {0.f, 0.5f}, {460.f, 620.f}, {300.f, 10.f});
    Object* flagGroup = MakeRect("OpponentFlag", card, {0.5f, 1.f}, {0.5f, 1.f}, {420.f, 340.f}, {0.f, -180.f});
    p->m_opponentFlagCanvasGr = flagGroup->AddComponent<eng::CanvasGroup>();
    p->m_opponentFlagRectTfm = Rect(flagGroup);
    AddImage(flagGroup, st.counterBack, 40.f)->raycastTarget = false;
    Object* rival = MakeRect("Title", flagGroup, {0.5f, 1.f}, {0.5f, 1.f}, {400.f, 60.f}, {0.f, -44.f});
    AddText(rival, "YOUR RIVAL", 40.f, st.gold, true);
    Object* flagFrame = MakeRect("FlagFrame", flagGroup, {0.5f, 0.5f}, {0.5f, 0.5f}, {258.f, 174.f}, {0.f, 0.f});
    AddImage(flagFrame, eng::ColorFromHex("#0D1A29"), 12.f)->raycastTarget = false;
    Object* flag = MakeRect("Flag", flagFrame, {0.f, 0.f}, {1.f, 1.f}, {-14.f, -14.f});
    p->m_opponentFlagImg = AddImage(flag, eng::Colors::White);
    p->m_opponentFlagImg->raycastTarget = false;
    Object* name = MakeRect("Name", flagGroup, {0.5f, 0.f}, {0.5f, 0.f}, {400.f, 60.f}, {0.f, 44.f});
    p->m_opponentNameText = AddText(name, "", 48.f, st.text, true);
    p->m_opponentNameText->wrap = false;

    Object* reward = MakeRect("Reward", card, {0.5f, 0.f}, {0.5f, 0.f}, {420.f, 250.f}, {0.f, 125.f});
    p->m_rewardCanvasGr = reward->AddComponent<eng::CanvasGroup>();
    p->m_rewardRectTfm = Rect(reward);
    AddImage(reward, st.counterBack, 40.f)->raycastTarget = false;
    Object* rewardTitle = MakeRect("Title", reward, {0.5f, 1.f}, {0.5f, 1.f}, {400.f, 56.f}, {0.f, -40.f});
    AddText(rewardTitle, "REWARD", 38.f, st.gold, true);
    Object* row = MakeRect("Row", reward, {0.5f, 0.f}, {0.5f, 0.f}, {400.f, 150.f}, {0.f, 90.f});
    p->m_rewardLayout = row->AddComponent<eng::HorizontalLayoutGroup>();
    p->m_rewardLayout->childAlignment = eng::TextAlignment::MiddleCenter;
    p->m_rewardLayout->spacing = 50.f;
    Object* item = MakeRect("Item", row, {0.f, 1.f}, {0.f, 1.f}, {130.f, 130.f});
    AddImage(item, eng::Color(1.f, 1.f, 1.f, 0.12f), 24.f)->raycastTarget = false;
    p->m_rewardItemContainer = item;
    p->m_rewardItemImg = MakeRect("Picture", item, {0.f, 0.f}, {1.f, 1.f}, {-16.f, -16.f});
    Object* coins = MakeRect("Coins", row, {0.f, 1.f}, {0.f, 1.f}, {210.f, 130.f});
    p->m_rewardCoinsCanvasGr = coins->AddComponent<eng::CanvasGroup>();
    Object* coin = MakeRect("Coin", coins, {0.f, 0.5f}, {0.f, 0.5f}, {64.f, 64.f}, {32.f, 0.f});
    AddImage(coin, st.coin, 32.f)->raycastTarget = false;
    AddText(coin, "$", 44.f, st.coinMark, true);
    Object* amount = MakeRect("Amount", coins, {0.f, 0.f}, {1.f, 1.f}, {-74.f, 0.f}, {37.f, 0.f});
    p->m_rewardCoinsText = AddText(amount, "+0", 60.f, st.text, true);
    p->m_rewardCoinsText->alignment = eng::TextAlignment::MiddleLeft;
    p->m_rewardCoinsText->wrap = false;

    // Bottom: play or the cool-down, and the reroll.
    p->m_playBtn = UiFactory::MakeButton("TournamentPanel_PlayBtn", root, {0.5f, 0.f}, {560.f, 180.f}, {0.f, 150.f}, "PLAY",
                                         st.success);
    p->m_playBtn->isScalingSlowly = true;
    p->m_playBtn->m_slowScaleTargetScale = 1.06f;
    if (!p->m_playBtn->m_texts.empty()) p->m_playBtn->m_texts[0]->fontSize = 90.f;
    // Takes the same place as the play button; UpdateMenuState must never show both at once.
    p->m_skipCoolDownBtn = UiFactory::MakeButton("TournamentPanel_SkipCoolDownBtn", root, {0.5f, 0.f}, {600.f, 170.f},
                                                 {0.f, 150.f}, std::string(eng::Icons::Play) + " 00:00:00",
                                                 eng::ColorFromHex("#2F6DB5"));
    p->m_skipCoolDownBtn->SetAdButton(true);
    Object* nextIn = MakeRect("Caption", &p->m_skipCoolDownBtn->object(), {0.5f, 1.f}, {0.5f, 1.f}, {760.f, 64.f}, {0.f, 48.f});
    AddImage(nextIn, st.counterBack, 32.f)->raycastTarget = false;
    eng::Text* nextText = AddText(nextIn, "NEXT RIVAL IN   " + std::string(eng::Icons::Play) + " SKIP", 38.f, st.text, true);
    nextText->wrap = false;
    p->m_changeOpponentBtn = UiFactory::MakeButton("TournamentPanel_ChangeOpponentBtn", root, {1.f, 0.f}, {480.f, 150.f},
                                                   {-300.f, 150.f}, std::string(eng::Icons::Play) + " NEW RIVAL",
                                                   eng::ColorFromHex("#8E44AD"));
    p->m_changeOpponentBtn->SetAdButton(true);
    if (!p->m_changeOpponentBtn->m_texts.empty()) {
        p->m_changeOpponentBtn->m_texts[0]->fontSize = 54.f;
        p->m_changeOpponentBtn->m_texts[0]->wrap = false;
    }

    // Created after the other children, so it lies over them in sibling order and its clear image
    // can take their taps while it is active.
    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    p->m_blockClickGO->SetActive(false);
    return p;
}

// A null manager, data or config returns the panel to its fallback for that source, while null
// assets leave those given to Build in place.
void TournamentPanel::SetSources(GameManager* g, GameDatas* d, const GameConfig* c, const GameAssets* a) {
    m_gm = g;
    m_datas = d;
    m_config = c;
    if (a) m_assets = a;
}

GameManager* TournamentPanel::gm() const {
    if (GameManager* g = m_gm.get()) return g;
    // The manager found here is not stored, so the search runs again on each call until one is
    // set. The result may be null and callers have to check it.
    return eng::Object::FindObjectOfType<GameManager>(true);
}
GameDatas* TournamentPanel::datas() const {
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}
const GameConfig* TournamentPanel::config() const {
    return m_config ? m_config : ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr;
}
const GameAssets* TournamentPanel::assets() const {
    return m_assets ? m_assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
}
// The clamp in OnEnable and the countdown both read the time here, so a replaced clock moves them
// together.
std::uint32_t TournamentPanel::now() const { return clock ? clock() : ApplicationManager::utcTime(); }

// Null means "no opponent" to the menu state, the map zoom and the play button alike. It covers
// missing data or assets as well as an index outside the catalog, such as -1.
const NationInfo* TournamentPanel::Opponent() const {
    const GameDatas* d = datas();
    const GameAssets* a = assets();
    if (!d || !a) return nullptr;
    const int i = d->lastRndOpponentNationIndex();
    if (i < 0 || i >= static_cast<int>(a->listNationInfos.size())) return nullptr;
    return &a->listNationInfos[static_cast<std::size_t>(i)];
}

// Callers pass the saved catalog index, so m_nations has to keep the order of listNationInfos.
FederationTerritory* TournamentPanel::Territory(int index) const {
    if (index < 0 || index >= static_cast<int>(m_nations.size())) return nullptr;
    return m_nations[static_cast<std::size_t>(index)];
}

std::int64_t TournamentPanel::CooldownRemaining() const {
    const GameDatas* d = datas();
    const GameConfig* c = config();
    // No data counts as no wait. Without a config the cool-down falls back to 28800 seconds, which
    // is 8 hours; OnEnable uses the same fallback, and the two must agree.
    if (!d) return 0;
    return tournament::CooldownRemaining(d->tournamentCooldownRemainingTime(), now(), c ? c->game.tournamentCooldown : 28800u);
}

void TournamentPanel::EnsureMap() {
    // The map is built once; if the assets were missing or gave no nations, the list is still
    // empty and the next enable tries again.
    if (!m_nations.empty() || !m_worldMapRectTfm) return;
    const GameAssets* a = assets();
    if (a) m_nations = tournament_map::Build(&m_worldMapRectTfm->object(), a->listNationInfos);
}

void TournamentPanel::Awake() {
    AMenuPanel::Awake();
    ListenClick(m_homeBtn, [this] { OnClickHomeBtn(); });
    ListenClick(m_skipCoolDownBtn, [this] { OnClickSkipCoolDownRV(); });
    ListenClick(m_changeOpponentBtn, [this] { OnClickRerollSelectedOpponentRV(); });
    ListenClick(m_playBtn, [this] { OnClickPlayAgainstSelectedOpponent(); });
}

void TournamentPanel::OnEnable() {
    AMenuPanel::OnEnable();
    EnsureMap();
    m_launching = false;
    // An alpha of exactly 0 is also the signal that lets ShowOpponentChosenFederationInfo fade the
    // card in, so this has to come before UpdateAllPage.
    for (eng::CanvasGroup* g : {m_opponentFlagCanvasGr, m_rewardCanvasGr, m_rewardCoinsCanvasGr})
        if (g) g->alpha = 0.f;
    if (m_opponentFlagRectTfm) m_opponentFlagRectTfm->anchoredPosition.x = 0.f;
    if (m_rewardRectTfm) m_rewardRectTfm->anchoredPosition.x = 0.f;
    // A clock set back must not stretch the wait: an end further than one cool-down away is
    // brought back to one cool-down from now.
    if (GameDatas* d = datas()) {
        const GameConfig* c = config();
        const std::uint32_t cd = c ? c->game.tournamentCooldown : 28800u;
        const std::uint32_t end = d->tournamentCooldownRemainingTime();
        const std::uint32_t kept = tournament::ClampedCooldownEnd(end, now(), cd);
        if (kept != end) {
            // The end is widened to 64 bits before the subtraction to keep the sign; in unsigned
            // 32 bits, 100 - 160 would wrap to 4294967236.
            eng::LogWarning("Tournament: the cool-down ended ", static_cast<std::int64_t>(end) - now(),
                            " s from now, more than one cool-down; it ends in ", cd, " s");
            d->SetTournamentCooldownRemainingTime(kept);
        }
    }
    // Must follow the correction above and precede UpdateAllPage, which decides by this flag
    // between drawing an opponent and showing the countdown.
    m_isCoolDownFinished = CooldownRemaining() <= 0;
    UpdateAllPage();
    StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = StartRoutine(AutoPlay());
}

void TournamentPanel::OnDisable() {
    HideOpponentInfos();
    // A sweep stopped halfway does not reach its own SetCanClick(true); the next OnEnable starts a
    // new sweep, which gives the taps back at its end.
    StopRoutine(m_sweep);
    StopRoutine(m_auto);
    AMenuPanel::OnDisable();
}

void TournamentPanel::OnDestroy() {
    m_punchTween.Kill();
    AMenuPanel::OnDestroy();
}

void TournamentPanel::UpdateAllPage() {
    UpdateTopInfos();
    // The page can be refreshed while a sweep is still running, for instance when the wait ends;
    // the old one is stopped so that two never mark the map together.
    StopRoutine(m_sweep);
    m_sweep = StartRoutine(SetTerritoriesStatusCR());
    UpdateMenuState();
}

void TournamentPanel::UpdateTopInfos() {
    const GameDatas* d = datas();
    const GameAssets* a = assets();
    const std::size_t beaten = d ? d->nationsDefeated().size() : 0;
    const std::size_t all = a ? a->listNationInfos.size() : 0;
    // Gold needs a catalog with nations in it; without the first test, 0 of 0 would count as a
    // full win.
    const bool gold = all > 0 && beaten >= all;
    if (m_cupCounterText) {
        m_cupCounterText->text = std::to_string(beaten) + "/" + std::to_string(all);
        m_cupCounterText->color = gold ? kGold : eng::Colors::White;
    }
    for (eng::Image* img : m_cupIconImages)
        if (img) img->color = gold ? kGold : eng::Colors::White;
}

// Marks the nations one at a time with taps blocked, waiting a step between them.
eng::Routine TournamentPanel::SetTerritoriesStatusCR() {
    SetCanClick(false);
    co_await eng::WaitSeconds(kSweepStep);
    for (FederationTerritory* t : m_nations) {
        const GameDatas* d = datas();
        // Read anew for each nation, since the data may change during the waits. The conditional
        // yields a temporary vector, which the const reference keeps alive until the end of the
        // pass.
        const auto& beaten = d ? d->nationsDefeated() : std::vector<std::int32_t>{};
        if (t) t->SetStatus(std::find(beaten.begin(), beaten.end(), t->index) != beaten.end());
        co_await eng::WaitSeconds(kSweepStep);
    }
    // A video asked for meanwhile keeps the blocker until its outcome.
    if (!m_videoPending) SetCanClick(true);
}

// Draws, stores and saves an opponent, then calls UpdateMenuState, which is also its caller. The
// nesting ends because the second pass finds an opponent; that holds as long as the pick is a
// valid catalog index. A failed draw returns before the call and leaves the data unchanged.
void TournamentPanel::SelectRandomNational() {
    GameDatas* d = datas();
    if (!d) return;
    const int pick = tournament::DrawOpponent(static_cast<int>(m_nations.size()), d->lastRndOpponentNationIndex(), menu::Rng());
    if (pick < 0) {
        eng::LogError("Tournament: no nation on the map to draw");
        return;
    }
    if (FederationTerritory* t = Territory(pick)) t->TickFromRandom();
    // Has to be stored before UpdateMenuState, which reads the opponent back from the data.
    d->SetLastRndOpponentNationIndex(pick);
    ApplicationManager::SaveGameDatas();
    SetCanClick(true);
    UpdateMenuState();
}

// Chooses between three states. With an opponent, play and reroll show, whatever the cool-down
// says. Without one, a running cool-down shows the skip button, and a finished one leads to a
// draw, which calls this method again.
void TournamentPanel::UpdateMenuState() {
    const GameDatas* d = datas();
    const int opponent = d ? d->lastRndOpponentNationIndex() : -1;
    auto show = [](PushButton* b, bool on) {
        if (b) b->object().SetActive(on);
    };
    if (!Opponent()) {
        show(m_playBtn, false);
        show(m_changeOpponentBtn, false);
        HideOpponentInfos();
        if (m_isCoolDownFinished) {
            show(m_skipCoolDownBtn, false);
            // A saved index outside the catalog counts as no opponent; the draw replaces it.
            if (!m_nations.empty()) SelectRandomNational();
        } else {
            show(m_skipCoolDownBtn, true);
            // Written here too, so the button shows the right time as soon as it appears and not
            // the 00:00:00 it was built with.
            if (m_skipCoolDownBtn) m_skipCoolDownBtn->SetText(std::string(eng::Icons::Play) + " " + tournament::CountdownText(CooldownRemaining()));
        }
        return;
    }
    show(m_skipCoolDownBtn, false);
    show(m_playBtn, true);
    show(m_changeOpponentBtn, true);
    ShowOpponentChosenFederationInfo();
    if (FederationTerritory* t = Territory(opponent)) t->SelectNation(true);
}

void TournamentPanel::ShowOpponentChosenFederationInfo() {
    const NationInfo* n = Opponent();
    const GameDatas* d = datas();
    const GameConfig* c = config();
    if (!n || !d) return;
    if (m_opponentFlagImg) m_opponentFlagImg->sprite = car_meshes::BuildFlagTexture(n->flagSprite);
    if (m_opponentNameText) {
        std::string name = n->name;
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        m_opponentNameText->text = name;
    }
    const ContentOps* ops = d->content();
    const UnlockableContentScriptable* item = n->unlockableContent;
    // A nation without an item counts as owned, so its box stays hidden; an item that cannot be
    // looked up for lack of content counts as not owned. "Not owned" therefore implies a real
    // item, and Paint may dereference it.
    const bool owned = !item || (ops && ops->IsContentUnlocked(*item));
    if (m_rewardItemContainer) m_rewardItemContainer->SetActive(!owned);
    // With the item hidden the coins are alone in the row and need no gap.
    if (m_rewardLayout) m_rewardLayout->spacing = owned ? 0.f : 50.f;
    if (!owned && m_rewardItemImg) item_icon::Paint(m_rewardItemImg, *item);
    const int index = d->lastRndOpponentNationIndex();
    const std::int64_t amount = c ? tournament::NationReward(index, d->nationsDefeated(), c->game) : 0;
    if (m_rewardCoinsText) m_rewardCoinsText->text = "+" + std::to_string(amount);

    if (m_opponentFlagRectTfm) {
        eng::Transform& t = m_opponentFlagRectTfm->transform();
        m_punchTween.Kill(true);
        // Rerolls can follow each other faster than the 0.4 second punch; starting again from
        // scale 1 keeps the sizes from adding up.
        t.SetLocalScale(glm::vec3(1.f));
        m_punchTween = eng::Tweens::PunchScale(t, glm::vec3(0.15f), 0.4f, 3, 0.3f);
    }
    // Fades only a card that is fully hidden; a reroll with the card in view just swaps its
    // content and punches the flag. The flag takes 0.4 seconds and the reward starts at 0.5, so
    // the reward follows once the flag is there and is complete after 1 second.
    if (m_opponentFlagCanvasGr && m_opponentFlagCanvasGr->alpha == 0.f) {
        m_flagFadeTween.Pause();
        m_rewardFadeTween.Pause();
        m_rewardCoinsFadeTween.Pause();
        m_flagFadeTween = UiFactory::FadeGroup(*m_opponentFlagCanvasGr, 1.f, 0.4f);
        if (m_rewardCanvasGr) m_rewardFadeTween = UiFactory::FadeGroup(*m_rewardCanvasGr, 1.f, 0.5f).SetDelay(0.5f);
        if (m_rewardCoinsCanvasGr) m_rewardCoinsFadeTween = UiFactory::FadeGroup(*m_rewardCoinsCanvasGr, 1.f, 0.5f).SetDelay(0.5f);
    }
}

void TournamentPanel::HideOpponentInfos() {
    // The fades have to stop first, or one still running would raise the alpha again after it is
    // set to 0.
    for (eng::Tween* t : {&m_flagFadeTween, &m_flagMoveTween, &m_rewardFadeTween, &m_rewardMoveTween, &m_rewardCoinsFadeTween})
        t->Pause();
    for (eng::CanvasGroup* g : {m_opponentFlagCanvasGr, m_rewardCanvasGr, m_rewardCoinsCanvasGr})
        if (g) g->alpha = 0.f;
}

void TournamentPanel::Update() {
    if (!m_isCoolDownFinished) {
        const std::int64_t left = CooldownRemaining();
        if (left > 0) {
            if (m_skipCoolDownBtn) m_skipCoolDownBtn->SetText(std::string(eng::Icons::Play) + " " + tournament::CountdownText(left));
        } else {
            // Set before the refresh, so that UpdateMenuState draws an opponent and this branch
            // runs once, not on every frame.
            m_isCoolDownFinished = true;
            UpdateAllPage();
        }
    }
    if (!m_worldMapRectTfm) return;
    glm::vec2 target = m_noOppWorldMapZoomOffset;
    float zoom = m_noOppWorldMapZoomLvl;
    if (const NationInfo* n = Opponent()) {
        // The nation's own offset and zoom replace the whole-land view; once there is no opponent,
        // the map drifts back to it.
        target = n->zoomOffset;
        zoom = n->zoomLvl;
    }
    // Covers a share of the remaining way per frame: at 60 frames per second 4 / 60, about 6.7
    // percent. Frames longer than 0.25 seconds would give more than 1 and overshoot, hence the
    // clamp.
    const float t = std::clamp(eng::Time::DeltaTime() * 4.f, 0.f, 1.f);
    m_worldMapRectTfm->anchoredPosition += (target - m_worldMapRectTfm->anchoredPosition) * t;
    eng::Transform& tr = m_worldMapRectTfm->transform();
    const glm::vec3 s = tr.localScale();
    tr.SetLocalScale(s + (glm::vec3(zoom) - s) * t);
}

// Blocks taps, asks for a video and passes each of its events to the handler. The handler gives
// the taps back, on Rewarded or Failed; when the request is refused no outcome is awaited, and the
// block is undone here.
void TournamentPanel::ShowRewarded(const char* placement, void (TournamentPanel::*handler)(RewardedVideoEvent)) {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    ASceneManager* scene = ui ? ui->sceneManager() : nullptr;
    if (!scene) return;
    // The outcome may come after the panel is destroyed, so the callback holds a reference it can
    // test instead of a bare pointer.
    eng::Ref<TournamentPanel> self(this);
    SetCanClick(false);
    // Set before the request, so a callback made during the call already finds it; it also keeps a
    // finishing sweep from lifting the block.
    m_videoPending = true;
    const bool asked = scene->ShowRewardedVideo(
        [self, handler](RewardedVideoEvent e) {
            TournamentPanel* p = self.get();
            if (!p) return;
            // Only a final outcome ends the wait; other events still reach the handler but leave
            // the block in place.
            if (e == RewardedVideoEvent::Rewarded || e == RewardedVideoEvent::Failed) p->m_videoPending = false;
            (p->*handler)(e);
        },
        placement);
    if (!asked) {
        m_videoPending = false;
        SetCanClick(true);
    }
}

void TournamentPanel::OnClickSkipCoolDownRV() { ShowRewarded(kSkipPlacement, &TournamentPanel::OnSkipRV); }
void TournamentPanel::OnClickRerollSelectedOpponentRV() { ShowRewarded(kRerollPlacement, &TournamentPanel::OnRerollRV); }

void TournamentPanel::OnSkipRV(RewardedVideoEvent e) {
    if (e == RewardedVideoEvent::Failed) {
        SetCanClick(true);
    } else if (e == RewardedVideoEvent::Rewarded) {
        // The taps come back before the skip, which may draw and show a new opponent right away.
        SetCanClick(true);
        DoSkipCoolDown();
    }
}

void TournamentPanel::OnRerollRV(RewardedVideoEvent e) {
    if (e == RewardedVideoEvent::Rewarded) {
        DoRerollSelectedOpponent();
        SetCanClick(true);
    } else if (e == RewardedVideoEvent::Failed) {
        SetCanClick(true);
    }
}

void TournamentPanel::DoSkipCoolDown() {
    GameDatas* d = datas();
    if (!d) return;
    d->SetTournamentCooldownRemainingTime(0);
    ApplicationManager::SaveGameDatas();
    // Set by hand so that Update does not notice the end itself and run the full refresh with
    // another sweep; the defeated nations have not changed, so the menu state is enough.
    m_isCoolDownFinished = true;
    UpdateMenuState();
}

void TournamentPanel::DoRerollSelectedOpponent() {
    GameDatas* d = datas();
    if (!d) return;
    const int current = d->lastRndOpponentNationIndex();
    // The old nation has to be deselected while its index is still known; UpdateMenuState then
    // selects the new one.
    if (FederationTerritory* t = Territory(current)) t->SelectNation(false);
    // The pool is formed from the number of nations and the defeated ones; the current opponent
    // goes to the draw separately.
    const std::vector<int> pool = tournament::RerollPool(static_cast<int>(m_nations.size()), d->nationsDefeated());
    d->SetLastRndOpponentNationIndex(tournament::DrawFromPool(pool, current, menu::Rng()));
    ApplicationManager::SaveGameDatas();
    UpdateMenuState();
}

void TournamentPanel::OnClickPlayAgainstSelectedOpponent() {
    // m_launching stops a second start during the fade and also holds back AutoPlay; OnEnable
    // clears it when the panel is shown again.
    if (!CanClick() || m_launching || !Opponent()) return;
    SetCanClick(false);
    m_launching = true;
    eng::Ref<TournamentPanel> self(this);
    menu::FadeThen([self] {
        if (TournamentPanel* p = self.get()) p->OnFadeInFinishedLaunchStartPanel();
    });
}

void TournamentPanel::OnFadeInFinishedLaunchStartPanel() {
    // Points into the asset catalog and not into the panel, so it can still be used after the
    // start panel has been opened.
    const NationInfo* n = Opponent();
    MainSceneUIManager* ui = UIManager();
    if (ui) {
        if (AUIPanel* start = ui->FindPanelByClassName("TournamentStartPanel")) {
            ui->OpenPanel(start);
            // Acts on the current panel, so it has to come after OpenPanel.
            ui->SetCurrentPanelAsRoot();
        }
    }
    GameManager* g = gm();
    // The level loads even when no start panel was found, but not without an opponent or a
    // manager.
    if (g && n) g->LoadLevel(LevelTemplate{n->level, Level::LevelType::Tournament}, GameManager::kTournamentLevelIndex);
}

void TournamentPanel::OnClickHomeBtn() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (!ui) return;
    menu::OpenHome(*ui);
}

eng::Routine TournamentPanel::AutoPlay() {
    // Unattended runs race the drawn nation at once, before the autopilot would start the campaign
    // level still built behind the map; the fade is skipped for the same reason.
    // During a cool-down there is nobody to race: home.
    co_await eng::WaitSeconds(kAutoPlaySeconds);
    // The player may have pressed play during the wait; that launch then goes on alone.
    if (m_launching) co_return;
    if (!Opponent()) {
        // The sweep usually still blocks taps at this point: with 10 nations it lasts at least
        // 0.55 seconds against the 0.2 waited here. OnClickHomeBtn would refuse without this.
        SetCanClick(true);
        OnClickHomeBtn();
        co_return;
    }
    // Set here because this path goes past OnClickPlayAgainstSelectedOpponent, which would set it
    // but also refuse while the sweep blocks taps.
    m_launching = true;
    OnFadeInFinishedLaunchStartPanel();
}
