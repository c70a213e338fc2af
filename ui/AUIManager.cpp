/*
 * Runs a scene's user interface: panels with a back history, one active popup at a time, and top
 * canvases. Elements are registered by runtime type in Awake and later found by that type. Opening
 * a panel can push the current one onto the history, and Back unwinds popups first, then panels,
 * then leaves the root. Popups announce enabling and disabling through shared events, and the
 * manager keeps its active popup in step by listening to them.
 */
#include "ui/AUIManager.h"

#include <exception>

#include <engine/Log.h>
#include <engine/input/Input.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Text.h>

#include "core/ASceneManager.h"
#include "core/TypeName.h"
#include "ui/PushButton.h"

namespace {
std::string NameOf(std::type_index t) { return ridge::Demangle(t.name()); }
bool Shown(const eng::Component* c) { return c && c->object().activeSelf(); }
}  // namespace

// ---- Manager ------------------------------------------------------------------------------------------

std::string AUIManager::ClassName() const { return ridge::Demangle(typeid(*this).name()); }

void AUIManager::Fail(const char* what, std::type_index type) const {
    // Throws unconditionally, so the lookups that call it may use their iterator afterwards
    // without another check.
    throw UIStackError(ClassName() + " - Do not have " + what + " [" + NameOf(type) + "].");
}

void AUIManager::RegisterPanel(AUIPanel* p) {
    if (!p) return;
    // One panel per type: registering a second one of the same type replaces the first in the map.
    m_panelMap[p->GetType()] = p;
    p->SetUIManager(this);
    p->object().SetActive(false);
}

void AUIManager::RegisterPopup(AUIPopup* p) {
    if (!p) return;
    m_popupMap[typeid(*p)] = p;
    // SetActivePopup ignores popups missing from this list, so one registered later must be added
    // to it.
    if (std::find(m_popups.begin(), m_popups.end(), p) == m_popups.end()) m_popups.push_back(p);
    p->SetUIManager(this);
    p->object().SetActive(false);
}

void AUIManager::RegisterTopCanvas(AUITopCanvas* t) {
    if (!t) return;
    m_topCanvasMap[t->GetType()] = t;
    // Unlike panels and popups, a top canvas keeps its visibility when registered.
    t->SetUIManager(this);
}

void AUIManager::Awake() {
    for (AUIPanel* p : m_panels) RegisterPanel(p);
    // Iterates over a copy because RegisterPopup may append to m_popups, which would invalidate
    // the loop's iterators.
    const std::vector<AUIPopup*> popups = m_popups;
    for (AUIPopup* p : popups) RegisterPopup(p);
    // Subscribed after the popups have been registered, so hiding them above does not come back to
    // this manager as close events.
    m_openedListener = AUIPopup::onPopupOpened.Add([this](AUIPopup* p) { SetActivePopup(p); });
    m_closedListener = AUIPopup::onPopupClosed.Add([this](AUIPopup* p) { OnPopupClosed(p); });
    for (AUITopCanvas* t : m_topCanvases) RegisterTopCanvas(t);
    m_canvas = GetComponent<eng::Canvas>();
    eng::EventSystem::EnsureExists();
}

void AUIManager::OnDestroy() {
    // The events are static and can outlive this manager, whose address the listeners captured.
    AUIPopup::onPopupOpened.Remove(m_openedListener);
    AUIPopup::onPopupClosed.Remove(m_closedListener);
}

AUIPanel* AUIManager::GetPanel(std::type_index type) const {
    auto it = m_panelMap.find(type);
    if (it == m_panelMap.end()) Fail("panel", type);
    return it->second;
}

AUIPanel* AUIManager::OpenPanel(std::type_index type, bool pushHistory, bool additive) {
    // Looked up first, so an unknown type throws before any panel or history has changed.
    AUIPanel* panel = GetPanel(type);
    if (m_currentPanel) {
        // An additive panel leaves the current one visible but still records it for Back. With
        // pushHistory false the current panel is neither hidden nor recorded.
        if (pushHistory && !additive) m_currentPanel->object().SetActive(false);
        if (pushHistory) m_previousPanels.Push(m_currentPanel->GetType());
    } else {
        // The first panel opened becomes the root and pushes nothing, so an empty history means
        // Back leaves the root.
        m_rootPanel = panel;
    }
    panel->object().SetActive(true);
    m_currentPanel = panel;
    return panel;
}

