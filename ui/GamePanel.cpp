/*
 * Builds the race HUD in code and drives it from the events of GameManager and Level. Build fills
 * the component's widget fields; Awake subscribes and notes the resting positions that later
 * placement is measured from; ShowForRace, reached from OnEnable or from a level start, resets the
 * panel for a race. Progress and coin events then move the icons and change the figure. Show, hide
 * and retry share the tween handles, so a new fade kills the running one first. m_levelIsFinished,
 * set by OnLevelEnd or the home button, ends the hint routine and blocks further home clicks.
 */
#include "ui/GamePanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <engine/Log.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/camera/Podium.h"
#include "race/car/CarController.h"
#include "track/effects/FXManager.h"
#include "track/pickups/Checkpoint.h"
#include "ui/AUIManager.h"
#include "ui/LosePopup.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/WinScreens.h"
#include "ui/PushButton.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

// In canvas units. The width is also the x of the finish flag, so it sets the length along which
// icons and markers travel.
constexpr glm::vec2 kBarSize{760.f, 88.f};
constexpr glm::vec2 kIconSize{56.f, 56.f};

// The group starts at the given alpha and lets touches through, so a HUD element laid over the
// race does not swallow the touch that drives.
eng::CanvasGroup* Group(Object* o, float alpha) {
    auto* g = o->AddComponent<eng::CanvasGroup>();
    g->alpha = alpha;
    g->blocksRaycasts = false;
    return g;
}

// A round icon with a crown over it (hidden).
eng::RectTransform* Icon(const char* name, Object* bar, eng::Color c, Object** crown) {
    // Anchored to the bar's lower left corner, like the flag and the checkpoint markers, so one x
    // scale serves them all.
    Object* o = MakeRect(name, bar, {0.f, 0.f}, {0.f, 0.f}, kIconSize, {0.f, GamePanel::kPlayerIconY});
    AddImage(o, c, kIconSize.x * 0.5f)->raycastTarget = false;
    // The crown is a child of the icon, so moving the icon along the bar carries it along and only
    // its active state has to be switched.
    Object* k = MakeRect("Crown", o, {0.5f, 1.f}, {0.5f, 1.f}, {44.f, 28.f}, {0.f, 16.f});
    AddImage(k, UiStyle::Get().gold, 6.f)->raycastTarget = false;
    k->SetActive(false);
    *crown = k;
    return o->GetComponent<eng::RectTransform>();
}

