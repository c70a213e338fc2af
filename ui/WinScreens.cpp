/*
 * Runs the two screens shown after a won race, a full panel and a popup, from the first fade to
 * the way onward. Each OnEnable works out the reward, resets the widgets and starts ShowClip,
 * which waits for Prelude and then fills the item gauge or hands over a tournament item. Then the
 * collect buttons come in, the plain one after a delay. A collect pays first, counts the button's
 * number down and ends in AfterCollect. The saved nation index must be read before
 * TakeTournamentItem clears it.
 */
#include "ui/WinScreens.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/Transform.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ASceneManager.h"
#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/RatingPrompt.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/camera/Podium.h"
#include "ui/ItemIcon.h"
#include "ui/ItemUnlockPopup.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"
#include "ui/WinReward.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// How long the autopilot lets the plain collect button stand ready before pressing it.
constexpr float kAutoCollectSeconds = 0.2f;
// The pick of the gauge's next item is drawn again while it lands on an owned one; the draws only
// pick not-owned items, so this bound is only ever met by a catalog that changed under the record.
constexpr int kMaxGaugeDraws = 64;

// These three give null until the application manager is initialised, and callers then fall back
// to fixed values such as a zero reward or a gauge count of 4.
GameDatas* Datas() { return ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr; }
const GameConfig* Config() { return ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr; }
ContentOps* Ops() { return ApplicationManager::isInitialized() ? ApplicationManager::datas().content() : nullptr; }

std::string Upper(std::string s) {
    // toupper needs a value in unsigned char range, hence the inner cast. It works byte by byte,
    // so in the C locale a multi-byte UTF-8 letter passes unchanged.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The nation of a tournament race, or null when the saved index points at none.
const NationInfo* OpponentNation(int index) {
    if (!ApplicationManager::isInitialized()) return nullptr;
    const auto& nations = ApplicationManager::assets().listNationInfos;
    // TakeTournamentItem stores -1 once a win is dealt with, so a negative index is a normal state
    // here and not just a damaged save.
    if (index < 0 || index >= static_cast<int>(nations.size())) return nullptr;
    return &nations[static_cast<std::size_t>(index)];
}

// Gathers the saved record and the level's coins for win_reward::Compute. It reads the opponent
// nation index, so it must run before TakeTournamentItem resets that to -1. Without a level the
// race counts as a campaign one with no coins, which pays the softGainByCollectible fallback.
std::int64_t RaceReward(GameManager* gm) {
    const GameDatas* d = Datas();
    const GameConfig* c = Config();
    if (!d || !c) return 0;
    Level* level = gm ? gm->currentLevel.get() : nullptr;
    const bool tournament = level && level->levelType() == Level::LevelType::Tournament;
    return win_reward::Compute(tournament, d->lastRndOpponentNationIndex(), d->recentNationDefeated(), d->nationsDefeated(),
                               level ? level->currencyCount : 0, c->game);
}

bool IsTournamentRace(GameManager* gm) {
    Level* level = gm ? gm->currentLevel.get() : nullptr;
    return level && level->levelType() == Level::LevelType::Tournament;
}

// Makes a button with an empty label, then adds a coin and a separate amount text. The boosted
// form shifts both to the right to make room for the play mark at the left edge.
WinCollectButton MakeCollectButton(const std::string& name, Object* parent, glm::vec2 pos, glm::vec2 size, eng::Color color,
                                   bool boosted) {
    const UiStyle& st = UiStyle::Get();
    WinCollectButton out;
    out.button = UiFactory::MakeButton(name, parent, {0.5f, 0.5f}, size, pos, "", color);
    // The parts hang under the animated transform when there is one, so they scale together with
    // the button.
    Object* visual = out.button->m_animationTransform ? &out.button->m_animationTransform->object() : &out.button->object();
    Object* coin = MakeRect("Coin", visual, {0.f, 0.5f}, {0.f, 0.5f}, {70.f, 70.f}, {boosted ? 150.f : 70.f, 0.f});
    AddImage(coin, st.coin, 35.f)->raycastTarget = false;
    AddText(coin, "$", 48.f, st.coinMark, true);
    // Stretched over the button, then narrowed and shifted. Boosted, 230 less width moved by 95
    // leaves 210 free on the left for mark and coin and 20 on the right; plain leaves 110 and 20.
    Object* amount = MakeRect("Amount", visual, {0.f, 0.f}, {1.f, 1.f}, {boosted ? -230.f : -130.f, 0.f}, {boosted ? 95.f : 45.f, 0.f});
    // Half the button height, capped at 72: a height of 170 gives 72, one of 100 gives 50.
    out.amount = AddText(amount, "0", std::min(72.f, size.y * 0.5f), st.text, true);
    // Replaces the button's text list with the amount alone, so the empty label from MakeButton is
    // no longer in it.
    out.button->m_texts = {out.amount};
    if (boosted) {
        Object* mark = MakeRect("Boost", visual, {0.f, 0.5f}, {0.f, 0.5f}, {100.f, 80.f}, {62.f, 0.f});
        AddImage(mark, eng::Color(0.f, 0.f, 0.f, 0.25f), 20.f)->raycastTarget = false;
        AddText(mark, std::string(eng::Icons::Play) + "x" + std::to_string(win_reward::kBoostMultiplier), 38.f, st.gold, true);
        out.button->SetAdButton(true);
    }
    return out;
}

void PlayBoostEffect(PushButton* b) {
    if (!b || !b->m_animationTransform) return;
    eng::Tweens::PunchScale(b->m_animationTransform->transform(), glm::vec3(0.12f), 0.4f, 6, 0.5f);
}

// Runs the tournament podium (the leaders dropped onto the steps, the trophy), then `then`.
void PodiumPrelude(GameManager* gm, std::function<void()> then) {
    Level* level = gm ? gm->currentLevel.get() : nullptr;
    // Without a podium the callback runs before this function returns, so Prelude finds its flag
    // set and does not wait a frame.
    if (!level || !level->podium) {
        then();
        return;
    }
    level->podium->PlayTournamentWin(level->cars, std::move(then));
}

void OfferRating() {
    RatingPrompt& r = RatingPrompt::Instance();
    if (r.alertAdapter) r.alertAdapter();
}

// Home with the next level, after the rating prompt when it is due.
void HomeAfterWin(MainSceneUIManager* ui, GameManager* gm, bool offerRating) {
    if (offerRating) {
        const GameDatas* d = Datas();
        // Above 4 means from progression 5 on. The win panel passes false for offerRating and has
        // the same test in ShowInterstitial.
        if (d && d->levelProgression() > 4) OfferRating();
    }
    menu::HomeWithNextLevel(ui, gm);
}

// The wallet is written at once: a collected reward is on disk before the count-down ends.
void PayReward(std::int64_t amount) {
    // Stops zero, which RaceReward gives without game data, and keeps a negative amount from
    // turning huge in the unsigned cast below.
    if (amount <= 0) return;
    ApplicationManager::AddSoftCurrency(static_cast<std::uint64_t>(amount));
    // When SaveDatas returns false, the application manager's own save is used instead.
    if (GameDatas* d = Datas())
        if (!d->SaveDatas()) ApplicationManager::SaveGameDatas();
}

}  // namespace