AUIPanel* AUIManager::OpenPanel(AUIPanel* panel, bool pushHistory, bool additive) {
    return OpenPanel(panel->GetType(), pushHistory, additive);
}

AUIPanel* AUIManager::OpenPanelAllTime(std::type_index type) {
    // Shows the panel without making it current or touching the history, so Back does not affect
    // it.
    AUIPanel* panel = GetPanel(type);
    panel->object().SetActive(true);
    return panel;
}

void AUIManager::ClosePanel(std::type_index type) {
    AUIPanel* panel = GetPanel(type);
    // With no history there would be nothing to show in place of the current panel, so closing it
    // is refused.
    if (m_previousPanels.Count() == 0 && m_currentPanel && panel == m_currentPanel) {
        eng::LogWarning(ClassName(), " - You attempting to close manually the root panel");
        return;
    }
    if (Shown(panel)) panel->object().SetActive(false);
    // Also dropped from the history, so that Back does not return to a panel closed on purpose.
    m_previousPanels.Remove(type);
}

void AUIManager::ReOpenPreviousPanel() {
    // Must run before Pop. With one entry left, popping first would empty the history, and
    // ClosePanel would then take the current panel for the root and refuse.
    if (m_currentPanel) ClosePanel(m_currentPanel->GetType());
    const std::optional<std::type_index> prev = m_previousPanels.Pop();
    if (!prev) return;  // only reached through Back with a history
    AUIPanel* panel = GetPanel(*prev);
    // A panel that was covered additively is still shown and needs no activation.
    if (!Shown(panel)) panel->object().SetActive(true);
    m_currentPanel = panel;
}

void AUIManager::SetCurrentPanelAsRoot() {
    // With the history gone, the next Back leaves from this panel instead of returning to an older
    // one.
    m_previousPanels.Clear();
    m_rootPanel = m_currentPanel;
}

void AUIManager::Back(bool force) {
    // One layer is handled per call. The processing popup comes first, then the active popup, and
    // either one ends the call even when force is set.
    if (processingPopupShown()) {
        CloseProcessingPopup();
        if (m_sceneManager) m_sceneManager->OnProcessingPopupDismissed();
        return;
    }
    if (m_activePopup) {
        // A popup that is not closable stays open and still uses up the back press.
        CloseActivePopup(false);
        return;
    }
    // The panel's OnBackAction runs even with force, which merely overrides a refusal.
    if (m_currentPanel && !m_currentPanel->OnBackAction() && !force) return;
    if (m_previousPanels.Count() == 0) OnLeaveRootPanel();
    else OnBackPreviousPanel();
}

void AUIManager::OnLeaveRootPanel() {
    if (m_sceneManager) m_sceneManager->OnQuit();
    else eng::LogWarning(ClassName(), " - no scene manager to leave through");
}

AUIPopup* AUIManager::GetPopup(std::type_index type) const {
    auto it = m_popupMap.find(type);
    if (it == m_popupMap.end()) Fail("popup", type);
    return it->second;
}

namespace {
std::string ShortName(std::type_index t) {
    const std::string full = NameOf(t);
    // Cuts off the namespace: in "game::LeaveGamePopup" the last "::" is at 4, so the name starts
    // at 6.
    const size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}
}  // namespace

AUIPopup* AUIManager::FindPopupByClassName(const std::string& name) const {
    for (const auto& [type, popup] : m_popupMap)
        if (ShortName(type) == name) return popup;
    return nullptr;
}

AUIPanel* AUIManager::FindPanelByClassName(const std::string& name) const {
    for (const auto& [type, panel] : m_panelMap)
        if (ShortName(type) == name) return panel;
    return nullptr;
}

