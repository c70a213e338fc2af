#pragma once
// The notices that the garage or the tournament has just been unlocked, opened by the main menu's
// unlock ceremonies. OK plays the closing move; its end runs onClosePopupAction, whose owner (the main
// menu) closes the notice and leads into the new screen.
#include <string>

#include <engine/Event.h>
#include <engine/Routine.h>

#include "ui/MenuElement.h"

namespace eng {
class Object;
class Text;
}  // namespace eng

class AUnlockNoticePopup : public AMenuClosablePopup {
public:
    static constexpr float kCloseSeconds = 0.3f;

    PushButton* m_okBtn = nullptr;
    eng::Object* m_box = nullptr;  // scaled by the opening and closing moves
    eng::Object* m_openPS = nullptr;  // burst when shown
    eng::Object* m_badge = nullptr;   // the unlocked screen's symbol, punched when shown
    eng::Event<> onClosePopupAction;

    void LaunchClosePopUp();
    void OnClickOkBtn() { LaunchClosePopUp(); }
    // End of the closing move.
    void OnCloseAE();

    void Awake() override;
    void OnEnable() override;

    template <class T>
    static T* Build(eng::Object* canvas, const std::string& title, const std::string& message, const std::string& okName,
                    const char* glyph) {
        eng::Object* root = MakeLayout(canvas, T::kObjectName, title, message, glyph);
        T* p = root->AddComponent<T>();
        Wire(p, root, okName);
        return p;
    }

private:
    static eng::Object* MakeLayout(eng::Object* canvas, const char* name, const std::string& title, const std::string& message,
                                   const char* glyph);
    static void Wire(AUnlockNoticePopup* p, eng::Object* root, const std::string& okName);
    eng::Routine CloseMove();
    eng::RoutineHandle m_closing;
};

class UnlockGaragePopup : public AUnlockNoticePopup {
public:
    static constexpr const char* kObjectName = "UnlockGaragePopup";
};

class UnlockTournamentPopup : public AUnlockNoticePopup {
public:
    static constexpr const char* kObjectName = "UnlockTournamentPopup";
};
