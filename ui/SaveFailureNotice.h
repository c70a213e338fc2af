#pragma once
// Tells the player, once per failing streak, that progress cannot be saved (a full disk, a read-only
// data folder). The notice waits for the main menu with no popup open, so it never cuts into a race
// or a result screen.
#include <string>

#include <engine/Component.h>
#include <engine/Event.h>

class MainSceneUIManager;

class SaveFailureNotice : public eng::Component {
public:
    static constexpr const char* kTitle = "PROGRESS NOT SAVED";

    MainSceneUIManager* ui = nullptr;
    bool pending() const { return m_pending; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool m_pending = false;
    eng::ListenerId m_listener = 0;
};