AUIPopup* AUIManager::OpenPopup(std::type_index type) {
    AUIPopup* popup = GetPopup(type);
    if (!Shown(popup)) popup->object().SetActive(true);  // raises onPopupOpened -> SetActivePopup
    return popup;
}

// Goes by type, so the registered instance opens, whichever object was passed. The pointer must
// not be null.
AUIPopup* AUIManager::OpenPopup(AUIPopup* popup) { return OpenPopup(typeid(*popup)); }

void AUIManager::SetActivePopup(AUIPopup* popup) {
    // The event is shared, so popups that do not belong to this manager are ignored.
    if (std::find(m_popups.begin(), m_popups.end(), popup) == m_popups.end()) return;
    if (popup == m_activePopup) return;
    // Closing the old popup comes back through OnPopupClosed, which clears m_activePopup. The new
    // one must therefore be assigned afterwards.
    if (m_activePopup) m_activePopup->Close();
    m_activePopup = popup;
}

void AUIManager::ClosePopup(std::type_index type) {
    AUIPopup* popup = GetPopup(type);
    if (Shown(popup)) popup->Close();
    if (popup == m_activePopup) m_activePopup = nullptr;
}

void AUIManager::CloseActivePopup(bool forceClose) {
    if (!m_activePopup) return;
    if (!forceClose && !m_activePopup->IsClosable()) return;
    AUIPopup* p = m_activePopup;
    p->Close();
    m_activePopup = nullptr;
}

void AUIManager::OnPopupClosed(AUIPopup* popup) {
    // Cleared before the teardown check, so no pointer to a destroyed popup is kept.
    if (popup == m_activePopup) m_activePopup = nullptr;
    if (IsDestroyed() || (popup && popup->IsDestroyed())) return;  // scene teardown
    if (popup && popup->object().activeSelf()) popup->object().SetActive(false);
    // Brings the current panel back if it was hidden while the popup was up.
    if (m_currentPanel && !m_currentPanel->IsDestroyed() && !m_currentPanel->object().activeSelf())
        m_currentPanel->object().SetActive(true);
}

void AUIManager::OpenProcessingPopup(const std::string& message) {
    if (!m_processingPopup) {
        eng::LogWarning(ClassName(), " - no processing popup to show \"", message, "\"");
        return;
    }
    // The text is set before activation, so the popup does not appear with the previous message.
    m_processingPopup->SetMessage(message);
    m_processingPopup->object().SetActive(true);
}

void AUIManager::CloseProcessingPopup() {
    if (m_processingPopup) m_processingPopup->object().SetActive(false);
}

bool AUIManager::processingPopupShown() const { return Shown(m_processingPopup); }

AUITopCanvas* AUIManager::GetTopCanvas(std::type_index type) const {
    auto it = m_topCanvasMap.find(type);
    if (it == m_topCanvasMap.end()) Fail("topCanvas", type);
    return it->second;
}

AUITopCanvas* AUIManager::ShowTopCanvas(std::type_index type) {
    AUITopCanvas* t = GetTopCanvas(type);
    t->SetVisible(true);
    return t;
}

AUITopCanvas* AUIManager::ShowTopCanvas(AUITopCanvas* t) { return ShowTopCanvas(t->GetType()); }

void AUIManager::HideTopCanvas(std::type_index type) { GetTopCanvas(type)->SetVisible(false); }

// ---- Main scene ---------------------------------------------------------------------------------------

void MainSceneUIManager::OnLeaveRootPanel() {
    // Found by name, so this code does not depend on the popup's own type. When the back key led
    // here, Update catches and logs the exception.
    AUIPopup* leave = FindPopupByClassName("LeaveGamePopup");
    if (!leave) throw UIStackError(ClassName() + " - Do not have popup [LeaveGamePopup].");
    OpenPopup(leave);
}

