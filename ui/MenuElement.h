#pragma once
// What every menu panel and popup shares: the stack seen as the main scene's, a click guard with its
// full-screen blocker, button handlers that live exactly as long as the element, and the screen fade
// that joins races and menus.
//
// CanClick is false while an animated step runs; a handler checks it first, so a second tap during
// an animation (or a double tap) never starts a second step.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <engine/Object.h>

#include "core/ASceneManager.h"
#include "ui/AUIManager.h"
#include "ui/PushButton.h"

class Random;
class GameManager;

namespace menu {
// Runs `inDark` once the screen fade has covered the screen, then uncovers it. Without a fade (tests,
// tools) `inDark` runs at once.
void FadeThen(std::function<void()> inDark);
// A popup's box grows in from `fromScale` with a small overshoot.
void PopIn(eng::Object* box, float fromScale);
// The main menu becomes the current panel and the root everything returns to.
void OpenHome(MainSceneUIManager& ui);
// Home with the next level built behind the menu (the current one removed): where every finished
// race's flow ends.
void HomeWithNextLevel(MainSceneUIManager* ui, GameManager* gm);
// Opens the information popup with a title and a message; logs when the stack has none.
void ShowInformation(MainSceneUIManager& ui, const std::string& title, const std::string& message);
// The menus' own random draws (gifts, gauge items): drawing them never shifts the race's draws,
// and a seeded run draws the same menu items.
::Random& Rng();
// True when the autopilot drives the menus (unattended runs press the buttons themselves).
bool Autopiloted();
}  // namespace menu

template <class Base>
class MenuElement : public Base {
public:
    // Full-screen blocker shown while clicks are refused. Optional.
    eng::Object* m_blockClickGO = nullptr;

    // The owning stack as the main scene's; null under a stack of another class.
    MainSceneUIManager* UIManager() const { return dynamic_cast<MainSceneUIManager*>(Base::UIManager()); }

    bool CanClick() const { return m_canClick; }
    void SetCanClick(bool can) {
        m_canClick = can;
        if (m_blockClickGO) m_blockClickGO->SetActive(!can);
    }

    void OnDestroy() override {
        for (auto& [button, id] : m_buttonListeners)
            if (PushButton* b = button.get()) b->onClick.Remove(id);
        m_buttonListeners.clear();
        Base::OnDestroy();
    }

protected:
    // Asks for a rewarded video with clicks blocked meanwhile; `answered` hears the outcome while this
    // element lives, and clicks are free again before it runs. False (clicks free again at once) when
    // no video can be watched.
    bool AskRewardedVideo(const std::string& placement, std::function<void(RewardedVideoEvent)> answered) {
        MainSceneUIManager* ui = UIManager();
        ASceneManager* scene = ui ? ui->sceneManager() : nullptr;
        if (!scene) return false;
        SetCanClick(false);
        eng::Ref<MenuElement> self(this);
        const bool asked = scene->ShowRewardedVideo(
            [self, answered = std::move(answered)](RewardedVideoEvent e) {
                MenuElement* m = self.get();
                if (!m) return;
                m->SetCanClick(true);
                if (answered) answered(e);
            },
            placement);
        if (!asked) SetCanClick(true);
        return asked;
    }
    // Subscribes a handler to a button's onClick until this element is destroyed.
    void ListenClick(PushButton* button, std::function<void()> handler) {
        if (!button) return;
        m_buttonListeners.emplace_back(eng::Ref<PushButton>(button), button->onClick.Add(std::move(handler)));
    }

private:
    bool m_canClick = true;
    std::vector<std::pair<eng::Ref<PushButton>, eng::ListenerId>> m_buttonListeners;
};

using AMenuPanel = MenuElement<AUIPanel>;
using AMenuPopup = MenuElement<AUIPopup>;
using AMenuClosablePopup = MenuElement<AClosablePopup>;
using AMenuConfirmPopup = MenuElement<AConfirmPopup>;
