#pragma once
// Base of the overlays above the panels (money counter, options bar). The stack never hides them;
// only Visible changes, which concrete canvases animate.
#include <typeindex>

#include <engine/Component.h>

class AUIManager;

class AUITopCanvas : public eng::Component {
public:
    AUIManager* UIManager() const { return m_UIManager; }
    void SetUIManager(AUIManager* manager) { m_UIManager = manager; }

    virtual bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual std::type_index GetType() const { return typeid(*this); }

protected:
    bool m_visible = false;

private:
    AUIManager* m_UIManager = nullptr;
};
