#pragma once
// Base of the per-scene managers: the scene's UI stack manager, the scene build indexes and what the
// menus ask of the scene (leaving the game, rewarded videos). The concrete managers live with the
// start-up wiring in app/; menus see only this.
#include <functional>
#include <string>

#include <engine/Component.h>

class AUIManager;

// The outcome of a rewarded video, as the menus receive it.
enum class RewardedVideoEvent { Opened = 0, Closed = 1, Rewarded = 2, Failed = 3 };

class ASceneManager : public eng::Component {
public:
    enum class Scene { InitScene = 0, MainScene = 1 };

    AUIManager* UI() const { return m_UIManager; }
    void SetUIManager(AUIManager* ui) { m_UIManager = ui; }

    // Leaves the application (through its quit path, which saves).
    virtual void OnQuit();
    // Offers a rewarded video. False when none can be watched (the callback never runs); otherwise
    // the callback runs exactly once with Rewarded (watched to the end) or Failed.
    virtual bool ShowRewardedVideo(std::function<void(RewardedVideoEvent)> callback, const std::string& placement) {
        (void)callback;
        (void)placement;
        return false;
    }
    virtual bool rewardedVideoRunning() const { return false; }
    // The player dismissed the processing message (back) while it covered the screen.
    virtual void OnProcessingPopupDismissed() {}

protected:
    AUIManager* m_UIManager = nullptr;
};
