/*
 * Builds a hidden popup with a grid of flag buttons and saves the nation the player taps. Build
 * makes one TerritorySelector per flag; a tap arrives through the shared territory event in
 * OnClickTerritory, which moves the highlight, stores the index and saves it at once. OnEnable
 * derives the highlight, and whether the hint or the confirm button shows, from the stored index,
 * so the view follows the data each time it opens. Confirming has nothing left to save: it
 * refreshes the main panel's name display and closes.
 */
#include "tournament/SelectFlagPopup.h"

#include <algorithm>

#include <engine/Log.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/Layout.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "race/car/CarMeshes.h"
#include "tournament/FederationTerritory.h"
#include "ui/MainPanel.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

SelectFlagPopup* SelectFlagPopup::Build(Object* canvas, const GameAssets* assets) {
    const UiStyle& st = UiStyle::Get();
    // Without assets from the caller or a running application this stays null; the count is then 0
    // and the popup is built without flags.
    const GameAssets* a = assets ? assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
    Object* root = UiFactory::MakeStretched("SelectFlagPopup", canvas);
    root->SetActive(false);
    AddImage(root, st.resultDim);
    const std::size_t count = a ? a->listNationToSelectSprites.size() : 0;
    const int columns = 6;
    // Rounds up to whole rows: 13 flags give (13 + 5) / 6 = 3. With no flags the division gives 0,
    // and the maximum keeps one row of height in the box.
    const int rows = std::max(1, static_cast<int>((count + columns - 1) / columns));
    const glm::vec2 cell(210.f, 190.f);
    Object* box = MakeRect("Box", root, {0.5f, 0.5f}, {0.5f, 0.5f},
                           {columns * cell.x + 120.f, rows * cell.y + 360.f});
    AddImage(box, st.panel, st.popupRadius);
    Object* title = MakeRect("Title", box, {0.5f, 1.f}, {0.5f, 1.f}, {1000.f, 110.f}, {0.f, -90.f});
    AddText(title, "CHOOSE YOUR FLAG", st.titleFont, st.gold, true);
    auto* p = root->AddComponent<SelectFlagPopup>();
    p->m_closeButton = UiFactory::MakeButton("SelectFlagPopup_CloseBtn", box, {1.f, 1.f}, {110.f, 110.f}, {-60.f, -60.f},
                                             eng::Icons::Close, st.danger);

    Object* grid = MakeRect("Flags", box, {0.5f, 0.5f}, {0.5f, 0.5f}, {columns * cell.x, rows * cell.y}, {0.f, 30.f});
    auto* layout = grid->AddComponent<eng::GridLayoutGroup>();
    layout->cellSize = cell;
    layout->constraint = eng::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = columns;
    layout->childAlignment = eng::TextAlignment::MiddleCenter;
    for (std::size_t i = 0; i < count; ++i) {
        Object* cellObj = MakeRect("Flag" + std::to_string(i), grid, {0.f, 1.f}, {0.f, 1.f}, cell);
        Object* highlight = MakeRect("Selected", cellObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {196.f, 176.f});
        // The highlight is 196 by 176 around a button of 180 by 160, so a gold rim of 8 units
        // shows on each side; it must not catch the taps meant for the button.
        AddImage(highlight, st.gold, 30.f)->raycastTarget = false;
        highlight->SetActive(false);
        PushButton* b = UiFactory::MakeButton("SelectFlagPopup_FlagBtn", cellObj, {0.5f, 0.5f}, {180.f, 160.f}, {0.f, 0.f}, "",
                                              eng::ColorFromHex("#0D1A29"));
        // Flag and name hang under the button's animated part when it has one, so they move with
        // it.
        Object* visual = b->m_animationTransform ? &b->m_animationTransform->object() : &b->object();
        Object* flag = MakeRect("Cloth", visual, {0.5f, 1.f}, {0.5f, 1.f}, {150.f, 100.f}, {0.f, -62.f});
        eng::Image* img = AddImage(flag, eng::Colors::White);
        img->sprite = car_meshes::BuildFlagTexture(a->listNationToSelectSprites[i]);
        img->raycastTarget = false;
        // Sprites and nation infos are separate lists; a flag with no matching info simply gets no
        // label.
        if (i < a->listNationInfos.size()) {
            std::string name = a->listNationInfos[i].name;
            // toupper is undefined for negative values, which a signed char gives for bytes above
            // 127, hence the cast.
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Object* label = MakeRect("Name", visual, {0.5f, 0.f}, {0.5f, 0.f}, {176.f, 40.f}, {0.f, 24.f});
            eng::Text* t = AddText(label, name, 26.f, st.text, true);
            t->wrap = false;
            const float need = t->PreferredSize().x;
            // A long name shrinks in proportion instead of wrapping: 210 units wide at size 26
            // becomes 26 * 168 / 210 = 20.8.
            if (need > 168.f) t->fontSize *= 168.f / need;
        }
        auto* sel = cellObj->AddComponent<TerritorySelector>();
        // The index equals the selector's place in m_btns, and Button() relies on that.
        sel->index = static_cast<int>(i);
        sel->m_button = b;
        sel->m_selectionHighlight = highlight;
        p->m_btns.push_back(sel);
    }
    Object* hint = MakeRect("Hint", box, {0.5f, 0.f}, {0.5f, 0.f}, {1000.f, 80.f}, {0.f, 100.f});
    AddText(hint, "Tap the flag of your nation", st.bodyFont * 0.75f, eng::Color(1.f, 1.f, 1.f, 0.7f), false);
    p->m_hintGO = hint;
    p->m_confirmBtn = UiFactory::MakeButton("SelectFlagPopup_ConfirmBtn", box, {0.5f, 0.f}, {420.f, st.buttonHeight},
                                            {0.f, 100.f}, "OK", st.success);
    return p;
}

