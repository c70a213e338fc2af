/*
 * Shows a pulsing start prompt over a waiting level and turns a tap into the start of the race.
 * Update polls the game manager every frame, raising the prompt when a level is ready and hiding
 * it when that ends. A finished race puts its result in the same label, and a timed routine then
 * swaps the level, after which polling brings the prompt back.
 */
#include "race/ui/TapToStart.h"

#include <cmath>

#include <engine/Routine.h>
#include <engine/Time.h>
#include <engine/input/Input.h>
#include <engine/render/Font.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "race/GameManager.h"
#include "race/Level.h"
#include "ui/UiStyle.h"

TapToStart* TapToStart::Create(GameManager* gm) {
    eng::Object* root = eng::Object::Create("TapToStartCanvas");
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = eng::ScreenMatchMode::MatchWidthOrHeight;
    canvas->matchWidthOrHeight = 1.f;
    canvas->sortingOrder = 5;
    auto* group = root->AddComponent<eng::CanvasGroup>();
    group->alpha = 0.f;
    // The canvas covers the screen, so it must not swallow touches meant for other UI.
    group->blocksRaycasts = false;

    eng::Object* prompt = eng::Object::Create("Prompt", &root->transform());
    auto* rt = prompt->AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.3f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {1400.f, 160.f};
    auto* text = prompt->AddComponent<eng::Text>();
    text->text = kPrompt;
    text->fontSize = UiStyle::Get().promptFont;
    text->color = UiStyle::Get().text;
    text->font = eng::Font::DefaultBold();

    auto* tap = root->AddComponent<TapToStart>();
    tap->gameManager = gm;
    tap->label = text;
    tap->group = group;
    return tap;
}

void TapToStart::Awake() {
    // The event is static and the lambda holds `this`, so OnDestroy has to remove the listener
    // before the component is gone.
    m_endListener = GameManager::OnLevelEnd.Add([this](bool won) { OnLevelEnd(won); });
}

void TapToStart::OnDestroy() {
    GameManager::OnLevelEnd.Remove(m_endListener);
    m_endListener = 0;
}

bool TapToStart::ready() const {
    const GameManager* gm = gameManager.get();
    if (!gm || gm->gameState != GameState::InMenu || gm->loading()) return false;
    const Level* level = gm->currentLevel.get();
    return level && level->carsSpawned();
}

void TapToStart::Show(const char* text) {
    if (auto* t = label.get()) t->text = text;
    m_showing = true;
    m_pulse = 0.f;
}

void TapToStart::Update() {
    auto* g = group.get();
    if (ready()) {
        // A leftover result text also triggers this. Show resets the pulse to 0, where the cosine
        // is 1, so the prompt starts fully visible.
        if (!m_showing || (label.get() && label->text != kPrompt)) Show(kPrompt);
        m_pulse += eng::Time::UnscaledDeltaTime();
        // Swings between 0.3 and 1, one cycle taking about 1.57 s (2 pi / 4). Unscaled time keeps
        // it moving while the game is paused.
        if (g) g->alpha = 0.65f + 0.35f * std::cos(m_pulse * 4.f);
        // Only a touch that begins now counts; a finger still held from before does not start the
        // race.
        if (eng::Input::touchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began) {
            m_showing = false;
            if (g) g->alpha = 0.f;
            gameManager->StartLevel();
        }
    } else if (m_showing && gameManager && gameManager->gameState != GameState::EndGame) {
        // Not reached in EndGame, so the result stays up until its routine clears it.
        m_showing = false;
        if (g) g->alpha = 0.f;
    }
}

void TapToStart::OnLevelEnd(bool won) {
    if (!handlesResult) return;
    Show(won ? "LEVEL COMPLETE" : "LEVEL FAILED");
    if (auto* g = group.get()) g->alpha = 1.f;
    // Drops a wait still running, so two level ends close together do not load two levels.
    StopRoutine(m_next);
    m_next = StartRoutine(NextLevelAfterResult());
}

eng::Routine TapToStart::NextLevelAfterResult() {
    co_await eng::WaitSeconds(kResultSeconds);
    m_showing = false;
    if (auto* g = group.get()) g->alpha = 0.f;
    // The win and lose flows take this over once they exist.
    if (GameManager* gm = gameManager.get()) {
        gm->RemoveCurrentLevel();
        gm->LoadNextLevel();
    }
}
