#pragma once
// The garage: a row of car buttons, the highlighted car turning in the preview with its name, level
// and stat gauges, and the buttons that buy it, upgrade it or give free coins by video.
//
// Every purchase is written to disk before its animation plays: quitting during the unlock sequence
// never loses the coins spent or the car bought.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/Routine.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "core/catalog/UnlockableContent.h"
#include "garage/CarPreview.h"
#include "garage/GarageWidgets.h"
#include "ui/MenuElement.h"

class ContentOps;
namespace eng {
class Image;
class RectTransform;
class Text;
}  // namespace eng

// One statistic bar: the current level and, lighter behind it, the next level's.
class CarStatGauge : public eng::Component {
public:
    static constexpr float kFullWidth = 100.f;  // bar width at level 1, in the gauge's own units

    eng::Text* m_titleTxt = nullptr;
    eng::RectTransform* m_currentGaugeRect = nullptr;
    eng::RectTransform* m_previewGaugeRect = nullptr;
    eng::Image* m_upgradeMovingGradientImg = nullptr;
    eng::Image* m_upgradeWhiteImg = nullptr;
    eng::Object* m_upgradeFx = nullptr;
    eng::Color m_titleColor;
    float m_currentLvl = 0.f, m_previewLvl = 0.f;

    void SetGaugeLvl(float level);
    void SetGaugePreviewLvl(float level);
    void ShowFx();
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Tween m_titleTween, m_whiteTween, m_gradientTween, m_fxTween;
};

class GaragePanel;

// One car of the row.
class GarageBtn : public eng::Component {
public:
    inline static eng::Event<bool> SetCanClickAction;
    inline static eng::Event<> UpdateAllBtnAction;
    inline static eng::Event<int> OnClickGarageBtnAction;

    PushButton* m_pushBtn = nullptr;
    eng::Object* highlightedGO = nullptr;
    eng::Object* equippedTickGO = nullptr;
    eng::Object* m_infoContainer = nullptr;
    eng::Object* m_lockContainer = nullptr;
    eng::Object* m_purchasableContainer = nullptr;
    eng::Object* m_trophyCache = nullptr;
    eng::Object* m_missionContainer = nullptr;
    eng::Object* m_unlockFx = nullptr;
    eng::Object* m_unlockPS = nullptr;
    eng::Object* m_iconHolder = nullptr;
    garage_widgets::CoinPrice m_lockPrice, m_purchasablePrice;
    eng::Text* m_levelTxt = nullptr;
    int m_itemIndex = 0;
    const UnlockableContentScriptable* m_content = nullptr;
    UnlockableContentType m_type = UnlockableContentType::CAR;
    ClaimType m_claimType = ClaimType::Shop;
    MainSceneUIManager* m_UIManager = nullptr;

    static GarageBtn* Build(eng::Object* parent, glm::vec2 pos);
    void SetButtonInfo(const UnlockableContentScriptable& entry, MainSceneUIManager* ui, ContentOps* ops);
    void UpdateBtnStatus();
    void EquipItem(bool equip);
    void OnClickBtn();
    // Unlocks, selects and saves at once, then plays the unlock sequence.
    void UnlockAndEquipNewItem();
    bool IsEquiped() const;
    bool IsUnlocked() const;
    bool CompareItem(const UnlockableContentScriptable& entry) const { return m_content == &entry; }
    int GetItemIndex() const { return m_itemIndex; }
    bool unlocking() const { return IsRunning(m_unlockRoutine); }

    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine UnlockRoutine();
    ContentOps* m_ops = nullptr;
    eng::ListenerId m_updateListener = 0, m_clickListener = 0;
    eng::RoutineHandle m_unlockRoutine;
};

class GaragePanel : public AMenuPanel {
public:
    static constexpr float kRightSlide = 330.f;

    eng::RectTransform* m_backBtnRectTfm = nullptr;
    glm::vec2 m_quitBtnPos{0.f};
    PushButton* m_buyNewCarBtn = nullptr;
    PushButton* m_upgradeBtn = nullptr;
    PushButton* m_freeMoneyRVBtn = nullptr;
    PushButton* m_shopTabBtn = nullptr;
    eng::Object* m_shopNotificationGO = nullptr;
    eng::RectTransform* m_bottomContainer = nullptr;
    eng::RectTransform* m_statsContainer = nullptr;
    eng::RectTransform* m_rightBtnContainer = nullptr;
    CarPreview* m_carPreview = nullptr;
    eng::Object* m_garageBtnParent = nullptr;
    eng::Text* m_carNameTxt = nullptr;
    std::vector<CarStatGauge*> m_statsGaugeArray;
    eng::Object* m_statBtnContainer = nullptr;
    std::vector<GarageBtn*> m_garageBtns;  // index = car index in the catalog
    int m_currentPrice = 0;
    int m_currentHighlightedCarIndex = 0;
    std::array<glm::vec2, 2> m_rightBtnsStartPoses{};
    eng::Tween m_rightBtnsTween, m_bottomContainerTween, m_statsTween, m_quitBtnTween;

    // The panel's layout under `canvas` (inactive until the stack opens it). `content` null means
    // the running application's catalog.
    static GaragePanel* Build(eng::Object* canvas, CarPreview* preview, ContentOps* content = nullptr);

    void UpdatePage();
    void OnClickUpgrade();
    void OnClickBuy();
    void OnClickFreeMoneyRV();
    void OnClickShopTab();
    void OnClickGarageBtn(int index);
    void OnBackButtonPressed() override;
    // The row's order on screen: car indexes, left to right.
    const std::vector<int>& rowOrder() const { return m_rowOrder; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ContentOps* ops() const;
    void MakeCarButtons();
    void HidePanel();
    eng::Routine AutoLeave();
    ContentOps* m_content = nullptr;
    garage_widgets::CoinPrice m_upgradePrice, m_buyPrice;
    std::vector<int> m_rowOrder;
    eng::ListenerId m_canClickListener = 0, m_carClickListener = 0, m_equipListener = 0;
    bool m_hiding = false;
};