GameDatas* SelectFlagPopup::datas() const {
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}

TerritorySelector* SelectFlagPopup::Button(int index) const {
    if (index < 0 || index >= static_cast<int>(m_btns.size())) return nullptr;
    return m_btns[static_cast<std::size_t>(index)];
}

void SelectFlagPopup::Awake() {
    AMenuClosablePopup::Awake();
    // The event is static and outlives the popup, while the callback holds this; OnDestroy must
    // remove it by the kept id, or a later tap would reach a destroyed object.
    m_territoryListener = TerritorySelector::onClickTerritoryAction.Add([this](int i) { OnClickTerritory(i); });
    ListenClick(m_confirmBtn, [this] { OnClickConfirm(); });
}

void SelectFlagPopup::OnDestroy() {
    TerritorySelector::onClickTerritoryAction.Remove(m_territoryListener);
    m_confirmBtnBounce.Kill();
    AMenuClosablePopup::OnDestroy();
}

void SelectFlagPopup::OnEnable() {
    AMenuClosablePopup::OnEnable();
    const GameDatas* d = datas();
    // Without data, -1 matches no selector; like a stored index past the last flag, it leaves the
    // hint showing and the confirm button hidden.
    const int chosen = d ? d->selectedNationIndex() : -1;
    for (TerritorySelector* b : m_btns)
        if (b) b->SetSelected(b->index == chosen);
    const bool any = Button(chosen) != nullptr;
    if (m_confirmBtn) m_confirmBtn->object().SetActive(any);
    if (m_hintGO) m_hintGO->SetActive(!any);
}

void SelectFlagPopup::OnDisable() {
    AMenuClosablePopup::OnDisable();
    m_confirmBtnBounce.Pause();
}

void SelectFlagPopup::OnClickTerritory(int index) {
    // The event is shared by every flag button: only this popup's own, while it is shown.
    if (!object().activeInHierarchy() || !Button(index)) return;
    GameDatas* d = datas();
    if (!d) return;
    // The old index has to be read before it is overwritten below. Tapping the chosen flag again
    // clears its highlight here and sets it again further down.
    if (TerritorySelector* previous = Button(d->selectedNationIndex())) previous->SetSelected(false);
    d->SetSelectedNationIndex(index);
    ApplicationManager::SaveGameDatas();
    Button(index)->SetSelected(true);
    if (m_confirmBtn) {
        m_confirmBtn->object().SetActive(true);
        if (m_hintGO) m_hintGO->SetActive(false);
        m_confirmBtnBounce.Pause();
        eng::Transform& t = m_confirmBtn->transform();
        m_confirmBtnBounce.Kill();
        // A quick second tap may catch the button in mid-bounce; resetting the scale makes every
        // punch start from 1.
        t.SetLocalScale(glm::vec3(1.f));
        m_confirmBtnBounce = eng::Tweens::PunchScale(t, glm::vec3(0.12f), 0.4f, 4, 0.5f);
    }
}

void SelectFlagPopup::OnClickConfirm() {
    if (!CanClick()) return;
    MainSceneUIManager* ui = UIManager();
    if (auto* main = ui ? dynamic_cast<MainPanel*>(ui->FindPanelByClassName("MainPanel")) : nullptr) main->RefreshNameUI();
    Close();
}
