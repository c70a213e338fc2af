#pragma once
// Presents one catalog item the player is given (the win gauge's item, a beaten nation's item, the
// daily gift): one tap claims it; the auto-equip tick, on by default, also makes it the current item
// of its kind.
#include <array>
#include <functional>
#include <string>

#include <engine/Routine.h>
#include <engine/tween/Tween.h>

#include "core/catalog/UnlockableContent.h"
#include "ui/MenuElement.h"

namespace eng {
class Image;
class Object;
class Text;
}  // namespace eng

class ItemUnlockPopup : public AMenuClosablePopup {
public:
    static constexpr float kCloseDelay = 1.5f;
    static constexpr float kCloseMoveSeconds = 0.3f;

    std::function<void()> onClosePopupInTournamentAction;
    eng::Object* m_classicTitleGO = nullptr;
    eng::Object* m_oneTimeOfferTitleGO = nullptr;
    eng::Object* m_tickAutoEquipGO = nullptr;
    eng::Object* m_icon = nullptr;  // the item's picture is drawn under it
    eng::Object* m_box = nullptr;
    eng::Text* m_itemName = nullptr;
    eng::Text* m_claimReason = nullptr;
    eng::Object* m_particleSystem = nullptr;  // burst when shown
    eng::Object* m_claimPS = nullptr;         // burst on claim
    eng::Object* m_rays = nullptr;            // the glow behind the item
    PushButton* m_autoEquipBtn = nullptr;
    PushButton* m_claimVIPBtn = nullptr;
    PushButton* m_loseItBtn = nullptr;
    ClaimType m_claimType = ClaimType::Shop;
    int m_unlockableContentId = -1;
    UnlockableContentType m_unlockItemType = UnlockableContentType::BODY;
    eng::Tween m_itemScaleTween;
    std::array<std::string, 5> m_claimBtnNames, m_loseItBtnNames, m_autoEquipBtnNames;

    static ItemUnlockPopup* Build(eng::Object* canvas);

    bool AutoEquip() const;
    void SetAutoEquip(bool on);
    // Claim types outside Shop..Premium are refused (logged) and the popup closes.
    virtual void Init(ClaimType type, const UnlockableContentScriptable& content, MainSceneUIManager* uiManager,
                      bool isOneTimeOffer);
    virtual void UnlockItem();
    virtual void OnClickLoseBtn() { LaunchClosePopUp(); }
    void OnClickEquipBtn() { SetAutoEquip(!AutoEquip()); }
    void OnClickVIPClaimBtn();
    void LaunchClosePopUp();
    void OnCloseAE();

    // What the popup says of why the item is given: "NEW ITEM", "TOURNAMENT REWARD", ...
    static std::string ClaimTypeName(int claimType);
    // The line under the title: the item's kind, and the reason when it is not a plain gift.
    static std::string Subtitle(int claimType, UnlockableContentType kind);
    // The analytics names of the three buttons for a claim type; empty strings outside the table.
    struct ButtonNames {
        std::string claim, decline, autoEquip;
    };
    ButtonNames NamesFor(int claimType) const;

    void Awake() override;
    void OnEnable() override;

protected:
    void FillNameTables();
    static eng::Object* MakeLayout(eng::Object* canvas, const char* name);
    static void Wire(ItemUnlockPopup* p, eng::Object* root);

private:
    eng::Routine CloseAfterClaim();
    eng::Routine CloseMove();
    eng::Routine AutoClaim();
    eng::RoutineHandle m_closing, m_auto;
    MainSceneUIManager* m_uiManager = nullptr;
};

// The daily gift's variant: taking it, or turning it down, records the gift as taken.
class DailyItemUnlockPopup : public ItemUnlockPopup {
public:
    static DailyItemUnlockPopup* Build(eng::Object* canvas);
    void Init(ClaimType type, const UnlockableContentScriptable& content, MainSceneUIManager* uiManager,
              bool isOneTimeOffer) override;
    void UnlockItem() override;
    void OnClickLoseBtn() override;
};
