#pragma once
// Manager of the main scene: registers itself with the application manager and opens the main panel
// once the configuration has its remote values.
#include <engine/Event.h>

#include "core/ASceneManager.h"

class GameManager;
class MainSceneUIManager;

class MainSceneManager : public ASceneManager {
public:
    GameManager* gameManager = nullptr;

    MainSceneUIManager* UI() const;
    void OnQuit();
    bool mainPanelOpened() const { return m_mainPanelOpened; }

    // Raised once per main scene when its main panel opens (the scene is ready for play).
    static inline eng::Event<> onMainPanelOpened;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void InitMainPanel();
    bool m_mainPanelOpened = false;
    eng::ListenerId m_configListener = 0;
};
