/*
 * Splits the shop between a panel, which holds the open tab, the page and the lists of catalog
 * entries, and buttons, each tied to one entry through SetButtonInfo. Both work on pointers to
 * entries stored elsewhere, so an item is known by its address and the entries must stay in place
 * while the shop uses them. The buttons also share two static events, so a single raise can reach
 * each subscribed button without the sender holding a list.
 */
#pragma once
// The skin shop: body paints, wheels and flags, one tab each, with the equipped items on the turning
// car preview. Owned items equip with a tap; shop items come only from the random unlock, which
// spends coins on a random item of the open kind not owned yet, jumps to its page and plays its
// unlock sequence. The purchase is on disk before the sequence starts.
#include <array>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/Routine.h>
#include <engine/tween/Tween.h>

#include "core/catalog/UnlockableContent.h"
#include "garage/CarPreview.h"
#include "garage/GarageWidgets.h"
#include "ui/MenuElement.h"
#include "ui/MenuWidgets.h"

// Forward declarations are enough for types used here only through pointers. Members held by
// value, such as the tweens and CoinPrice, need the full type and so its header.
class ContentOps;
namespace eng {
class HorizontalLayoutGroup;
class RectTransform;
}  // namespace eng

// One item of the shop.
class SkinBtn : public eng::Component {
public:
    // One instance for the whole program, not one per button. It outlives each button, so a
    // listener that refers to a button has to be removed before that button is destroyed; the ids
    // below are what is kept for that.
    inline static eng::Event<bool> SetCanClickAction;
    inline static eng::Event<> UpdateAllBtnAction;

    PushButton* m_pushBtn = nullptr;
    eng::Object* m_selector = nullptr;
    eng::Object* m_infoContainer = nullptr;
    eng::Object* m_lockContainer = nullptr;
    eng::Object* m_trophyCache = nullptr;
    eng::Object* m_missionContainer = nullptr;
    eng::Object* m_unlockFx = nullptr;
    eng::Object* m_unlockPS = nullptr;
    eng::Object* m_iconHolder = nullptr;
    int m_itemIndex = 0;
    // Not owned, and null until an entry is set. The defaults of m_type and m_claimType are real
    // values, so they can't tell a fresh button from one showing a shop body paint; this null can.
    const UnlockableContentScriptable* m_content = nullptr;
    UnlockableContentType m_type = UnlockableContentType::BODY;
    ClaimType m_claimType = ClaimType::Shop;
    MainSceneUIManager* m_UIManager = nullptr;

    static SkinBtn* Build(eng::Object* parent, glm::vec2 size, bool big);
    void SetButtonInfo(const UnlockableContentScriptable& entry, MainSceneUIManager* ui, ContentOps* ops);
    void UpdateBtnStatus();
    void EquipItem(bool equip);
    void OnClickBtn();
    // Plays the unlock sequence of an entry the caller has unlocked (and saved) already.
    void UnlockAndEquipNewItem();
    bool IsEquiped() const;
    bool IsUnlocked() const;
    // Compares addresses, not contents: a copy of an entry with equal fields doesn't match. On a
    // button with no entry yet the result is false.
    bool CompareItem(const UnlockableContentScriptable& entry) const { return m_content == &entry; }
    int GetItemIndex() const { return m_itemIndex; }

    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine UnlockRoutine();
    ContentOps* m_ops = nullptr;
    eng::ListenerId m_updateListener = 0, m_clickListener = 0;
    eng::RoutineHandle m_unlockRoutine;
};

class ShopPanel : public AMenuPanel {
public:
    static constexpr float kSideSlide = 330.f;
    using List = std::vector<const UnlockableContentScriptable*>;

