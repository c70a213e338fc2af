/*
 * Offers a retry or the way home after a lost race, and also holds the yes/no popup that quits the
 * application. Both buttons of LosePopup lock further clicks and call Close; m_retry then tells
 * OnClose whether to restart the race while the box shrinks or to fade and return to the menu.
 * OnEnable clears the flags, so each showing starts afresh. LeaveGamePopup leaves the button
 * handling to its base and adds the quit and the close.
 */
#include "ui/LosePopup.h"

#include <engine/Log.h>
#include <engine/Transform.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>
#include <engine/tween/Tween.h>

#include "core/ApplicationManager.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "ui/GamePanel.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

namespace {
// Counted from the moment the popup is enabled.
constexpr float kAutoLeaveSeconds = 1.f;
}

LosePopup* LosePopup::Build(eng::Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched("LosePopup", canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {980.f, 640.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    eng::Object* title = UiFactory::MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 120.f}, {0.f, -100.f});
    UiFactory::AddText(title, "TRY AGAIN?", st.titleFont * 1.2f, st.danger, true);
    eng::Object* reason = UiFactory::MakeRect("Reason", box, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 70.f}, {0.f, -200.f});
    eng::Text* reasonText = UiFactory::AddText(reason, "", 44.f, st.text, true);
    auto* p = root->AddComponent<LosePopup>();
    p->m_box = box;
    p->m_reasonText = reasonText;
    p->m_RetryVIPBtn = UiFactory::MakeButton("LosePopup_RetryBtn", box, {0.5f, 0.f}, {560.f, 170.f}, {0.f, 300.f}, "RETRY",
                                             st.success);
    p->m_RetryVIPBtn->isScalingSlowly = true;
    p->m_RetryVIPBtn->m_slowScaleTargetScale = 1.06f;
    // Kept because OnEnable rewrites the label each time; it stays null if the button has no text,
    // and is tested there.
    if (!p->m_RetryVIPBtn->m_texts.empty()) p->m_retryText = p->m_RetryVIPBtn->m_texts[0];
    p->m_homeBtn = UiFactory::MakeButton("LosePopup_HomeBtn", box, {0.5f, 0.f}, {360.f, 110.f}, {0.f, 110.f}, "HOME",
                                         eng::ColorFromHex("#3A4A5C"));
    p->m_blockClickGO = UiFactory::MakeBlocker(root);
    return p;
}

// Searches the scene only when the stored manager is unset or gone. The search can find nothing
// too, so callers must allow for null.
GameManager* LosePopup::gm() const {
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}

void LosePopup::Awake() {
    // Not the closable base's creation: its close button is not wired here.
    AUIPopup::Awake();
    ListenClick(m_RetryVIPBtn, [this] { OnClickRetryVIP(); });
    ListenClick(m_homeBtn, [this] { OnClickHome(); });
}

void LosePopup::OnEnable() {
    AMenuClosablePopup::OnEnable();
    SetCanClick(true);
    m_retry = false;
    m_leaving = false;
    if (m_RetryVIPBtn) m_RetryVIPBtn->object().SetActive(true);
    GameManager* g = gm();
    // With no level the popup falls back to plain "RETRY" and the stuck-car reason.
    Level* level = g ? g->currentLevel.get() : nullptr;
    if (m_retryText) m_retryText->text = level && level->checkpointSet ? "RETRY FROM CHECKPOINT" : "RETRY";
    // The 21-character checkpoint label needs the smaller size to fit the 560-wide button.
    if (m_retryText) m_retryText->fontSize = level && level->checkpointSet ? 46.f : 72.f;
    if (m_reasonText)
        m_reasonText->text = level && level->lostToOpponent() ? "An opponent reached the finish first" : "Your car got stuck";
    menu::PopIn(m_box, 0.7f);
    StopRoutine(m_auto);
    if (menu::Autopiloted()) m_auto = StartRoutine(AutoLeave());
}

void LosePopup::OnClickRetryVIP() {
    if (!CanClick()) return;
    SetCanClick(false);
    // Set before Close, since OnClose reads it to choose between the race and the menu.
    m_retry = true;
    Close();
}

void LosePopup::OnClickHome() {
    if (!CanClick()) return;
    SetCanClick(false);
    Close();
}