// ---- Shared by both screens ----------------------------------------------------------------------

template <class Base>
GameManager* AWinScreen<Base>::gm() const {
    // The object found by the search is not kept in m_gm, so while m_gm is empty each call
    // searches the scene again.
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}

template <class Base>
bool AWinScreen<Base>::TournamentRace() const {
    return IsTournamentRace(gm());
}

// Hands out the beaten nation's item at most once per win: it looks the nation up by the saved
// index, then clears that index, so a second call finds no nation and gives null. An item already
// owned also gives null, though the index is cleared all the same. Whatever needs the index, such
// as the reward or the cup title, must have read it before.
template <class Base>
const UnlockableContentScriptable* AWinScreen<Base>::TakeTournamentItem() {
    GameDatas* d = Datas();
    ContentOps* ops = Ops();
    const NationInfo* nation = d ? OpponentNation(d->lastRndOpponentNationIndex()) : nullptr;
    const UnlockableContentScriptable* item = nation ? nation->unlockableContent : nullptr;
    const bool owned = !item || (ops && ops->IsContentUnlocked(*item));
    if (d) d->SetLastRndOpponentNationIndex(-1);
    return owned ? nullptr : item;
}

// Stops the previous delay first, so one left from an earlier opening cannot bring the button in
// too soon.
template <class Base>
void AWinScreen<Base>::StartPlainCollectDelay() {
    this->StopRoutine(m_delay);
    m_delay = this->StartRoutine(PlainCollectDelay());
}

// The old routine is stopped even when the autopilot is off, so one left from an earlier opening
// cannot press the button.
template <class Base>
void AWinScreen<Base>::StartAutoCollect() {
    this->StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = this->StartRoutine(AutoCollect());
}

// Brings in the plain collect button after normalCollectBtnDelay seconds, or 3 without a config.
// The time is taken off frame by frame rather than in one wait, so that it can pause. A delay of 0
// or less shows the button at once.
template <class Base>
eng::Routine AWinScreen<Base>::PlainCollectDelay() {
    const GameConfig* c = Config();
    float t = c ? c->game.normalCollectBtnDelay : 3.f;
    while (t > 0.f && this->object().activeInHierarchy()) {
        if (this->CanClick()) t -= eng::Time::DeltaTime();  // the delay does not run while clicks are blocked
        co_await eng::NextFrame();
    }
    if (m_normalCollect.button) m_normalCollect.button->object().SetActive(true);
}

// Starts the plain collect. Clicks and the autopilot both come through here, and m_collecting is
// set before the routine starts, so a second press does not pay again.
template <class Base>
void AWinScreen<Base>::OnClickCollect() {
    if (!this->CanClick() || m_collecting) return;
    m_collecting = true;
    this->StopRoutine(m_collect);
    m_collect = this->StartRoutine(CollectRoutine(m_coins, m_normalCollect));
}

// Asks for a rewarded video and starts the boosted collect if the answer is Rewarded. m_collecting
// stays false while the video is pending, so one that ends without a reward does not use up the
// collect.
template <class Base>
void AWinScreen<Base>::OnClickVIPCollect() {
    if (!this->CanClick() || m_collecting) return;
    eng::Ref<AWinScreen> self(this);
    this->AskRewardedVideo(BoostPlacement(), [self](RewardedVideoEvent e) {
        AWinScreen* p = self.get();
        // The answer can come after the screen is gone or after a plain collect has begun, so both
        // are checked again here.
        if (!p || e != RewardedVideoEvent::Rewarded || p->m_collecting) return;
        p->m_collecting = true;
        p->StopRoutine(p->m_collect);
        // With 25 coins and a multiplier of 3 this pays 75, the figure OnEnable wrote on the
        // button.
        p->m_collect = p->StartRoutine(p->CollectRoutine(p->m_coins * win_reward::kBoostMultiplier, p->m_VIPCollect));
    });
}

// Pays, counts the number on the button down over one second and hands on to AfterCollect. Both
// parameters are taken by value so that copies live in the coroutine's frame across the waits; a
// reference could dangle.
template <class Base>
eng::Routine AWinScreen<Base>::CollectRoutine(std::int64_t amount, WinCollectButton b) {
    // Not lifted in this routine: OnEnable allows clicks again at the next showing.
    this->SetCanClick(false);
    PayReward(amount);
    PlayBoostEffect(b.button);
    // The first pass writes the full amount: 40 coins read 40, then 20 at half a second.
    for (float remaining = 1.f; remaining > 0.f; remaining -= eng::Time::DeltaTime()) {
        if (b.button) b.button->SetText(std::to_string(win_reward::CountdownValue(amount, remaining)));
        co_await eng::NextFrame();
    }
    // The loop ends before a remaining time of 0 is written, so the last text could still be a
    // small number.
    if (b.button) b.button->SetText("0");
    co_await eng::WaitSeconds(0.4);
    AfterCollect();
}

// Waits until a player could press the plain button, meaning it is visible and clicks are allowed,
// and then takes the same path as a press, so the same guards apply.
template <class Base>
eng::Routine AWinScreen<Base>::AutoCollect() {
    while (!(m_normalCollect.button && m_normalCollect.button->object().activeInHierarchy() && this->CanClick()))
        co_await eng::NextFrame();
    co_await eng::WaitSeconds(kAutoCollectSeconds);
    OnClickCollect();
}

