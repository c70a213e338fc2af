#pragma once
// Base of every full-screen page of the UI stack. Shown through AUIManager::OpenPanel; what a panel
// does when shown or hidden goes into OnEnable / OnDisable.
#include <typeindex>

#include <engine/Component.h>

class AUIManager;
class PushButton;

class AUIPanel : public eng::Component {
public:
    PushButton* m_backButton = nullptr;  // optional

    AUIManager* UIManager() const { return m_UIManager; }
    void SetUIManager(AUIManager* manager) { m_UIManager = manager; }

    // Creation step: wires the back button.
    void Awake() override;
    // Destruction step: unwires it.
    void OnDestroy() override;
    virtual void OnBackButtonPressed();
    // The key the stack files this panel under; its own class by default.
    virtual std::type_index GetType() const { return typeid(*this); }
    // False blocks a non-forced Back (the race HUD).
    virtual bool OnBackAction() { return true; }

private:
    AUIManager* m_UIManager = nullptr;
    eng::ListenerId m_backListener = 0;
};
