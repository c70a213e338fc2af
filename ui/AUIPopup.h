#pragma once
// Dialogs shown over the current panel. Showing a popup's object raises onPopupOpened (the stack then
// makes it the active popup and closes the previous one); hiding it raises onPopupClosed.
#include <functional>
#include <string>

#include <engine/Component.h>
#include <engine/Event.h>

class AUIManager;
class PushButton;
namespace eng {
class Text;
}

class AUIPopup : public eng::Component {
public:
    static inline eng::Event<AUIPopup*> onPopupOpened;
    static inline eng::Event<AUIPopup*> onPopupClosed;

    AUIManager* UIManager() const { return m_UIManager; }
    void SetUIManager(AUIManager* manager) { m_UIManager = manager; }

    // Shown step (raises onPopupOpened) and hidden step (raises onPopupClosed).
    void OnEnable() override;
    void OnDisable() override;
    virtual bool IsClosable() { return false; }
    // Runs OnClose, then hides the popup's object.
    virtual void Close();
    virtual void OnClose() {}

private:
    AUIManager* m_UIManager = nullptr;
};

class AClosablePopup : public AUIPopup {
public:
    PushButton* m_closeButton = nullptr;  // optional
    // Runs once at the next close, then is cleared.
    std::function<void()> onClosed;

    PushButton* closeButton() const { return m_closeButton; }
    bool IsClosable() override { return true; }
    void OnClose() override;

    // Creation step: the close button closes the popup.
    void Awake() override;
    void OnDestroy() override;
    virtual void OnCloseButtonPressed() { Close(); }

private:
    eng::ListenerId m_closeListener = 0;
};

// Neither button closes the popup by itself; closing it counts as declining.
class AConfirmPopup : public AClosablePopup {
public:
    PushButton* m_acceptButton = nullptr;
    PushButton* m_declineButton = nullptr;
    std::function<void()> onConfirm;  // kept after use
    std::function<void()> onDecline;  // cleared after use

    PushButton* confirmButton() const { return m_acceptButton; }
    PushButton* declineButton() const { return m_declineButton; }

    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    void OnClose() override;
    virtual void OnAcceptButtonPressed();
    virtual void OnDeclineButtonPressed();

private:
    eng::ListenerId m_acceptListener = 0, m_declineListener = 0;
};

class InformationPopup : public AClosablePopup {
public:
    eng::Text* m_message = nullptr;
    eng::Text* m_title = nullptr;
    void SetMessage(const std::string& text);
    void SetTitle(const std::string& text);
};

// The modal message shown while something loads (an advert); not a popup of the stack.
class ProcessingPopup : public eng::Component {
public:
    eng::Text* m_message = nullptr;
    eng::Object* m_processIndicator = nullptr;  // animates by itself
    void SetMessage(const std::string& text);
};