// Both ShowClip routines await this first, so title, box and gauge hold back until the podium is
// over. Without a podium the fade has length 0 and adds no visible wait.
template <class Base>
eng::Routine AWinScreen<Base>::Prelude(bool podium) {
    if (podium) {
        // The podium plays under a clear screen; the screen comes in once it has.
        if (m_group) m_group->alpha = 0.f;
        bool done = false;
        PodiumPrelude(gm(), [&done] { done = true; });
        while (!done) co_await eng::NextFrame();
    }
    if (m_group) {
        // An earlier fade still running would write the same alpha, so it is stopped first.
        m_groupFade.Kill();
        m_groupFade = UiFactory::FadeGroup(*m_group, 1.f, podium ? 0.3f : 0.f);
    }
}

// The template bodies live in this source file, so the two bases in use are instantiated here. A
// screen on another base needs its own line or it will not link.
template class AWinScreen<AUIPanel>;
template class AWinScreen<AClosablePopup>;

// ---- Item gauge ------------------------------------------------------------------------------------

void ItemUnlockGauge::SetInstantInitValue(const UnlockableContentScriptable* preview) {
    // Puts the gauge at its value before this win, with captions and glow as they look before
    // filling. AnimateGauge then moves it from m_currentProgression to m_TargetProgression, so
    // this has to run first.
    if (m_perviewImg && preview) item_icon::Paint(m_perviewImg, *preview);
    if (m_innerGaugeRawImg) m_innerGaugeRawImg->color.a = 0.f;
    for (Object* o : m_notCompleteGOArray)
        if (o) o->SetActive(true);
    for (Object* o : m_completedGOArray)
        if (o) o->SetActive(false);
    const GameDatas* d = Datas();
    const GameConfig* c = Config();
    // The component's own fields win when set, above 0 for the count and from 0 up for the
    // progression. Otherwise the config and the save are used, and without those 4 and 1, which is
    // a step from empty to a quarter.
    const int count = levelCountToUnlockBonus > 0 ? levelCountToUnlockBonus : c ? c->game.levelCountToUnlockBonus : 4;
    const int p = levelGiftProgression >= 0 ? levelGiftProgression : d ? d->levelGiftProgression() : 1;
    const win_reward::Gauge g = win_reward::PanelGauge(p, count);
    m_gaugeInc = 1.f / static_cast<float>(std::max(1, count));
    m_currentProgression = g.current;
    m_TargetProgression = g.target;
    Apply(m_currentProgression);
}

// Sets bar and text together. With a full width of 550, progress 0.25 gives a bar 137.5 wide and
// the text 25%. The width is clamped to 0..1 of the full width, the text is not.
void ItemUnlockGauge::Apply(float progress) {
    if (m_gaugeRectTfm) m_gaugeRectTfm->sizeDelta.x = std::clamp(progress, 0.f, 1.f) * m_fullWidth;
    if (m_completionPercentTxt) m_completionPercentTxt->text = std::to_string(win_reward::Percent(progress)) + "%";
}

void ItemUnlockGauge::AnimateGauge() {
    StopRoutine(m_anim);
    m_anim = StartRoutine(Animate());
}

// Fades the glow in, fills the gauge over m_gaugeTimer, fades the glow out and, when the gauge is
// full, swaps the captions. Both branches end by raising onAnimationFinishAction, which WinPanel
// waits for before it shows the collect buttons.
eng::Routine ItemUnlockGauge::Animate() {
    // The tween callbacks hold weak references, because the image or the gauge may be destroyed
    // while they run.
    eng::Ref<eng::Image> glow(m_innerGaugeRawImg);
    if (m_innerGaugeRawImg)
        eng::Tweens::To([glow] { return glow ? glow->color.a : 0.f; }, [glow](float a) { if (auto* g = glow.get()) g->color.a = a; },
                        1.f, 0.2f)
            .SetLink(m_innerGaugeRawImg);
    const float from = m_currentProgression, to = m_TargetProgression;
    eng::Ref<ItemUnlockGauge> self(this);
    eng::Tweens::Value(from, to, m_gaugeTimer, [self](float v) {
        if (ItemUnlockGauge* g = self.get()) {
            g->m_currentProgression = v;
            g->Apply(v);
        }
    }).SetLink(this);
    co_await eng::WaitSeconds(m_gaugeTimer);
    // The tween runs apart from the wait above, so the exact end value is written here whatever
    // its last step was.
    m_currentProgression = to;
    Apply(to);
    if (m_innerGaugeRawImg)
        eng::Tweens::To([glow] { return glow ? glow->color.a : 0.f; }, [glow](float a) { if (auto* g = glow.get()) g->color.a = a; },
                        0.f, 0.5f)
            .SetLink(m_innerGaugeRawImg);
    // The target is 1 / count times a step number and may miss 1 by rounding, hence the small
    // tolerance.
    if (m_currentProgression >= 1.f - 1e-4f) {
        co_await eng::WaitSeconds(0.2);
        for (Object* o : m_notCompleteGOArray)
            if (o) o->SetActive(false);
        for (Object* o : m_completedGOArray)
            if (o) o->SetActive(true);
        if (m_parentRectTfm) eng::Tweens::PunchScale(m_parentRectTfm->transform(), glm::vec3(0.12f), 0.5f, 0, 0.3f);
        co_await eng::WaitSeconds(1.0);
        onAnimationFinishAction.Raise(true);
    } else {
        co_await eng::WaitSeconds(0.5);
        onAnimationFinishAction.Raise(false);
    }
}

// ---- Win panel -------------------------------------------------------------------------------------

