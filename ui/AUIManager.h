#pragma once
// The UI stack of one canvas: panels (one current, with a history), popups (at most one active) and
// top canvases, each registered once under its class. Asking for a class that is not registered
// throws UIStackError with a message naming the manager's class and the requested class.
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <engine/Component.h>
#include <engine/Event.h>

#include "ui/AUIPanel.h"
#include "ui/AUIPopup.h"
#include "ui/AUITopCanvas.h"
#include "ui/UIStackError.h"

class ASceneManager;
namespace eng {
class Canvas;
}

class AUIManager : public eng::Component {
public:
    // A stack over a list, bottom first.
    template <class T>
    class Stack {
    public:
        std::vector<T> list;
        int Count() const { return static_cast<int>(list.size()); }
        const T& operator[](int i) const { return list[static_cast<size_t>(i)]; }
        auto begin() const { return list.begin(); }
        auto end() const { return list.end(); }
        void Push(T item) { list.push_back(std::move(item)); }
        // The last item, removed; empty when there is none.
        std::optional<T> Pop() {
            if (list.empty()) return std::nullopt;
            T v = std::move(list.back());
            list.pop_back();
            return v;
        }
        std::optional<T> Peek() const {
            if (list.empty()) return std::nullopt;
            return list.back();
        }
        // Removes the first occurrence counted from the bottom.
        void Remove(const T& item) {
            for (auto it = list.begin(); it != list.end(); ++it)
                if (*it == item) { list.erase(it); return; }
        }
        void Clear() { list.clear(); }
    };

    // Set in the scene before the manager's object activates.
    std::vector<AUIPanel*> m_panels;
    std::vector<AUIPopup*> m_popups;
    std::vector<AUITopCanvas*> m_topCanvases;
    ProcessingPopup* m_processingPopup = nullptr;

    // Read-only state.
    ASceneManager* sceneManager() const { return m_sceneManager; }
    const std::map<std::type_index, AUIPanel*>& panels() const { return m_panelMap; }
    const Stack<std::type_index>& previousPanels() const { return m_previousPanels; }
    AUIPanel* currentPanel() const { return m_currentPanel; }
    AUIPanel* rootPanel() const { return m_rootPanel; }
    const std::map<std::type_index, AUIPopup*>& popups() const { return m_popupMap; }
    AUIPopup* activePopup() const { return m_activePopup; }
    eng::Canvas* canvas() const { return m_canvas; }
    const std::map<std::type_index, AUITopCanvas*>& topCanvases() const { return m_topCanvasMap; }
    ProcessingPopup* processingPopup() const { return m_processingPopup; }

    // Elements created after the manager (registered the same way as the scene lists).
    void RegisterPanel(AUIPanel* panel);
    void RegisterPopup(AUIPopup* popup);
    void RegisterTopCanvas(AUITopCanvas* topCanvas);

    AUIPanel* OpenPanel(std::type_index type, bool pushHistory = true, bool additive = false);
    AUIPanel* OpenPanel(AUIPanel* panel, bool pushHistory = true, bool additive = false);
    template <class T> T* OpenPanel(bool pushHistory = true, bool additive = false) {
        return static_cast<T*>(OpenPanel(std::type_index(typeid(T)), pushHistory, additive));
    }
    // Shows a panel without touching the current panel or the history.
    AUIPanel* OpenPanelAllTime(std::type_index type);
    template <class T> T* OpenPanelAllTime() { return static_cast<T*>(OpenPanelAllTime(typeid(T))); }
    void ClosePanel(std::type_index type);
    template <class T> void ClosePanel() { ClosePanel(typeid(T)); }
    void ReOpenPreviousPanel();
    void SetCurrentPanelAsRoot();
    AUIPanel* GetPanel(std::type_index type) const;
    template <class T> T* GetPanel() const { return static_cast<T*>(GetPanel(typeid(T))); }
    // The registered panel whose class (without its namespace) is called `className`, or null.
    AUIPanel* FindPanelByClassName(const std::string& className) const;
    void Back(bool force = false);

    AUIPopup* OpenPopup(std::type_index type);
    AUIPopup* OpenPopup(AUIPopup* popup);
    template <class T> T* OpenPopup() { return static_cast<T*>(OpenPopup(typeid(T))); }
    void ClosePopup(std::type_index type);
    template <class T> void ClosePopup() { ClosePopup(typeid(T)); }
    AUIPopup* GetPopup(std::type_index type) const;
    template <class T> T* GetPopup() const { return static_cast<T*>(GetPopup(typeid(T))); }
    // The registered popup whose class (without its namespace) is called `className`, or null.
    AUIPopup* FindPopupByClassName(const std::string& className) const;
    void CloseActivePopup(bool forceClose = false);

    void OpenProcessingPopup(const std::string& message);
    void CloseProcessingPopup();
    bool processingPopupShown() const;

    AUITopCanvas* ShowTopCanvas(std::type_index type);
    AUITopCanvas* ShowTopCanvas(AUITopCanvas* topCanvas);
    template <class T> T* ShowTopCanvas() { return static_cast<T*>(ShowTopCanvas(typeid(T))); }
    void HideTopCanvas(std::type_index type);
    template <class T> void HideTopCanvas() { HideTopCanvas(typeid(T)); }
    AUITopCanvas* GetTopCanvas(std::type_index type) const;
    template <class T> T* GetTopCanvas() const { return static_cast<T*>(GetTopCanvas(typeid(T))); }

    void SetSceneManager(ASceneManager* sceneManager) { m_sceneManager = sceneManager; }
    // Back with an empty history: quits through the scene manager.
    virtual void OnLeaveRootPanel();
    // Back with a history: the previous panel comes back.
    virtual void OnBackPreviousPanel() { ReOpenPreviousPanel(); }

    // The manager's class name, as error messages write it.
    std::string ClassName() const;

    void Awake() override;
    void OnDestroy() override;

protected:
    void SetActivePopup(AUIPopup* popup);
    void OnPopupClosed(AUIPopup* popup);
    [[noreturn]] void Fail(const char* what, std::type_index type) const;

private:
    ASceneManager* m_sceneManager = nullptr;
    std::map<std::type_index, AUIPanel*> m_panelMap;
    Stack<std::type_index> m_previousPanels;
    AUIPanel* m_currentPanel = nullptr;
    AUIPanel* m_rootPanel = nullptr;
    std::map<std::type_index, AUIPopup*> m_popupMap;
    AUIPopup* m_activePopup = nullptr;
    eng::Canvas* m_canvas = nullptr;
    std::map<std::type_index, AUITopCanvas*> m_topCanvasMap;
    eng::ListenerId m_openedListener = 0, m_closedListener = 0;
};

// The main scene's stack. The back key reaches the current panel's back handling; Back on the root
// panel opens the leave-game confirmation.
class MainSceneUIManager : public AUIManager {
public:
    void OnLeaveRootPanel() override;
    void Update() override;
};
