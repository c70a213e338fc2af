/*
 * Makes the manager the application's current one in Awake and opens the main panel from Start, at
 * once or when the configuration reports that it is initialized. If the application manager is not
 * initialized, Awake loads the start scene instead and Start does nothing. OnDestroy undoes both
 * registrations.
 */
#include "core/MainSceneManager.h"

#include <engine/Log.h>
#include <engine/Scene.h>

#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "core/sound/SoundManager.h"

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
}

void MainSceneManager::Start() {
    // Awake's early return does not stop Start from being called, so the check is needed again.
    if (!ApplicationManager::isInitialized()) return;
    GameConfig& config = ApplicationManager::config();
    if (config.isInitialized) {
        InitMainPanel();
    } else {
        // The callback looks the manager up when it fires and does nothing if it is gone.
        eng::Ref<MainSceneManager> self(this);
        m_configListener = config.onInitialized.Add([self] {
            if (auto* m = self.get()) m->InitMainPanel();
        });
    }
}

void MainSceneManager::InitMainPanel() {
    // Keeps the event to one raise per manager, even if the configuration reports again.
    if (m_mainPanelOpened) return;
    m_mainPanelOpened = true;
    eng::LogInfo("MainScene ready");
    // The first campaign level is built behind the menu in its environment; its ambience plays.
    const GameAssets& assets = ApplicationManager::assets();
    if (!assets.listEnviroRealist.empty())
        Singleton<SoundManager>::Instance()->PlayAmbiance(assets.listEnviroRealist.front().ambianceName, 0.8f);
    onMainPanelOpened.Raise();
}

void MainSceneManager::OnQuit() { ApplicationManager::Quit(); }

void MainSceneManager::OnDestroy() {
    // Another manager may have registered since; its entry must stay.
    if (ApplicationManager::currentSceneManager == this) ApplicationManager::SetCurrentSceneManager(nullptr);
    if (m_configListener && ApplicationManager::isInitialized()) ApplicationManager::config().onInitialized.Remove(m_configListener);
}
