#pragma once
// Manager of the main scene: registers itself with the application manager and opens the main panel
// once the configuration has its remote values.
#include <functional>
#include <string>

#include <engine/Event.h>

#include "core/ASceneManager.h"

class GameManager;
class MainSceneUIManager;

class MainSceneManager : public ASceneManager {
public:
    GameManager* gameManager = nullptr;

    MainSceneUIManager* UI() const;
    void OnQuit() override;

    // Offers a rewarded video. False when none can be watched (no pause, the callback never runs);
    // otherwise game time stops, "Loading ad" covers the screen, and the callback runs exactly once
    // with Rewarded (watched to the end) or Failed. Grant the reward only on Rewarded.
    bool ShowRewardedVideo(std::function<void(RewardedVideoEvent)> callback, const std::string& placement) override;
    bool rewardedVideoRunning() const override { return m_rewardedVideoRunning; }
    bool mainPanelOpened() const { return m_mainPanelOpened; }
    // Back while "Loading ad" covers the screen gives the request up: game time runs again and the
    // caller hears Failed once; a late answer of the video service is ignored.
    void OnProcessingPopupDismissed() override;

    // Raised once per main scene when its main panel opens (the scene is ready for play).
    static inline eng::Event<> onMainPanelOpened;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void InitMainPanel();
    void OnRewardedVideoStatus(const std::string& status);
    bool m_mainPanelOpened = false;
    bool m_rewardedVideoRunning = false;
    bool m_videoOpened = false;
    float m_timeScaleBeforeVideo = 1.f;
    std::function<void(RewardedVideoEvent)> m_rewardedCallback;
    eng::ListenerId m_configListener = 0;
};
