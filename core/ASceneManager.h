#pragma once
// Base of the per-scene managers: the scene's UI stack manager and the scene build indexes.
#include <engine/Component.h>

class AUIManager;

class ASceneManager : public eng::Component {
public:
    enum class Scene { InitScene = 0, MainScene = 1 };

    AUIManager* UI() const { return m_UIManager; }
    void SetUIManager(AUIManager* ui) { m_UIManager = ui; }

protected:
    AUIManager* m_UIManager = nullptr;
};