WinPanel* WinPanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("WinPanel", canvas);
    root->SetActive(false);
    AddImage(root, eng::Color(0.f, 0.f, 0.f, 0.55f));
    auto* p = root->AddComponent<WinPanel>();
    p->m_group = root->AddComponent<eng::CanvasGroup>();

    // Built before the title, so the star lies behind it.
    p->m_burst = MakeRect("Burst", root, {0.5f, 1.f}, {0.5f, 1.f}, {520.f, 520.f}, {0.f, -190.f});
    AddText(p->m_burst, eng::Icons::Star, 520.f, eng::Color(st.gold.r, st.gold.g, st.gold.b, 0.25f), true);
    Object* title = MakeRect("Title", root, {0.5f, 1.f}, {0.5f, 1.f}, {1200.f, 200.f}, {0.f, -170.f});
    p->m_titleTextArray.push_back(AddText(title, "CLEAR", 170.f, st.gold, true));
    p->m_title = title->GetComponent<eng::RectTransform>();
    Object* level = MakeRect("TextLevel", root, {0.5f, 1.f}, {0.5f, 1.f}, {1000.f, 80.f}, {0.f, -300.f});
    p->m_textLevel = AddText(level, "", st.hudTitleFont, st.text, true);

    p->m_currencyGainParent = MakeRect("CurrencyGain", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {420.f, 100.f}, {0.f, 150.f});
    AddImage(p->m_currencyGainParent, st.counterBack, 50.f)->raycastTarget = false;
    Object* coin = MakeRect("Coin", p->m_currencyGainParent, {0.f, 0.5f}, {0.f, 0.5f}, {76.f, 76.f}, {60.f, 0.f});
    AddImage(coin, st.coin, 38.f)->raycastTarget = false;
    AddText(coin, "$", 52.f, st.coinMark, true);
    Object* gained = MakeRect("Gained", p->m_currencyGainParent, {0.f, 0.f}, {1.f, 1.f}, {-120.f, 0.f}, {50.f, 0.f});
    p->m_currencyGainedTxt = AddText(gained, "+0", 64.f, st.text, true);

    // The gauge: the item's picture, a bar with its percentage, and what it says before and after.
    Object* gauge = MakeRect("ItemUnlockGauge", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 220.f}, {0.f, -40.f});
    AddImage(gauge, st.counterBack, 40.f)->raycastTarget = false;
    auto* g = gauge->AddComponent<ItemUnlockGauge>();
    g->m_parentRectTfm = gauge->GetComponent<eng::RectTransform>();
    Object* preview = MakeRect("Preview", gauge, {0.f, 0.5f}, {0.f, 0.5f}, {180.f, 160.f}, {110.f, 0.f});
    AddImage(preview, eng::ColorFromHex("#2B3E52"), 28.f)->raycastTarget = false;
    g->m_perviewImg = MakeRect("Picture", preview, {0.f, 0.f}, {1.f, 1.f}, {-20.f, -20.f});
    Object* caption = MakeRect("Caption", gauge, {0.f, 1.f}, {1.f, 1.f}, {-260.f, 70.f}, {110.f, -50.f});
    Object* notDone = MakeRect("NotComplete", caption, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    AddText(notDone, "NEXT ITEM", 46.f, st.text, true);
    Object* done = MakeRect("Completed", caption, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    AddText(done, "ITEM UNLOCKED!", 46.f, st.gold, true);
    done->SetActive(false);
    g->m_notCompleteGOArray = {notDone};
    g->m_completedGOArray = {done};
    Object* bar = MakeRect("Bar", gauge, {0.f, 0.f}, {0.f, 0.f}, {560.f, 56.f}, {510.f, 70.f});
    AddImage(bar, eng::ColorFromHex("#0D1A29"), 28.f)->raycastTarget = false;
    // Anchored and pivoted at the left edge, so a growing width extends to the right. It starts at
    // width 0, set in 5 units from the bar's left and 10 less than the bar's height.
    Object* fill = MakeRect("Fill", bar, {0.f, 0.f}, {0.f, 1.f}, {0.f, -10.f}, {5.f, 0.f}, {0.f, 0.5f});
    AddImage(fill, st.success, 23.f)->raycastTarget = false;
    // Stretched over the fill, so it grows with it; its alpha stays 0 until Animate fades it in.
    Object* glow = MakeRect("Glow", fill, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    g->m_innerGaugeRawImg = AddImage(glow, eng::Color(1.f, 1.f, 1.f, 0.f), 23.f);
    g->m_innerGaugeRawImg->raycastTarget = false;
    Object* pct = MakeRect("Percent", bar, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    g->m_completionPercentTxt = AddText(pct, "0%", 40.f, st.text, true);
    g->m_gaugeRectTfm = fill->GetComponent<eng::RectTransform>();
    // The 560 wide bar less the 5 unit margin at both ends.
    g->m_fullWidth = 550.f;
    p->m_itemUnlockManager = g;
    p->m_gaugeParent = gauge;

    Object* buttons = MakeRect("Buttons", root, {0.5f, 0.f}, {0.5f, 0.f}, {1200.f, 360.f}, {0.f, 220.f});
    p->m_btnContainer = buttons->GetComponent<eng::RectTransform>();
    p->m_VIPCollect = MakeCollectButton("WinPanel_VIPCollectBtn", buttons, {0.f, 60.f}, {600.f, 170.f}, st.success, true);
    p->m_normalCollect = MakeCollectButton("WinPanel_CollectBtn", buttons, {0.f, -110.f}, {340.f, 100.f},
                                           eng::ColorFromHex("#3A4A5C"), false);
    // As wide as the sweep in ShowCollectBtns, whose needle runs from x 0 to 600; change one with
    // the other.
    p->m_multiplierGauge = MakeRect("MultiplierGauge", buttons, {0.5f, 0.5f}, {0.5f, 0.5f}, {600.f, 26.f}, {0.f, 170.f});
    AddImage(p->m_multiplierGauge, st.gold, 13.f)->raycastTarget = false;
    Object* needle = MakeRect("Needle", p->m_multiplierGauge, {0.f, 0.5f}, {0.f, 0.5f}, {18.f, 50.f}, {0.f, 0.f});
    AddImage(needle, st.text, 6.f)->raycastTarget = false;
    p->m_multiplierNeedle = needle->GetComponent<eng::RectTransform>();

    // Built last so that it covers the whole panel.
    p->m_blockClickGO = UiFactory::MakeBlocker(root);
    return p;
}

void WinPanel::Awake() {
    AWinScreen::Awake();
    ListenClick(m_normalCollect.button, [this] { OnClickCollect(); });
    ListenClick(m_VIPCollect.button, [this] { OnClickVIPCollect(); });
    // The finish event is static and reaches its listeners whichever gauge raised it, so a hidden
    // panel has to ignore it.
    m_gaugeListener = ItemUnlockGauge::onAnimationFinishAction.Add([this](bool done) {
        if (object().activeInHierarchy()) OnUnlockGaugeFinished(done);
    });
    // Kept while the buttons stand at their built place; Close slides them away and OnEnable puts
    // them back here.
    if (m_btnContainer) m_btnContainerPos = m_btnContainer->anchoredPosition;
}

void WinPanel::OnDestroy() {
    // The static event outlives the panel, and the listener holds a bare this pointer.
    ItemUnlockGauge::onAnimationFinishAction.Remove(m_gaugeListener);
    AWinScreen::OnDestroy();
}

// Picks the item the gauge fills towards. The pick is kept from win to win while it is not owned,
// so the preview does not change halfway through a gauge; once it is owned, or nothing is left, it
// is dropped. A null result hides the gauge in OnEnable.
void WinPanel::ChooseGaugeReward() {
    ContentOps* ops = Ops();
    if (!ops || !ops->HasRandomUnlockableContentRemaining()) {
        m_currentGaugeReward = nullptr;
        return;
    }
    if (m_currentGaugeReward && !ops->IsContentUnlocked(*m_currentGaugeReward)) return;
    m_currentGaugeReward = nullptr;
    for (int i = 0; i < kMaxGaugeDraws && !m_currentGaugeReward; ++i) {
        const UnlockableContentScriptable* e = ops->SelectRandomUnlockableContent(&menu::Rng());
        if (!e) break;  // nothing left after all
        if (!ops->IsContentUnlocked(*e)) m_currentGaugeReward = e;
    }
}

// Sets the panel back to its opening state and starts the show. The order matters: the cup title
// and the reward are read while the nation index is still saved, and the gauge item is chosen
// before m_gaugeShown is worked out from it.
void WinPanel::OnEnable() {
    SetCanClick(true);
    m_collecting = m_closing = false;
    GameManager* g = gm();
    GameDatas* d = Datas();
    m_tournament = TournamentRace();
    const NationInfo* nation = d && m_tournament ? OpponentNation(d->lastRndOpponentNationIndex()) : nullptr;
    if (m_textLevel)
        m_textLevel->text = nation ? Upper(nation->name) + " CUP" : "LEVEL " + std::to_string(d ? d->totalLevelDoneCount() : 0);
    if (m_currencyGainParent) m_currencyGainParent->transform().SetLocalScale(glm::vec3(1.f));
    if (MainSceneUIManager* ui = UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->ShowTopCanvas<MoneyTopCanvas>();
    ChooseGaugeReward();
    m_coins = RaceReward(g);
    if (m_currencyGainParent) m_currencyGainParent->SetActive(!m_tournament);
    if (m_currencyGainedTxt) m_currencyGainedTxt->text = "+" + std::to_string(m_coins);
    if (m_normalCollect.button) m_normalCollect.button->SetText(std::to_string(m_coins));
    if (m_VIPCollect.button) m_VIPCollect.button->SetText(std::to_string(m_coins * win_reward::kBoostMultiplier));
    for (eng::Text* t : m_titleTextArray)
        if (t) t->text = m_tournament ? "VICTORY" : "CLEAR";
    // Both stay hidden until the gauge step is over. The plain one then comes in by its delay; the
    // boosted one comes without a delay of its own and is left out of tournament wins.
    if (m_normalCollect.button) m_normalCollect.button->object().SetActive(false);
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(false);
    if (m_multiplierGauge) m_multiplierGauge->SetActive(false);
    if (m_btnContainer) {
        // Stopped before the position is restored, as the closing slide writes the same position.
        m_btnContainerTween.Kill();
        m_btnContainer->anchoredPosition = m_btnContainerPos;
        m_btnContainer->transform().SetLocalScale(glm::vec3(0.f));
        m_btnContainer->object().SetActive(false);
    }
    // Tournament wins give the nation's own item, so the gauge stays out even if a random item is
    // waiting.
    m_gaugeShown = !m_tournament && m_currentGaugeReward != nullptr;
    if (m_gaugeParent) m_gaugeParent->SetActive(m_gaugeShown);
    if (m_gaugeShown && m_itemUnlockManager) m_itemUnlockManager->SetInstantInitValue(m_currentGaugeReward);
    if (m_title) m_title->transform().SetLocalScale(glm::vec3(0.f));
    if (m_burst) m_burst->SetActive(false);
    StopRoutine(m_show);
    m_show = StartRoutine(ShowClip(m_tournament));
    StartAutoCollect();
}

// Plays the opening in order: podium and fade, title, burst 0.3 s later, and the gauge step 0.6 s
// after the title starts.
eng::Routine WinPanel::ShowClip(bool podium) {
    co_await Prelude(podium);
    // The title lands with a burst behind it, then the gauge fills.
    if (m_title) eng::Tweens::Scale(m_title->transform(), 1.f, 0.45f).SetEase(eng::Ease::OutBack);
    co_await eng::WaitSeconds(0.3);
    PlayBurstParticleAE();
    co_await eng::WaitSeconds(0.3);
    AnimateGaugeAE();
}

void WinPanel::PlayBurstParticleAE() {
    if (!m_burst) return;
    m_burst->SetActive(true);
    eng::Transform& t = m_burst->transform();
    // The endless turn from an earlier showing may still be attached, so it is stopped before new
    // tweens start.
    eng::Tweens::Kill(&t);
    t.SetLocalScale(glm::vec3(0.2f));
    eng::Tweens::Scale(t, 1.f, 0.6f).SetEase(eng::Ease::OutQuad);
    eng::Tweens::LocalRotate(t, {0.f, 0.f, 360.f}, 12.f, eng::RotateMode::FastBeyond360).SetLoops(-1);
}

// Chooses what follows the title. With a gauge, the buttons wait for OnUnlockGaugeFinished. A
// tournament win opens the nation's item, if it is not owned yet, and offers just the plain
// collect. A campaign win without a gauge goes straight to the buttons.
void WinPanel::AnimateGaugeAE() {
    if (m_gaugeShown && m_itemUnlockManager) {
        m_itemUnlockManager->AnimateGauge();
        return;
    }
    if (m_tournament) {
        if (const UnlockableContentScriptable* item = TakeTournamentItem())
            if (MainSceneUIManager* ui = UIManager())
                if (auto* popup = dynamic_cast<ItemUnlockPopup*>(ui->FindPopupByClassName("ItemUnlockPopup"))) {
                    ui->OpenPopup(popup);
                    popup->Init(ClaimType::Tournament, *item, ui, false);
                }
        StartPlainCollectDelay();
        ShowCollectBtns(0.5f);
        return;
    }
    // Switched on before ShowCollectBtns, which reads its active state to decide on the multiplier
    // bar.
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(true);
    StartPlainCollectDelay();
    ShowCollectBtns(0.5f);
}

// Takes over from AnimateGaugeAE once the gauge has stopped. A full gauge opens the popup for the
// very item shown in the preview, since m_currentGaugeReward is not drawn again in between.
void WinPanel::OnUnlockGaugeFinished(bool completed) {
    if (completed && m_currentGaugeReward)
        if (MainSceneUIManager* ui = UIManager())
            if (auto* popup = dynamic_cast<ItemUnlockPopup*>(ui->FindPopupByClassName("ItemUnlockPopup"))) {
                ui->OpenPopup(popup);
                popup->Init(ClaimType::Shop, *m_currentGaugeReward, ui, false);
            }
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(true);
    StartPlainCollectDelay();
    ShowCollectBtns(0.7f);
}

// Grows the button group from nothing after the delay. The multiplier bar and its needle come
// along when the boosted button is on, so that button has to be switched before this call.
void WinPanel::ShowCollectBtns(float delay) {
    if (!m_btnContainer) return;
    m_btnContainer->object().SetActive(true);
    m_btnContainer->transform().SetLocalScale(glm::vec3(0.f));
    m_btnContainerTween.Kill();
    m_btnContainerTween = eng::Tweens::Scale(m_btnContainer->transform(), 1.f, 0.4f).SetDelay(delay).SetEase(eng::Ease::OutQuad);
    // The boosted collect's multiplier marker sweeps its bar.
    const bool boosted = m_VIPCollect.button && m_VIPCollect.button->object().activeSelf();
    if (m_multiplierGauge) m_multiplierGauge->SetActive(boosted);
    if (boosted && m_multiplierNeedle) {
        m_needleTween.Kill();
        const GameConfig* c = Config();
        // A duration of 0 or less falls back to 1 second.
        const float sweep = c && c->game.gaugeRVLoopDuration > 0.f ? c->game.gaugeRVLoopDuration : 1.f;
        eng::Ref<eng::RectTransform> n(m_multiplierNeedle);
        // Yoyo runs the needle to 600 and back, so a round trip takes twice the sweep. The needle
        // is for show: a boosted collect pays kBoostMultiplier times the coins wherever it stands.
        m_needleTween = eng::Tweens::Value(0.f, 600.f, sweep, [n](float x) {
                            if (auto* r = n.get()) r->anchoredPosition.x = x;
                        })
                            .SetLoops(-1, eng::LoopType::Yoyo)
                            .SetEase(eng::Ease::InOutSine)
                            .SetLink(m_multiplierNeedle);
    }
}

// Slides the buttons downwards and then moves on. m_closing makes repeated calls do nothing until
// OnEnable clears it. The next screen is looked up when the slide has ended, the leaderboard or
// the bonus cards by config, and if no such panel is found the game fades home.
void WinPanel::Close() {
    if (m_closing) return;
    m_closing = true;
    m_needleTween.Kill();
    if (m_title) eng::Tweens::Scale(m_title->transform(), 0.f, 0.3f).SetEase(eng::Ease::InBack);
    eng::Ref<WinPanel> self(this);
    // Normally runs half a second later through the tween, so it reaches the panel by weak
    // reference and gives up if that is gone.
    auto next = [self] {
        WinPanel* p = self.get();
        if (!p) return;
        MainSceneUIManager* ui = p->UIManager();
        const GameConfig* c = Config();
        const char* following = c && c->game.useLeaderboard ? "LeaderboardPanel" : "BonusCardsPanel";
        if (AUIPanel* panel = ui ? ui->FindPanelByClassName(following) : nullptr) {
            ui->OpenPanel(panel);
            ui->SetCurrentPanelAsRoot();
            return;
        }
        // No screen after this one yet: home with the next level.
        eng::Ref<GameManager> g(p->gm());
        eng::Ref<MainSceneUIManager> u(ui);
        // Captures references of its own instead of the panel, which may be gone when the callback
        // runs.
        menu::FadeThen([g, u] { HomeAfterWin(u.get(), g.get(), false); });
    };
    if (!m_btnContainer) {
        next();
        return;
    }
    m_btnContainerTween.Kill();
    // The slide starts from the resting place, not the current one: a resting y of 220 ends at
    // -980.
    const float home = m_btnContainerPos.y;
    eng::Ref<eng::RectTransform> r(m_btnContainer);
    m_btnContainerTween = eng::Tweens::Value(home, home - 1200.f, 0.5f, [r](float y) {
                              if (auto* t = r.get()) t->anchoredPosition.y = y;
                          })
                              .SetEase(eng::Ease::InQuad)
                              .SetLink(m_btnContainer)
                              .OnComplete(next);
}

// Offers the rating prompt from level progression 5 on, by the same test as HomeAfterWin.
void WinPanel::ShowInterstitial() {
    const GameDatas* d = Datas();
    if (d && d->levelProgression() > 4) OfferRating();
}

// ---- Win popup -------------------------------------------------------------------------------------

WinPopup* WinPopup::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("WinPopup", canvas);
    root->SetActive(false);
    AddImage(root, st.resultDim);
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1100.f, 900.f});
    AddImage(box, st.panel, st.popupRadius);
    auto* p = root->AddComponent<WinPopup>();
    p->m_group = root->AddComponent<eng::CanvasGroup>();
    p->m_box = box;
    Object* title = MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {1000.f, 230.f}, {0.f, -150.f});
    p->m_titleTMP = AddText(title, "LEVEL\nCLEAR", 100.f, st.gold, true);
    p->m_titleTMP->lineSpacing = 0.9f;
    Object* reward = MakeRect("Reward", box, {0.5f, 1.f}, {0.5f, 1.f}, {600.f, 80.f}, {0.f, -300.f});
    p->m_rewardText = AddText(reward, "", 56.f, st.text, true);

    Object* gauge = MakeRect("Gauge", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {760.f, 170.f}, {0.f, -5.f});
    p->m_gaugeUnlockParent = gauge;
    Object* filling = MakeRect("FillingTitle", gauge, {0.f, 1.f}, {1.f, 1.f}, {0.f, 60.f}, {0.f, -30.f});
    AddText(filling, "NEXT ITEM", 46.f, st.text, true);
    Object* complete = MakeRect("CompleteTitle", gauge, {0.f, 1.f}, {1.f, 1.f}, {0.f, 60.f}, {0.f, -30.f});
    AddText(complete, "ITEM UNLOCKED!", 46.f, st.gold, true);
    complete->SetActive(false);
    // The order is fixed: OnEnable and PopupGauge use index 0 for the filling title and 1 for the
    // finished one.
    p->m_gaugeTitleTexts = {filling, complete};
    Object* bar = MakeRect("Bar", gauge, {0.5f, 0.f}, {0.5f, 0.f}, {620.f, 64.f}, {0.f, 50.f});
    AddImage(bar, eng::ColorFromHex("#0D1A29"), 32.f)->raycastTarget = false;
    // Built before the fill so that it lies behind it, and hidden until the gauge is full.
    Object* inset = MakeRect("CompleteInset", bar, {0.f, 0.f}, {1.f, 1.f}, {-8.f, -8.f});
    AddImage(inset, st.gold, 28.f)->raycastTarget = false;
    inset->SetActive(false);
    p->m_completeInnerGaugeGO = inset;
    Object* fill = MakeRect("Fill", bar, {0.f, 0.f}, {0.f, 1.f}, {0.f, -12.f}, {6.f, 0.f}, {0.f, 0.5f});
    AddImage(fill, st.success, 26.f)->raycastTarget = false;
    p->m_gaugeRect = fill->GetComponent<eng::RectTransform>();
    // Width per percent: the 620 bar less 6 at both ends is 608, so 100% is 608 wide.
    p->m_percentWidth = 6.08f;
    Object* glow = MakeRect("Glow", fill, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    p->m_gaugeGradientRawImg = AddImage(glow, eng::Color(1.f, 1.f, 1.f, 0.35f), 26.f);
    p->m_gaugeGradientRawImg->raycastTarget = false;
    Object* pct = MakeRect("Percent", bar, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f});
    p->m_gaugeText = AddText(pct, "0%", 42.f, st.text, true);

    Object* buttons = MakeRect("Buttons", box, {0.5f, 0.f}, {0.5f, 0.f}, {1000.f, 300.f}, {0.f, 170.f});
    p->m_btnContainer = buttons->GetComponent<eng::RectTransform>();
    p->m_btnContainerCanvasGr = buttons->AddComponent<eng::CanvasGroup>();
    p->m_VIPCollect = MakeCollectButton("WinPopup_VIPCollectBtn", buttons, {0.f, 50.f}, {560.f, 160.f}, st.success, true);
    p->m_normalCollect = MakeCollectButton("WinPopup_CollectBtn", buttons, {0.f, -100.f}, {320.f, 96.f},
                                           eng::ColorFromHex("#3A4A5C"), false);

    // This popup lives inside the win popup and is shown by switching its object on, not through
    // the UI manager as in the win panel.
    p->m_itemUnlockPopup = ItemUnlockPopup::Build(root);
    // Comes after the item popup, so the blocker covers that as well.
    p->m_blockClickGO = UiFactory::MakeBlocker(root);
    return p;
}