// A retry for callers in code: it takes the same path as the button but does not look at the click
// lock.
void LosePopup::RetryLevel() {
    m_retry = true;
    Close();
}

void LosePopup::Close() { OnClose(); }

// A retry starts the shrink and the new attempt together, then clears m_retry so the choice does
// not leak into a later close. Otherwise m_leaving lets the trip home start once; further closes
// during the fade are ignored until the next OnEnable.
void LosePopup::OnClose() {
    AClosablePopup::OnClose();
    if (m_retry) {
        StopRoutine(m_hide);
        m_hide = StartRoutine(HideMove());
        Retry();
        m_retry = false;
        return;
    }
    if (m_leaving) return;
    m_leaving = true;
    SetCanClick(false);
    // The popup may be destroyed before the fade calls back, so it is looked up again there
    // instead of being captured as a raw pointer.
    eng::Ref<LosePopup> self(this);
    menu::FadeThen([self] {
        LosePopup* p = self.get();
        if (!p) return;
        p->object().SetActive(false);
        menu::HomeWithNextLevel(p->UIManager(), p->gm());
    });
}

// With a checkpoint the same level goes on: the car is placed there and the race waits for input.
// Without one the game panel is reset and the whole level restarts.
void LosePopup::Retry() {
    MainSceneUIManager* ui = UIManager();
    // Hidden only if the manager has this canvas registered.
    if (ui && ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->HideTopCanvas<MoneyTopCanvas>();
    GameManager* g = gm();
    Level* level = g ? g->currentLevel.get() : nullptr;
    if (!g) return;
    if (level && level->checkpointSet) {
        level->SpawnVehicleAtCheckpoint();
        g->gameState = GameState::InGame;
        g->WaitForInput();
    } else {
        if (ui) ui->GetPanel<GamePanel>()->OnRetry();
        g->RestartLevel();
    }
}

// The object stays active until the shrink ends, because switching it off sooner would cut the
// animation short.
eng::Routine LosePopup::HideMove() {
    if (m_box) eng::Tweens::Scale(m_box->transform(), 0.f, kHideSeconds).SetEase(eng::Ease::InBack);
    co_await eng::WaitSeconds(kHideSeconds);
    OnHideAnimationFinishedAE();
}

void LosePopup::OnHideAnimationFinishedAE() { object().SetActive(false); }

eng::Routine LosePopup::AutoLeave() {
    // Unattended runs go home after a loss, so each start from the menu is one race.
    co_await eng::WaitSeconds(kAutoLeaveSeconds);
    // Goes through the button's handler, so it does nothing if a choice has already locked the
    // clicks.
    OnClickHome();
}

// ---- Leave the game ---------------------------------------------------------------------------------

LeaveGamePopup* LeaveGamePopup::Build(eng::Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched("LeaveGamePopup", canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 460.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    eng::Object* title = UiFactory::MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {800.f, 110.f}, {0.f, -100.f});
    UiFactory::AddText(title, "LEAVE THE GAME?", st.titleFont, st.gold, true);
    auto* p = root->AddComponent<LeaveGamePopup>();
    p->m_acceptButton = UiFactory::MakeButton("LeaveGamePopup_YesBtn", box, {0.5f, 0.f}, {340.f, st.buttonHeight},
                                              {-200.f, 120.f}, "YES", st.danger);
    p->m_declineButton = UiFactory::MakeButton("LeaveGamePopup_NoBtn", box, {0.5f, 0.f}, {340.f, st.buttonHeight},
                                               {200.f, 120.f}, "NO", st.success);
    return p;
}

// The base finishes its own handling of the answer before the application is told to quit.
void LeaveGamePopup::OnAcceptButtonPressed() {
    AMenuConfirmPopup::OnAcceptButtonPressed();
    ApplicationManager::Quit();
}

// Pressing NO sets m_closing and calls Close; if that reports a decline again, the second call
// stops at the flag instead of closing forever. A popup already switched off is not closed again.
void LeaveGamePopup::OnDeclineButtonPressed() {
    AMenuConfirmPopup::OnDeclineButtonPressed();
    // Declining closes the popup; closing counts as declining, so the close does not come back here.
    if (m_closing || !object().activeSelf()) return;
    m_closing = true;
    Close();
    m_closing = false;
}