std::string Upper(std::string s) {
    // std::toupper is undefined for negative values, and a plain char may be signed, hence the
    // cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Creates the widgets first, then the component, then copies the pointers into its fields. Awake
// reads m_topContainer, m_carImagePos and m_restartBtn, so the panel must not wake before this
// method has finished; the root is made inactive at the start for that reason.
GamePanel* GamePanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("GamePanel", canvas);
    root->SetActive(false);

    Object* top = MakeRect("TopContainer", root, {0.5f, 1.f}, {0.5f, 1.f}, {1100.f, 220.f}, {0.f, -120.f});
    auto* topGroup = Group(top, 1.f);

    Object* title = MakeRect("TextLevel", top, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 80.f}, {0.f, -40.f});
    eng::Text* titleText = AddText(title, "LEVEL 1", st.hudTitleFont, st.text, true);

    Object* bar = MakeRect("ProgressionBar", top, {0.5f, 0.f}, {0.5f, 0.f}, kBarSize, {0.f, 70.f});
    Object* black = MakeRect("BackBarBlack", bar, {0.f, 0.f}, {1.f, 1.f}, {24.f, 24.f});
    AddImage(black, st.hudBarBack, 30.f)->raycastTarget = false;
    Object* track = MakeRect("BarTrack", bar, {0.f, 0.5f}, {1.f, 0.5f}, {0.f, 14.f});
    AddImage(track, st.panel, 7.f)->raycastTarget = false;
    // Stretched over the whole bar with no inset, so a marker's x inside this container equals an
    // x on the bar. ShowProgressionBar empties it for each race, which is why the flag and the
    // icons are not kept in it.
    Object* markers = MakeRect("Checkpoints", bar, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f});
    // Serves as a template for its size alone: ShowProgressionBar reads sizeDelta and makes new
    // objects instead of cloning this one.
    Object* marker = MakeRect("CheckPoint", bar, {0.f, 0.f}, {0.f, 0.f}, {14.f, 40.f});
    AddImage(marker, st.coin, 4.f)->raycastTarget = false;
    marker->SetActive(false);
    Object* flag = MakeRect("FlagImage", bar, {0.f, 0.f}, {0.f, 0.f}, {40.f, 56.f}, {kBarSize.x, kMarkerY});
    AddImage(flag, st.text, 4.f)->raycastTarget = false;

    auto* p = root->AddComponent<GamePanel>();
    p->m_firstAIImagePos = Icon("FirstAIImage", bar, st.rival, &p->m_firstAICrownGO);
    p->m_carImagePos = Icon("CarImage", bar, st.player, &p->m_carCrownGO);

    Object* coins = MakeRect("LevelCurrency", root, {1.f, 1.f}, {1.f, 1.f}, {300.f, 90.f}, {-200.f, -70.f});
    // Starts transparent; ShowLevelCurrency fades it in when a race is shown.
    auto* coinGroup = Group(coins, 0.f);
    AddImage(coins, st.hudBack, 45.f)->raycastTarget = false;
    Object* icon = MakeRect("Icon", coins, {0.f, 0.5f}, {0.f, 0.5f}, {64.f, 64.f}, {50.f, 0.f});
    eng::Image* coinIcon = AddImage(icon, st.coin, 32.f);
    coinIcon->raycastTarget = false;
    Object* coinText = MakeRect("Amount", coins, {0.f, 0.f}, {1.f, 1.f}, {-110.f, 0.f}, {40.f, 0.f});
    eng::Text* coinLabel = AddText(coinText, "0", st.hudFont, st.text, true);
    Object* bonus = MakeRect("BonusLevel", root, {1.f, 1.f}, {1.f, 1.f}, {220.f, 50.f}, {-200.f, -150.f});
    auto* bonusGroup = Group(bonus, 0.f);
    AddText(bonus, "BONUS", 40.f, st.gold, true);

    Object* tuto = MakeRect("Tuto", root, {0.5f, 0.f}, {0.5f, 0.f}, {1000.f, 120.f}, {0.f, 220.f});
    auto* tutoGroup = Group(tuto, 0.f);
    AddImage(tuto, st.hintBack, 40.f)->raycastTarget = false;
    AddText(tuto, "HOLD TO DRIVE", st.hintFont, st.text, true);

    p->m_restartBtn = UiFactory::MakeButton("GamePanel_Home", root, {0.f, 1.f}, {210.f, 110.f}, {150.f, -100.f}, "HOME",
                                            st.panel);

    p->m_topContainer = top->GetComponent<eng::RectTransform>();
    p->m_topCanvasGroup = topGroup;
    p->m_textLevel = titleText;
    p->m_levelCurrencyGroup = coinGroup;
    p->m_levelCurrencyText = coinLabel;
    p->m_levelCurrencyIcon = coinIcon;
    // The curve goes from 0 to 1 and back to 0, so as an ease it ends where it began: the icon
    // swells and returns to its size in a single tween.
    p->m_currencyBounceCurve = eng::KeyedCurve::Smooth({{0.f, 0.f}, {0.5f, 1.f}, {1.f, 0.f}});
    p->m_bonusCurrencyGroup = bonusGroup;
    p->m_tutoUICanvasGroup = tutoGroup;
    p->m_checkPointGO = marker->GetComponent<eng::RectTransform>();
    p->m_progressionBarTFM = bar->GetComponent<eng::RectTransform>();
    p->m_checkpointsTFM = markers->GetComponent<eng::RectTransform>();
    p->m_flagImagePos = flag->GetComponent<eng::RectTransform>();
    p->m_backBarBlackGO = black;
    return p;
}

// The data, config and asset pointers are borrowed and must outlive their use here. A null one
// falls back to the application's object, but the game manager has no fallback: without it there
// are no checkpoint markers and the home button does nothing.
void GamePanel::SetSources(GameManager* g, const GameDatas* d, const GameConfig* c, const GameAssets* a) {
    m_gm = g;
    m_datas = d;
    m_config = c;
    m_assets = a;
}

GameManager* GamePanel::gm() const { return m_gm.get(); }
// The injected source wins, then the application's if it is initialized, else null. The lookup
// runs on each call, so a panel built before the application is ready picks the data up later, and
// callers must handle null.
const GameDatas* GamePanel::datas() const {
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}
const GameConfig* GamePanel::config() const {
    return m_config ? m_config : ApplicationManager::isInitialized() ? &ApplicationManager::config() : nullptr;
}
const GameAssets* GamePanel::assets() const {
    return m_assets ? m_assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
}