void WinPopup::Awake() {
    AWinScreen::Awake();
    ListenClick(m_normalCollect.button, [this] { OnClickCollect(); });
    ListenClick(m_VIPCollect.button, [this] { OnClickVIPCollect(); });
    // Keeps the glow's colour at full alpha as a base. PopupGauge fades the image to 0, and
    // OnEnable sets it to 0.35 again from this copy.
    if (m_gaugeGradientRawImg) {
        m_gradientColor = m_gaugeGradientRawImg->color;
        m_gradientColor.a = 1.f;
    }
}

// Resets the popup for the new win. The reward is read before TakeTournamentItem can clear the
// nation index, and the gauge is put at its state before the win so that PopupGauge has a step to
// fill.
void WinPopup::OnEnable() {
    AWinScreen::OnEnable();
    SetCanClick(true);
    m_collecting = m_leaving = false;
    GameManager* g = gm();
    m_tournament = TournamentRace();
    m_coins = RaceReward(g);
    if (MainSceneUIManager* ui = UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->ShowTopCanvas<MoneyTopCanvas>();
    if (m_normalCollect.button) m_normalCollect.button->SetText(std::to_string(m_coins));
    if (m_VIPCollect.button) m_VIPCollect.button->SetText(std::to_string(m_coins * win_reward::kBoostMultiplier));
    if (m_rewardText) m_rewardText->text = "+" + std::to_string(m_coins) + " COINS";
    if (m_titleTMP) m_titleTMP->text = m_tournament ? "VICTORY" : "LEVEL\nCLEAR";
    if (m_normalCollect.button) m_normalCollect.button->object().SetActive(false);
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(false);
    if (m_btnContainer) {
        // Starts at y 20, 150 below the resting place of 170; ShowCollectBtns raises it.
        m_btnContainer->anchoredPosition = {0.f, -150.f + 170.f};
        m_btnContainer->object().SetActive(false);
    }
    if (m_btnContainerCanvasGr) m_btnContainerCanvasGr->alpha = 0.f;
    if (m_itemUnlockPopup) m_itemUnlockPopup->object().SetActive(false);
    ContentOps* ops = Ops();
    // No item is picked yet, just whether one is left; PopupGauge draws it once the gauge is full.
    m_gaugeShown = !m_tournament && ops && ops->HasRandomUnlockableContentRemaining();
    if (m_gaugeUnlockParent) m_gaugeUnlockParent->SetActive(m_gaugeShown);
    if (m_gaugeShown) {
        if (m_gaugeGradientRawImg) m_gaugeGradientRawImg->color = eng::Color(m_gradientColor.r, m_gradientColor.g, m_gradientColor.b, 0.35f);
        if (m_completeInnerGaugeGO) m_completeInnerGaugeGO->SetActive(false);
        if (m_gaugeTitleTexts[0]) m_gaugeTitleTexts[0]->SetActive(true);
        if (m_gaugeTitleTexts[1]) m_gaugeTitleTexts[1]->SetActive(false);
        const GameDatas* d = Datas();
        const GameConfig* c = Config();
        // For progression 2 of 4 the gauge starts at 25%, 152 wide, and aims for 50%, 304 wide.
        const win_reward::PopupGauge pg =
            win_reward::PopupGaugeFor(d ? d->levelGiftProgression() : 1, c ? c->game.levelCountToUnlockBonus : 4);
        m_targetRatio = pg.targetRatio;
        m_gaugeTextValue = pg.shownPercent;
        m_targetTextValue = pg.targetPercent;
        if (m_gaugeRect) m_gaugeRect->sizeDelta.x = static_cast<float>(pg.shownPercent) * m_percentWidth;
        if (m_gaugeText) m_gaugeText->text = std::to_string(m_gaugeTextValue) + "%";
    }
    if (m_box) {
        eng::Transform& t = m_box->transform();
        // A tween left from an earlier showing would fight the reset to 0, so it goes first.
        eng::Tweens::Kill(&t);
        t.SetLocalScale(glm::vec3(0.f));
    }
    StopRoutine(m_show);
    m_show = StartRoutine(ShowClip(m_tournament));
    StartAutoCollect();
}

// The gauge step starts 0.5 s after the box begins to open, just after its 0.45 s tween is over.
eng::Routine WinPopup::ShowClip(bool podium) {
    co_await Prelude(podium);
    if (m_box) eng::Tweens::Scale(m_box->transform(), 1.f, 0.45f).SetEase(eng::Ease::OutBack);
    co_await eng::WaitSeconds(0.5);
    AnimateGaugeAE();
}

// Chooses the next step as the win panel does, but the gauge here is a routine of the popup
// itself, so the buttons follow at its end without an event.
void WinPopup::AnimateGaugeAE() {
    if (m_gaugeShown) {
        StopRoutine(m_show);
        m_show = StartRoutine(PopupGauge());
        return;
    }
    if (m_tournament) {
        const UnlockableContentScriptable* item = TakeTournamentItem();
        if (item && m_itemUnlockPopup) {
            m_itemUnlockPopup->object().SetActive(true);
            m_itemUnlockPopup->Init(ClaimType::Tournament, *item, UIManager(), false);
        }
        StartPlainCollectDelay();
        ShowCollectBtns(0.5f);
        return;
    }
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(true);
    StartPlainCollectDelay();
    ShowCollectBtns(0.5f);
}

// Fills bar and percent text on one shared tween, then swaps the titles and offers an item if the
// gauge is full. The buttons come in either way, as the reward is still to be collected.
eng::Routine WinPopup::PopupGauge() {
    const float fromW = static_cast<float>(m_gaugeTextValue) * m_percentWidth;
    // The start width comes from the whole percent on show and the end width from the exact ratio:
    // for a third that is about 202.7, not the 200.6 of 33%.
    const float toW = m_targetRatio * 100.f * m_percentWidth;
    const int fromPct = m_gaugeTextValue, toPct = m_targetTextValue;
    eng::Ref<WinPopup> self(this);
    eng::Tweens::Value(0.f, 1.f, 1.f, [self, fromW, toW, fromPct, toPct](float t) {
        WinPopup* p = self.get();
        if (!p) return;
        if (p->m_gaugeRect) p->m_gaugeRect->sizeDelta.x = fromW + (toW - fromW) * t;
        // Rounded to whole percents on the way: from 25 to 50, t = 0.5 adds 12.5, rounded to 13,
        // and shows 38%. At t = 1 it is exactly toPct.
        p->m_gaugeTextValue = fromPct + static_cast<int>(std::lround(static_cast<float>(toPct - fromPct) * t));
        if (p->m_gaugeText) p->m_gaugeText->text = std::to_string(p->m_gaugeTextValue) + "%";
    }).SetLink(this);
    co_await eng::WaitSeconds(1.0);
    if (eng::Image* glow = m_gaugeGradientRawImg) {
        eng::Ref<eng::Image> gl(glow);
        eng::Tweens::To([gl] { return gl ? gl->color.a : 0.f; }, [gl](float a) { if (auto* g = gl.get()) g->color.a = a; }, 0.f, 0.5f)
            .SetLink(glow);
    }
    if (m_targetRatio >= 1.f - 1e-4f) {
        co_await eng::WaitSeconds(0.2);
        if (m_completeInnerGaugeGO) m_completeInnerGaugeGO->SetActive(true);
        if (m_gaugeTitleTexts[0]) m_gaugeTitleTexts[0]->SetActive(false);
        if (m_gaugeTitleTexts[1]) m_gaugeTitleTexts[1]->SetActive(true);
        if (m_gaugeUnlockParent) eng::Tweens::PunchScale(m_gaugeUnlockParent->transform(), glm::vec3(0.12f), 0.5f, 0, 0.3f);
        co_await eng::WaitSeconds(1.0);
        ContentOps* ops = Ops();
        // The draw can give null, for instance without a content object; the gauge then completes
        // without a popup.
        const UnlockableContentScriptable* item = ops ? ops->SelectRandomUnlockableContent(&menu::Rng()) : nullptr;
        if (item && m_itemUnlockPopup) {
            m_itemUnlockPopup->object().SetActive(true);
            m_itemUnlockPopup->Init(ClaimType::Shop, *item, UIManager(), false);
        }
    }
    if (m_VIPCollect.button) m_VIPCollect.button->object().SetActive(true);
    StartPlainCollectDelay();
    ShowCollectBtns(0.7f);
}

// Slides the buttons up and fades them in together over half a second, after the delay. OnEnable
// left them 150 low with alpha 0, so switching the group on is not enough to make it visible.
void WinPopup::ShowCollectBtns(float delay) {
    if (!m_btnContainer) return;
    m_btnContainer->object().SetActive(true);
    eng::Ref<eng::RectTransform> r(m_btnContainer);
    eng::Ref<eng::CanvasGroup> g(m_btnContainerCanvasGr);
    const float fromY = m_btnContainer->anchoredPosition.y, toY = 170.f;
    eng::Tweens::Value(0.f, 1.f, 0.5f, [r, g, fromY, toY](float t) {
        if (auto* rt = r.get()) rt->anchoredPosition.y = fromY + (toY - fromY) * t;
        if (auto* cg = g.get()) cg->alpha = t;
    })
        .SetDelay(delay)
        .SetLink(m_btnContainer);
}

// Leads home with the next level after a fade. m_leaving keeps a repeated close from starting a
// second fade. Unlike the win panel, this path passes true, so the rating prompt may come first.
void WinPopup::OnClose() {
    AWinScreen::OnClose();
    if (m_leaving) return;
    m_leaving = true;
    // Taken now because the popup may be gone by the time the fade's callback runs.
    eng::Ref<GameManager> g(gm());
    eng::Ref<MainSceneUIManager> u(UIManager());
    menu::FadeThen([g, u] { HomeAfterWin(u.get(), g.get(), true); });
}

