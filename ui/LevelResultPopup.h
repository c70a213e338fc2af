#pragma once
// Stand-ins for the win and lose flows: a popup over the race HUD with the result and one button.
// "NEXT" builds the next level, "RETRY" the same one again, behind the screen fade; the start screen
// then waits for a tap. Under the autopilot the button presses itself after a moment.
#include <string>

#include <engine/Object.h>
#include <engine/Routine.h>

#include "ui/AUIPopup.h"

class GameManager;
class PushButton;
namespace eng {
class Text;
}

class LevelResultPopup : public AUIPopup {
public:
    static constexpr float kAutoContinueSeconds = 1.5f;

    PushButton* m_continueButton = nullptr;
    eng::Text* m_title = nullptr;

    template <class T>
    static T* Build(eng::Object* canvas, GameManager* gm) {
        eng::Object* root = MakeRoot(canvas, T::kName);
        T* p = root->AddComponent<T>();
        p->Setup(gm, T::kTitle, T::kButton, T::kWon);
        return p;
    }

    virtual bool won() const = 0;
    // Leaves the result: the next level (won) or the same one (lost), behind the fade.
    void Continue();
    bool continuing() const { return m_continuing; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

protected:
    void Setup(GameManager* gm, const char* title, const char* button, bool won);

private:
    static eng::Object* MakeRoot(eng::Object* canvas, const char* name);
    void BuildNext();
    eng::Routine AutoContinue();

    eng::Ref<GameManager> m_gm;
    eng::RoutineHandle m_auto;
    eng::ListenerId m_clickListener = 0;
    bool m_continuing = false;
};

class LevelCompletePopup : public LevelResultPopup {
public:
    static constexpr const char* kName = "LevelCompletePopup";
    static constexpr const char* kTitle = "LEVEL COMPLETE";
    static constexpr const char* kButton = "NEXT";
    static constexpr bool kWon = true;
    bool won() const override { return true; }
};

class TryAgainPopup : public LevelResultPopup {
public:
    static constexpr const char* kName = "TryAgainPopup";
    static constexpr const char* kTitle = "TRY AGAIN";
    static constexpr const char* kButton = "RETRY";
    static constexpr bool kWon = false;
    bool won() const override { return false; }
};