// A nation of -1 means none was drawn and quietly gives the level title. An index outside the
// list, or missing assets, logs a warning and gives the level title too. The count is of finished
// levels, so 0 gives "LEVEL 1" and 4 gives "LEVEL 5"; negative counts are treated as 0.
std::string GamePanel::LevelTitle(bool inTournament, int nation, const GameAssets* assets, int totalLevelDoneCount) {
    if (inTournament && nation != -1) {
        if (assets && nation >= 0 && nation < static_cast<int>(assets->listNationInfos.size()))
            return Upper(assets->listNationInfos[static_cast<std::size_t>(nation)].name) + " CUP";
        eng::LogWarning("GamePanel: no nation ", nation, " for the cup title");
    }
    return "LEVEL " + std::to_string(std::max(0, totalLevelDoneCount) + 1);
}

// The share is measured from the vehicle's x to the arrival's x: with the vehicle at 0, the
// arrival at 200 and a checkpoint at 50 it is 0.25. Checkpoints behind the vehicle give 0, those
// past the arrival 1.
float GamePanel::MarkerShare(float checkpointX, float vehicleX, float arrivalX) {
    const float span = arrivalX - vehicleX;
    // Written as a negated comparison so that a NaN span is caught along with a near-zero one;
    // either would spoil the division below.
    if (!(std::fabs(span) > 1e-4f)) return checkpointX >= arrivalX ? 1.f : 0.f;
    const float f = (checkpointX - vehicleX) / span;
    // std::clamp would pass a NaN through, so finiteness is tested before it.
    return std::isfinite(f) ? std::clamp(f, 0.f, 1.f) : 0.f;
}

// The events are static and the handlers capture a bare this, so each returned id is kept for
// OnDestroy to remove.
void GamePanel::Awake() {
    AMenuPanel::Awake();
    m_endListener = GameManager::OnLevelEnd.Add([this](bool win) { OnLevelEnd(win); });
    m_endLevelListener = Level::OnEndLevel.Add([this] { HideTopUI(); });
    m_posListener = Level::OnUpdateCarPos.Add([this](float p, float o) { UpdateProgressionBar(p, o); });
    m_currencyListener = Level::OnCurrencyUpdate.Add([this](int v) { UpdateLevelCurrency(v); });
    m_retryListener = Level::onRetry.Add([this] { OnRetry(); });
    // A restarted race starts again under the panel that is already shown.
    m_startListener = GameManager::OnLevelStart.Add([this] {
        if (object().activeInHierarchy()) ShowForRace();
    });
    ListenClick(m_restartBtn, [this] { OnClickHomeButton(); });
    // The home height must be read before ShowForRace first lifts the container; read later, it
    // would include the slide offset and the bar would settle too high.
    if (m_topContainer) m_topContainerYPos = m_topContainer->anchoredPosition.y;
    // The car icon's starting x becomes the zero point of the bar for both icons and the
    // checkpoint markers.
    if (m_carImagePos) m_baseImageLocalPos = m_carImagePos->anchoredPosition;
}

// Mirrors Awake: a handler left behind would call into a destroyed panel at the next race event.
void GamePanel::OnDestroy() {
    GameManager::OnLevelEnd.Remove(m_endListener);
    Level::OnEndLevel.Remove(m_endLevelListener);
    Level::OnUpdateCarPos.Remove(m_posListener);
    Level::OnCurrencyUpdate.Remove(m_currencyListener);
    Level::onRetry.Remove(m_retryListener);
    GameManager::OnLevelStart.Remove(m_startListener);
    AMenuPanel::OnDestroy();
}

void GamePanel::OnEnable() { ShowForRace(); }

