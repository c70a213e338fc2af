#pragma once
// The player's own flag: one button per nation; the choice is saved at the tap, confirm refreshes the
// nameplate of the main menu and closes.
#include <vector>

#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

class GameAssets;
class GameDatas;
class TerritorySelector;

class SelectFlagPopup : public AMenuClosablePopup {
public:
    PushButton* m_confirmBtn = nullptr;
    eng::Object* m_hintGO = nullptr;  // in the confirm button's place until a flag is chosen
    std::vector<TerritorySelector*> m_btns;
    eng::Tween m_confirmBtnBounce;

    static SelectFlagPopup* Build(eng::Object* canvas, const GameAssets* assets = nullptr);
    void SetDatas(GameDatas* datas) { m_datas = datas; }

    void OnClickTerritory(int index);
    void OnClickConfirm();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    GameDatas* datas() const;
    TerritorySelector* Button(int index) const;
    GameDatas* m_datas = nullptr;
    eng::ListenerId m_territoryListener = 0;
};