void MainSceneUIManager::Update() {
    if (!eng::Input::backPressed()) return;
    eng::LogInfo("Back pressed");
    // The back key acts like the current panel's back button; a failure is logged, play goes on.
    try {
        // By default the panel's handler leads to Back(false); with no panel open, Back is called
        // directly so popups can still be closed.
        if (AUIPanel* p = currentPanel()) p->OnBackButtonPressed();
        else Back(false);
    } catch (const std::exception& e) {
        eng::LogError(e.what());
    }
}

// ---- Panels ---------------------------------------------------------------------------------------------

void AUIPanel::Awake() {
    if (m_backButton) m_backListener = m_backButton->onClick.Add([this] { OnBackButtonPressed(); });
}

void AUIPanel::OnDestroy() {
    // The button may outlive the panel, and its listener holds the panel's address.
    if (m_backButton && m_backListener) m_backButton->onClick.Remove(m_backListener);
}

void AUIPanel::OnBackButtonPressed() {
    if (m_UIManager) m_UIManager->Back(false);
}

// ---- Popups ---------------------------------------------------------------------------------------------

void AUIPopup::OnEnable() { onPopupOpened.Raise(this); }
// Raised on every disabling, not just through Close, so a popup hidden in another way also stops
// being the active one.
void AUIPopup::OnDisable() { onPopupClosed.Raise(this); }

void AUIPopup::Close() {
    // OnClose has to run while the popup is still enabled: disabling an AConfirmPopup clears its
    // handlers, and the decline handler would be lost.
    OnClose();
    object().SetActive(false);
}

void AClosablePopup::Awake() {
    if (m_closeButton) m_closeListener = m_closeButton->onClick.Add([this] { OnCloseButtonPressed(); });
}

void AClosablePopup::OnDestroy() {
    if (m_closeButton && m_closeListener) m_closeButton->onClick.Remove(m_closeListener);
}

void AClosablePopup::OnClose() {
    // Taken out and cleared before the call, so it runs once per assignment and may itself set a
    // new onClosed.
    std::function<void()> fn = std::move(onClosed);
    onClosed = nullptr;
    if (fn) fn();
}

void AConfirmPopup::Awake() {
    // This override replaces the base version, so the close button is wired only through this
    // explicit call.
    AClosablePopup::Awake();
    if (m_acceptButton) m_acceptListener = m_acceptButton->onClick.Add([this] { OnAcceptButtonPressed(); });
    if (m_declineButton) m_declineListener = m_declineButton->onClick.Add([this] { OnDeclineButtonPressed(); });
}

void AConfirmPopup::OnDestroy() {
    AClosablePopup::OnDestroy();
    if (m_acceptButton && m_acceptListener) m_acceptButton->onClick.Remove(m_acceptListener);
    if (m_declineButton && m_declineListener) m_declineButton->onClick.Remove(m_declineListener);
}

void AConfirmPopup::OnDisable() {
    // Handlers last for one showing, so the next user of the popup does not trigger old ones.
    onConfirm = nullptr;
    onDecline = nullptr;
    AClosablePopup::OnDisable();
}

void AConfirmPopup::OnClose() {
    // Closing without an answer counts as declining. If the decline button was pressed before,
    // onDecline is already empty and does not run twice.
    OnDeclineButtonPressed();
    AClosablePopup::OnClose();
}

void AConfirmPopup::OnAcceptButtonPressed() {
    if (onConfirm) {
        // Accepting does not close the popup or clear onConfirm. The local copy keeps the running
        // function alive if it assigns a new onConfirm.
        std::function<void()> fn = onConfirm;  // kept: the handler may replace it
        fn();
    }
}

void AConfirmPopup::OnDeclineButtonPressed() {
    // Emptied before the call, so a handler that closes the popup does not get back into itself
    // through OnClose.
    std::function<void()> fn = std::move(onDecline);
    onDecline = nullptr;
    if (fn) fn();
}

void InformationPopup::SetMessage(const std::string& text) {
    // The text widgets are optional; without one the message is dropped.
    if (m_message) m_message->text = text;
}
void InformationPopup::SetTitle(const std::string& text) {
    if (m_title) m_title->text = text;
}

void ProcessingPopup::SetMessage(const std::string& text) {
    if (m_message) m_message->text = text;
}
