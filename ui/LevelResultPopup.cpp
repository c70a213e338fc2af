/*
 * Shows a race's result with one button and swaps the level behind the screen fade when it is
 * pressed. Build, in the header, calls MakeRoot, adds the component and then runs Setup, which
 * finds the title by its place in that tree and makes the button. OnEnable arms the popup for one
 * use; Continue spends it and leads to BuildNext.
 */
#include "ui/LevelResultPopup.h"

#include <engine/Log.h>
#include <engine/ui/Image.h>
#include <engine/ui/Text.h>

#include "race/GameManager.h"
#include "race/RaceRun.h"
#include "track/effects/FXManager.h"
#include "ui/PushButton.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

eng::Object* LevelResultPopup::MakeRoot(eng::Object* canvas, const char* name) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeStretched(name, canvas);
    root->SetActive(false);
    UiFactory::AddImage(root, st.resultDim);  // dims the race and takes the touches
    eng::Object* box = UiFactory::MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {900.f, 520.f});
    UiFactory::AddImage(box, st.panel, st.popupRadius);
    eng::Object* title = UiFactory::MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {820.f, 140.f}, {0.f, -120.f});
    UiFactory::AddText(title, "", st.titleFont, st.gold, true);
    return root;
}

void LevelResultPopup::Setup(GameManager* gm, const char* title, const char* button, bool wonRace) {
    const UiStyle& st = UiStyle::Get();
    m_gm = gm;
    // Relies on MakeRoot's order: the box is the root's first child and the title the box's first.
    // Without a box the button goes on the root.
    eng::Transform* box = object().transform().childCount() > 0 ? object().transform().GetChild(0) : nullptr;
    if (box && box->childCount() > 0) {
        m_title = box->GetChild(0)->object().GetComponent<eng::Text>();
        if (m_title) m_title->text = title;
    }
    m_continueButton = UiFactory::MakeButton(std::string(wonRace ? "WinPopup" : "LosePopup") + "_Continue",
                                             box ? &box->object() : &object(), {0.5f, 0.f}, {420.f, st.buttonHeight},
                                             {0.f, 130.f}, button, wonRace ? st.success : st.danger);
}

void LevelResultPopup::Awake() {
    if (m_continueButton) m_clickListener = m_continueButton->onClick.Add([this] { Continue(); });
}

void LevelResultPopup::OnDestroy() {
    // The listener captures `this`, so it must not outlive the popup.
    if (m_continueButton) m_continueButton->onClick.Remove(m_clickListener);
}

void LevelResultPopup::OnEnable() {
    AUIPopup::OnEnable();
    m_continuing = false;
    StopRoutine(m_auto);
    if (RaceRunConfigured() && CurrentRaceRun().autoplay) m_auto = StartRoutine(AutoContinue());
}

eng::Routine LevelResultPopup::AutoContinue() {
    co_await eng::WaitSeconds(kAutoContinueSeconds);
    Continue();
}

// The flag lets one press through per showing, whether from the player or the autopilot.
void LevelResultPopup::Continue() {
    if (m_continuing) return;
    m_continuing = true;
    StopRoutine(m_auto);
    // The fade may outlast the popup; then no level is built, but the fade-out still runs and the
    // screen does not stay dark.
    eng::Ref<LevelResultPopup> self(this);
    auto next = [self] {
        if (LevelResultPopup* p = self.get()) p->BuildNext();
        if (FXManager* fx = FXManager::Instance) fx->FadeOut();
    };
    FXManager* fx = FXManager::Instance;
    if (fx && !fx->fadeShown()) {
        // Set before FadeIn so the action is in place whenever the fade ends.
        FXManager::onFadeInFinishedAction = next;
        fx->FadeIn();
    } else {
        next();
    }
}

void LevelResultPopup::BuildNext() {
    Close();
    GameManager* gm = m_gm.get();
    if (!gm) {
        eng::LogWarning("Result popup: no game manager to build the next level");
        return;
    }
    gm->RemoveCurrentLevel();
    // Only a loss outside a tournament repeats: index 3 loads level 3 again, while a negative
    // index has nothing to repeat and moves on.
    if (won() || GameManager::isInTournament() || gm->currentLevelIndex() < 0) {
        gm->LoadNextLevel();
    } else {
        gm->LoadLevel(gm->currentLevelIndex());
        gm->gameState = GameState::InMenu;
    }
}
