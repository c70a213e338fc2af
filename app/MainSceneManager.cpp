/*
 * Brings the main scene up when both the application and the configuration are ready, and carries
 * rewarded-video requests with game time stopped. Awake hands over to the start scene if start-up
 * has not run; otherwise Start reaches InitMainPanel directly or through the configuration's
 * event. A video request begins in ShowRewardedVideo and ends in OnRewardedVideoStatus or
 * OnProcessingPopupDismissed. These share the running and opened flags, the saved time scale and
 * the stored callback, and whichever ends the request restores the time scale and clears the
 * running flag before it runs the callback.
 */
#include "app/MainSceneManager.h"

#include <engine/Log.h>
#include <engine/Scene.h>
#include <engine/Time.h>

#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "services/MDMediation.h"
#include "ui/AUIManager.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"

MainSceneUIManager* MainSceneManager::UI() const {
    // The main scene's UI manager is always a MainSceneUIManager.
    return reinterpret_cast<MainSceneUIManager*>(m_UIManager);
}

void MainSceneManager::Awake() {
    if (!ApplicationManager::isInitialized()) {
        // Opened without the start scene: go through start-up first.
        eng::Scenes::Load(static_cast<int>(Scene::InitScene));
        return;
    }
    ApplicationManager::SetCurrentSceneManager(this);
    if (m_UIManager) m_UIManager->SetSceneManager(this);
}

void MainSceneManager::Start() {
    if (!ApplicationManager::isInitialized()) return;
    GameConfig& config = ApplicationManager::config();
    if (config.isInitialized) {
        InitMainPanel();
    } else {
        // The event can fire after this manager is gone, so the listener holds a reference it
        // checks rather than a bare this.
        eng::Ref<MainSceneManager> self(this);
        m_configListener = config.onInitialized.Add([self] {
            if (auto* m = self.get()) m->InitMainPanel();
        });
    }
}

void MainSceneManager::InitMainPanel() {
    if (m_mainPanelOpened) return;
    m_mainPanelOpened = true;
    eng::LogInfo("MainScene ready");
    // The next level is built behind the menu; it plays its environment's ambience.
    if (!gameManager) gameManager = Singleton<GameManager>::Instance();
    if (MainSceneUIManager* ui = UI(); ui && ui->FindPanelByClassName("MainPanel")) {
        menu::OpenHome(*ui);
    }
    gameManager->LoadNextLevel();
    onMainPanelOpened.Raise();
}

void MainSceneManager::OnQuit() { ApplicationManager::Quit(); }

void MainSceneManager::OnDestroy() {
    // Cleared only while it still points here, so a manager that has registered since keeps its
    // place.
    if (ApplicationManager::currentSceneManager == this) ApplicationManager::SetCurrentSceneManager(nullptr);
    if (m_configListener && ApplicationManager::isInitialized()) ApplicationManager::config().onInitialized.Remove(m_configListener);
}

bool MainSceneManager::ShowRewardedVideo(std::function<void(RewardedVideoEvent)> callback, const std::string& placement) {
    eng::LogInfo("SHOW REWARDED VIDEO CALLED:)");
    if (!ApplicationManager::canWatchRewardedVideo() || m_rewardedVideoRunning) return false;
    eng::LogInfo("CAN WATCH REWARDED VIDEO :)");
    (void)placement;  // offers are told apart by the caller; the mediation gets empty placement texts
    // Set before the request goes out, because OnRewardedVideoStatus drops any status that arrives
    // while this is false.
    m_rewardedVideoRunning = true;
    m_videoOpened = false;
    m_rewardedCallback = std::move(callback);
    m_timeScaleBeforeVideo = eng::Time::TimeScale();
    eng::Time::SetTimeScale(0.f);
    if (m_UIManager) m_UIManager->OpenProcessingPopup("Loading ad");
    eng::Ref<MainSceneManager> self(this);
    MDMediation::ShowRewarded(
        [self](const std::string& status, const std::string&, int) {
            if (MainSceneManager* m = self.get()) m->OnRewardedVideoStatus(status);
            else eng::Time::SetTimeScale(1.f);  // the scene went away mid-video: never leave the game frozen
        },
        "", "", 0);
    return true;
}

void MainSceneManager::OnProcessingPopupDismissed() {
    // Once the video has opened, dismissing the popup no longer ends the request; only a later
    // status does.
    if (!m_rewardedVideoRunning || m_videoOpened) return;
    eng::LogInfo("Rewarded video request left by the player");
    eng::Time::SetTimeScale(m_timeScaleBeforeVideo);
    m_rewardedVideoRunning = false;
    // Moved out first, so the callback may itself request another video without overwriting the
    // function being run.
    std::function<void(RewardedVideoEvent)> cb = std::move(m_rewardedCallback);
    m_rewardedCallback = nullptr;
    if (cb) cb(RewardedVideoEvent::Failed);
}

void MainSceneManager::OnRewardedVideoStatus(const std::string& status) {
    if (!m_rewardedVideoRunning) return;  // given up already
    if (m_UIManager) m_UIManager->CloseProcessingPopup();
    // The placeholder video plays inside the game: time stays stopped until the outcome is known.
    if (status == "succeeded") {
        // "succeeded" means the video opened, not that it was watched. The request stays open for
        // a further status, where "success" grants the reward and anything else reports Failed.
        m_videoOpened = true;
        return;
    }
    eng::Time::SetTimeScale(m_timeScaleBeforeVideo);
    m_rewardedVideoRunning = false;
    std::function<void(RewardedVideoEvent)> cb = std::move(m_rewardedCallback);
    m_rewardedCallback = nullptr;
    if (status == "success") {
        eng::LogInfo("FIND REWARDED VIDS :)");
        if (cb) cb(RewardedVideoEvent::Rewarded);
    } else {
        eng::LogInfo("DIDN'T FIND REWARDED VIDS !!!!!!!!!!!!!!!!! :(");
        if (cb) cb(RewardedVideoEvent::Failed);
    }
}
