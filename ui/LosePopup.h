#pragma once
// Over the race HUD when a race is lost: try again at once (from the last checkpoint passed, or from
// the start), or go home with the level rebuilt. And the confirmation shown by back on the root
// screen, whose accept ends the game through its quit path.
#include <engine/Routine.h>

#include "ui/MenuElement.h"

class GameManager;
namespace eng {
class Object;
class Text;
}  // namespace eng

class LosePopup : public AMenuClosablePopup {
public:
    static constexpr float kHideSeconds = 0.3f;

    PushButton* m_RetryVIPBtn = nullptr;
    PushButton* m_homeBtn = nullptr;
    eng::Object* m_box = nullptr;
    eng::Text* m_reasonText = nullptr;
    eng::Text* m_retryText = nullptr;
    bool m_retry = false;

    static LosePopup* Build(eng::Object* canvas);
    void SetGameManager(GameManager* gm) { m_gm = gm; }

    void OnClickRetryVIP();
    void OnClickHome();
    void RetryLevel();
    void Retry();
    void OnHideAnimationFinishedAE();
    // Runs OnClose only: the popup hides itself at the end of its closing move, or on the way home.
    void Close() override;
    void OnClose() override;

    // The close button of the base is not wired: the way out is home (or back).
    void Awake() override;
    void OnEnable() override;

private:
    GameManager* gm() const;
    eng::Routine HideMove();
    eng::Routine AutoLeave();
    eng::Ref<GameManager> m_gm;
    eng::RoutineHandle m_hide, m_auto;
    bool m_leaving = false;
};

class LeaveGamePopup : public AMenuConfirmPopup {
public:
    static LeaveGamePopup* Build(eng::Object* canvas);
    void OnAcceptButtonPressed() override;
    void OnDeclineButtonPressed() override;

private:
    bool m_closing = false;
};
