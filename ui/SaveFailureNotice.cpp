/*
 * Turns the save-failure event into a flag that Update keeps until the main panel is current with
 * no popup open, so several failures before that moment give one notice.
 */
#include "ui/SaveFailureNotice.h"

#include "core/ApplicationManager.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"

void SaveFailureNotice::Awake() {
    m_listener = ApplicationManager::onSaveFailed.Add([this](const std::string&) { m_pending = true; });
}

// The callback captures this, so it must not outlive the component.
void SaveFailureNotice::OnDestroy() { ApplicationManager::onSaveFailed.Remove(m_listener); }

void SaveFailureNotice::Update() {
    if (!m_pending || !ui || ui->activePopup()) return;
    AUIPanel* current = ui->currentPanel();
    if (!current || current != ui->FindPanelByClassName("MainPanel")) return;
    m_pending = false;
    menu::ShowInformation(*ui, kTitle, "The game cannot write its save (is the disk full?). Play goes on; it keeps trying.");
}