    eng::RectTransform* m_backBtnRectTfm = nullptr;
    glm::vec2 m_quitBtnPos{0.f};
    eng::HorizontalLayoutGroup* m_horizontalLayoutGroup = nullptr;
    PushButton* m_bodyTabBtn = nullptr;
    PushButton* m_wheelTabBtn = nullptr;
    PushButton* m_flagTabBtn = nullptr;
    // Three slots, while the list arrays below have four: index 3 is valid there but past the end
    // here.
    std::array<PushButton*, 3> m_tabBtns{};
    PagePointManager* m_pagePointManager = nullptr;
    PushButton* m_randomBuyBtn = nullptr;
    PushButton* m_freeMoneyRVBtn = nullptr;
    PushButton* m_garageBtn = nullptr;
    eng::Object* m_garageNotificationGO = nullptr;
    PushButton* m_leftArrowBtn = nullptr;
    PushButton* m_rightArrowBtn = nullptr;
    eng::RectTransform* m_bottomContainer = nullptr;
    eng::RectTransform* m_mainContainer = nullptr;
    eng::RectTransform* m_rightBtnContainer = nullptr;
    eng::RectTransform* m_leftBtnContainer = nullptr;
    eng::Object* m_bigSkinBtnLineContainer = nullptr;
    eng::Object* m_RVSkinBtnParent = nullptr;
    eng::Object* m_VIPSkinBtnParent = nullptr;
    eng::Object* m_gridSkinBtnParent = nullptr;
    CarPreview* m_carPreview = nullptr;
    int m_btnCountPerPage = 10;
    // Plain pointers, so clearing the vector destroys no button, and destroying a button leaves
    // its pointer dangling here until it is removed.
    std::vector<SkinBtn*> m_skinBtns;
    int m_currentPrice = 0;
    int m_currentPageIndex = 0, m_currentTabIndex = 0;
    eng::Tween m_bottomContainerTween, m_mainContainerTween, m_quitBtnTween, m_rightBtnsTween, m_leftBtnsTween;
    std::array<glm::vec2, 2> m_rightBtnsStartPoses{}, m_leftBtnsStartPoses{};
    // Twelve lists in all, four kinds by three groups. They hold addresses only, so moving the
    // catalog entries would invalidate them.
    List m_Body_RV_Assets, m_Body_VIP_Assets, m_Body_classicAssets;
    List m_Wheel_RV_Assets, m_Wheel_VIP_Assets, m_Wheel_classicAssets;
    List m_Flag_RV_Assets, m_Flag_VIP_Assets, m_Flag_classicAssets;
    List m_Fx_RV_Assets, m_Fx_VIP_Assets, m_Fx_classicAssets;
    // One array per group, with a slot per kind. The slots start as null and refer to lists
    // instead of copying them, so a later change to a list shows through.
    std::array<List*, 4> m_RV_assets{}, m_VIP_assets{}, m_classic_assets{};
    int m_bodyPageCount = 0, m_wheelPageCount = 0, m_flagPageCount = 0, m_fxPageCount = 0;

    // The content argument may be left out, so null is a legal value for it.
    static ShopPanel* Build(eng::Object* canvas, CarPreview* preview, ContentOps* content = nullptr);

    void ShowPage(int tab);
    // The index is passed by value, so ShowPage can change m_currentTabIndex without altering its
    // own argument.
    void UpdatePage() { ShowPage(m_currentTabIndex); }
    int PageCountOf(int tab) const;
    void OnClickBodyTab();
    void OnClickWheelTab();
    void OnClickFlagTab();
    void OnClickRightArrow();
    void OnClickLeftArrow();
    void OnClickRandomUnlock();
    void OnClickFreeMoneyRV();
    void OnClickGarage();
    void OnEquipUnlockableContent(const UnlockableContentScriptable& entry);
    void OnBackButtonPressed() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ContentOps* ops() const;
    void BuildLists();
    void CreateSkinButtons();
    void UpdateRndBtnStatus();
    void UpdateTabBtn();
    void UpdatePagePoints();
    void DestroyButtons();
    void HidePanel();
    eng::Routine TabBarRoutine();
    eng::Routine AutoLeave();
    // Unlike the field of the same name in SkinBtn, this is the ContentOps, not a catalog entry.
    ContentOps* m_content = nullptr;
    garage_widgets::CoinPrice m_randomPrice;
    bool m_listsBuilt = false;
    bool m_hiding = false;
    eng::ListenerId m_canClickListener = 0, m_equipListener = 0;
};