// Can run again while the panel stays shown, so it restarts each animation from a known state
// instead of relying on what the last race left.
void GamePanel::ShowForRace() {
    m_levelIsFinished = false;
    // The money canvas is hidden only if it is registered with the manager; the race's own coin
    // count is shown in the meantime.
    if (AUIManager* ui = UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->HideTopCanvas<MoneyTopCanvas>();
    if (m_levelCurrencyText) m_levelCurrencyText->text = "0";
    m_topFade.Kill();
    if (m_topCanvasGroup) m_topCanvasGroup->alpha = 1.f;
    if (eng::RectTransform* top = m_topContainer) {
        m_topSlide.Kill();
        // Placed at the raised position at once, so the container is not seen at its home height
        // before the tween's first step.
        top->anchoredPosition.y = m_topContainerYPos + kTopSlide;
        // The tween holds a Ref and not the bare pointer, so a step that comes after the rect is
        // destroyed does nothing.
        eng::Ref<eng::RectTransform> t(top);
        const float home = m_topContainerYPos;
        m_topSlide = eng::Tweens::Value(home + kTopSlide, home, 0.6f, [t](float y) {
                         if (auto* r = t.get()) r->anchoredPosition.y = y;
                     })
                         .SetEase(eng::Ease::OutBack)
                         .SetLink(&top->object());
    }
    ShowProgressionBar();
    ShowLevelCurrency();
    const GameDatas* d = datas();
    const int progression = d ? d->levelProgression() : 0;
    // The old routine has to stop here: m_levelIsFinished was just cleared, so it would go on
    // beside the new one and both would drive the same hint.
    StopRoutine(m_tutoRoutine);
    HideTuto();
    // Progression 0 shows the hint at once, 1 to 3 after six seconds without a touch, and from 4
    // on there is none. Missing data counts as progression 0.
    if (progression <= 3) m_tutoRoutine = StartRoutine(TutoRoutine(progression == 0 ? 0.f : kTutoIdleSeconds));
    if (m_textLevel)
        m_textLevel->text = LevelTitle(GameManager::isInTournament(), d ? d->lastRndOpponentNationIndex() : -1, assets(),
                                       d ? d->totalLevelDoneCount() : 0);
}

// Has to run at the start of a race, since the vehicle's position at this moment becomes the left
// end of the bar for the markers.
void GamePanel::ShowProgressionBar() {
    if (m_progressionBarTFM) m_progressionBarTFM->object().SetActive(true);
    if (eng::RectTransform* parent = m_checkpointsTFM) {
        eng::Transform& t = parent->transform();
        // Goes backwards so that the indexes still to visit stay valid even if a destroyed child
        // leaves the list at once.
        for (int i = t.childCount() - 1; i >= 0; --i) Object::Destroy(&t.GetChild(i)->object());
    }
    const float b = m_baseImageLocalPos.x;
    const float flagX = m_flagImagePos ? m_flagImagePos->anchoredPosition.x : b;
    GameManager* g = gm();
    Level* level = g ? g->currentLevel.get() : nullptr;
    if (level && level->vehicle && m_checkPointGO && m_checkpointsTFM) {
        const float vx = level->vehicle->position().x;
        for (auto& ref : level->checkpointList()) {
            Checkpoint* cp = ref.get();
            if (!cp) continue;
            // The share is then laid between the car's start x and the flag: with b at 0 and the
            // flag at 760, a share of 0.25 puts the marker at 190.
            const float f = MarkerShare(cp->transform().position().x, vx, level->finishX());
            Object* m = MakeRect("CheckPoint", &m_checkpointsTFM->object(), {0.f, 0.f}, {0.f, 0.f},
                                 m_checkPointGO->sizeDelta, {b + f * (flagX - b), kMarkerY});
            AddImage(m, UiStyle::Get().coin, 4.f)->raycastTarget = false;
        }
    }
    // Both icons wait on the marker row; the first UpdateProgressionBar that places them moves
    // each to its own height.
    if (m_carImagePos) m_carImagePos->anchoredPosition = {b, kMarkerY};
    const GameConfig* c = config();
    // The opponent's icon and the black backing appear together if the config cohort asks for
    // them, in a tournament, or when the level has IO active.
    const bool opponentsOnBar = (c && c->game.cohortFakeMulti != 0) || GameManager::isInTournament() ||
                                (level && level->IOActive());
    if (m_backBarBlackGO) m_backBarBlackGO->SetActive(opponentsOnBar);
    if (m_firstAIImagePos) {
        m_firstAIImagePos->object().SetActive(opponentsOnBar);
        m_firstAIImagePos->anchoredPosition = {b, kMarkerY};
    }
    // Nobody leads yet, so both crowns stay hidden until an update brings an opponent's fill.
    if (m_carCrownGO) m_carCrownGO->SetActive(false);
    if (m_firstAICrownGO) m_firstAICrownGO->SetActive(false);
}

void GamePanel::UpdateProgressionBar(float playerFill, float aiFill) {
    if (!object().activeInHierarchy()) return;
    const float b = m_baseImageLocalPos.x;
    const float flagX = m_flagImagePos ? m_flagImagePos->anchoredPosition.x : b;
    if (m_carImagePos) {
        const float w = m_carImagePos->sizeDelta.x;
        // The travel stops half an icon short of the flag's x: with a 56 wide icon and the flag at
        // 760, a fill of 1 gives 732 and 0.5 gives 366.
        m_carImagePos->anchoredPosition = {b + playerFill * (flagX - b - w * 0.5f), kPlayerIconY};
    }
    // A negative fill means there is no opponent to place, so the crowns and the opponent's icon
    // keep their state.
    if (aiFill < 0.f) return;
    if (m_firstAICrownGO) m_firstAICrownGO->SetActive(playerFill < aiFill);
    // The two tests are complementary, so exactly one crown shows and a tie goes to the player.
    if (m_carCrownGO) m_carCrownGO->SetActive(playerFill >= aiFill);
    if (m_firstAIImagePos) {
        const float w = m_firstAIImagePos->sizeDelta.x;
        m_firstAIImagePos->anchoredPosition = {b + aiFill * (flagX - b - w * 0.5f), kOpponentIconY};
    }
}

void GamePanel::ShowLevelCurrency() {
    if (m_levelCurrencyText) m_levelCurrencyText->text = "0";
    if (m_levelCurrencyGroup) m_levelCurrencyGroup->alpha = 0.f;
    if (m_bonusCurrencyGroup) m_bonusCurrencyGroup->alpha = 0.f;
    const GameDatas* d = datas();
    // True after 1, 5, 9 finished levels, which are the races titled LEVEL 2, 6 and 10, and never
    // in a tournament.
    const bool bonus = d && d->totalLevelDoneCount() % 4 == 1 && !GameManager::isInTournament();
    eng::Ref<eng::CanvasGroup> coins(m_levelCurrencyGroup), marker(m_bonusCurrencyGroup);
    m_currencyFade.Kill();
    // One tween drives both groups, so killing m_currencyFade stops them together. The bonus label
    // keeps its alpha of 0 in a race without a bonus.
    m_currencyFade = eng::Tweens::Value(0.f, 1.f, 0.5f, [coins, marker, bonus](float a) {
                         if (auto* c = coins.get()) c->alpha = a;
                         if (bonus)
                             if (auto* m = marker.get()) m->alpha = a;
                     })
                         .SetEase(eng::Ease::OutSine)
                         .SetLink(&object());
    if (AUIManager* ui = UIManager())
        if (ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->HideTopCanvas<MoneyTopCanvas>();
}

void GamePanel::UpdateLevelCurrency(int amount) {
    if (m_levelCurrencyText) m_levelCurrencyText->text = std::to_string(amount);
    if (eng::Image* icon = m_levelCurrencyIcon) {
        // Back to full size first: the bounce ends at the scale it began with, so starting from a
        // half-finished bounce would leave the icon enlarged.
        icon->transform().SetLocalScale(glm::vec3(1.f));
        eng::Tweens::Scale(icon->transform(), 1.25f, 0.2f).SetEase(m_currencyBounceCurve);
    }
}

// The old fade must die first, or two tweens would write the same alpha on every step.
void GamePanel::FadeTop(float to, float duration) {
    eng::CanvasGroup* g = m_topCanvasGroup;
    if (!g) return;
    m_topFade.Kill();
    m_topFade = UiFactory::FadeGroup(*g, to, duration);
}

void GamePanel::HideTopUI() {
    FadeTop(0.f, 0.3f);
    // The race's own coin count leaves too: the wallet takes its corner on the result screens.
    if (eng::CanvasGroup* g = m_levelCurrencyGroup) {
        m_currencyFade.Kill();
        m_currencyFade = UiFactory::FadeGroup(*g, 0.f, 0.3f);
    }
}
// Brings back what HideTopUI faded. Through the same tween handles it can also interrupt that fade
// halfway.
void GamePanel::OnRetry() {
    FadeTop(1.f, 0.3f);
    if (eng::CanvasGroup* g = m_levelCurrencyGroup) {
        m_currencyFade.Kill();
        m_currencyFade = UiFactory::FadeGroup(*g, 1.f, 0.3f);
    }
}

// Reads the live alpha, so during a fade the answer flips when the group passes half opacity, not
// when ShowTuto or HideTuto is called.
bool GamePanel::tutoShown() const { return m_tutoUICanvasGroup && m_tutoUICanvasGroup->alpha > 0.5f; }

int GamePanel::checkpointMarkerCount() const {
    return m_checkpointsTFM ? m_checkpointsTFM->transform().childCount() : 0;
}

void GamePanel::ShowTuto() {
    eng::CanvasGroup* g = m_tutoUICanvasGroup;
    if (!g) return;
    m_canvasTweenAlpha.Kill();
    m_canvasTweenAlpha = UiFactory::FadeGroup(*g, 1.f, 0.5f);
}

void GamePanel::HideTuto() {
    eng::CanvasGroup* g = m_tutoUICanvasGroup;
    if (!g) return;
    m_canvasTweenAlpha.Kill();
    m_canvasTweenAlpha = UiFactory::FadeGroup(*g, 0.f, 0.3f);
}

// Shows the hint after a spell without touches, hides it at the next touch, and repeats until the
// race ends. A firstWait of 0 skips the countdown the first time. With six seconds to go, a touch
// at second four puts the count back to six.
eng::Routine GamePanel::TutoRoutine(float firstWait) {
    float t = firstWait;
    while (!m_levelIsFinished) {
        while (t > 0.f) {
            if (eng::Input::touchCount() > 0) t = kTutoIdleSeconds;
            t -= eng::Time::DeltaTime();
            co_await eng::NextFrame();
            // The race may have ended during the awaited frame; without this check the hint could
            // still come up over the result.
            if (m_levelIsFinished) co_return;
        }
        ShowTuto();
        while (eng::Input::touchCount() == 0 && !m_levelIsFinished) co_await eng::NextFrame();
        // A fresh countdown also makes the next pass wait at least one frame, so a finger held
        // down cannot keep the outer loop spinning without yielding.
        t = kTutoIdleSeconds;
        HideTuto();
    }
}

void GamePanel::OnClickHomeButton() {
    if (m_levelIsFinished || !CanClick()) return;
    GameManager* g = gm();
    if (!g) return;
    g->StopOnGoingLevel();
    // Blocks a second click while the screen fades and lets the hint routine run out.
    m_levelIsFinished = true;
    // The callback runs later, when the panel or the game manager may be gone, so it holds Refs
    // and checks each one separately.
    eng::Ref<GamePanel> self(this);
    eng::Ref<GameManager> gref(g);
    menu::FadeThen([self, gref] {
        GamePanel* p = self.get();
        if (MainSceneUIManager* ui = p ? p->UIManager() : nullptr) menu::OpenHome(*ui);
        if (GameManager* m = gref.get()) m->BackToHome();
    });
}

// The flag and the hint are dealt with even when the panel is hidden; only opening a result screen
// needs it to be shown. The new win panel needs both the config cohort and its registration,
// otherwise a win goes to the popup. If the fitting popup is not registered, nothing opens.
void GamePanel::OnLevelEnd(bool win) {
    m_levelIsFinished = true;
    StopRoutine(m_tutoRoutine);
    HideTuto();
    if (!object().activeInHierarchy()) return;
    AUIManager* ui = UIManager();
    if (!ui) return;
    const GameConfig* c = config();
    if (win && c && c->game.cohortNewWinPanel != 0 && ui->panels().count(typeid(WinPanel))) {
        // The top bar leaves upwards, then the win panel takes the screen.
        m_topSlide.Kill();
        if (eng::RectTransform* top = m_topContainer) {
            eng::Ref<eng::RectTransform> t(top);
            // Starts from the current height, because a very short race can end while the slide-in
            // is still running.
            const float from = top->anchoredPosition.y, to = m_topContainerYPos + kTopSlide;
            m_topSlide = eng::Tweens::Value(from, to, 0.3f, [t](float y) {
                             if (auto* r = t.get()) r->anchoredPosition.y = y;
                         })
                             .SetEase(eng::Ease::OutBack)
                             .SetLink(&top->object());
        }
        m_endRoutine = StartRoutine(OpenWinPanelLater());
        return;
    }
    if (win) {
        if (ui->popups().count(typeid(WinPopup))) ui->OpenPopup<WinPopup>();
    } else if (ui->popups().count(typeid(LosePopup))) {
        ui->OpenPopup<LosePopup>();
    }
}

eng::Routine GamePanel::OpenWinPanelLater() {
    // As long as the upward slide in OnLevelEnd, so change both together. The manager is looked up
    // again afterwards, since it may have gone during the wait.
    co_await eng::WaitSeconds(0.3);
    if (AUIManager* ui = UIManager()) ui->OpenPanel<WinPanel>();
}
