#pragma once
// After a won race: three face-down cards. The player picks one for free; its prize (the shop item on
// offer, a big or a small coin amount) is decided at the pick by the configured odds. The other two
// turn over, the picked one zooms to the centre with a get button; after the first claim every other
// card can be had for a rewarded video. Continue, or claiming all three, goes home with the next level.
//
// Shuffled mode previews the three prizes face up, turns them down and shuffles the slots; which card
// gets which of the prizes shown is decided only at the pick.
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/Routine.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "core/ASceneManager.h"
#include "ui/MenuElement.h"

struct UnlockableContentScriptable;
class GameManager;
namespace eng {
class CanvasGroup;
class Image;
class Object;
class RectTransform;
class Text;
}  // namespace eng

enum class ECardRewardType { ITEM = 0, GEMS = 1 };

namespace bonus_cards {

struct Prize {
    ECardRewardType type = ECardRewardType::GEMS;
    int gems = 0;
    bool operator==(const Prize&) const = default;
};

// The random draws of a deal; the game's come from the menus' own generator, tests inject theirs.
struct Draws {
    std::function<float()> unit;      // uniform on [0, 1], both ends possible
    std::function<int(int)> index;    // uniform on 0 .. n-1
    static Draws From(::Random& rng);
};

struct Odds {
    float itemRate = 0.1f;      // the picked card holds the item (or, with none, a big amount)
    float bestGemRate = 0.5f;   // otherwise: the picked card holds the big amount
};

// Deals the three cards around the pick `picked` (0..2). `itemOnOffer` is asked once, right after the
// first draw (the plain mode chooses its item then); `amount(big)` gives each coin amount in the order
// the cards are dealt (fixed in shuffled mode, drawn afresh in plain mode).
std::array<Prize, 3> Deal(int picked, const Odds& odds, Draws& draws, const std::function<bool()>& itemOnOffer,
                          const std::function<int(bool big)>& amount);

// A random element of an amount array; 0 (logged) for an empty one.
int PickAmount(const std::vector<int>& amounts, Draws& draws);

}  // namespace bonus_cards

class BonusCard : public eng::Component {
public:
    static constexpr float kFlipSeconds = 0.3f;
    static constexpr float kZoomSeconds = 1.f;
    static constexpr float kZoomScale = 1.2f;

    // Raised by this card; its panel listens while both live.
    eng::Event<int> onClickAndRevealAction;
    eng::Event<BonusCard*> onTryGetFreeRVAction;
    eng::Event<> onCardZoomFinishedAction;

    int m_btnIndex = 0;
    PushButton* m_mainCardPushBtn = nullptr;
    std::array<eng::Object*, 2> m_frontFaceGOArray{};  // [ITEM], [GEMS]
    eng::Object* m_backFaceGO = nullptr;
    eng::Object* m_itemImg = nullptr;  // the item's picture is drawn under it
    eng::Text* m_gemValueTxt = nullptr;
    eng::RectTransform* m_cardTfm = nullptr;
    eng::Object* m_flipGO = nullptr;  // turned by the flips (scale x through 0)
    eng::Object* m_bobGO = nullptr;   // the idle bounce
    eng::Object* m_punchGO = nullptr; // the quick bounce
    eng::RectTransform* m_cardParentRect = nullptr;
    PushButton* m_AnotherCardFreeRVBtn = nullptr;
    eng::RectTransform* m_AnotherCardFreeRVBtnRect = nullptr;
    std::optional<ECardRewardType> rewardType;
    int gemValue = 0;
    bool isClaimed = false;
    glm::vec2 m_RVBtnPos{0.f};
    eng::Tween m_rvBtnTween;

    void SetLoopBounce(bool on);
    void QuickBounce();
    void SetItemIcon(const UnlockableContentScriptable* item);
    void ZoomAlreadyFlippedCard();
    void SimpleFlipResetCard();
    void SimpleFlipCard();
    void FlipAndGetCard();
    void ResetCardRewardType();
    void ShowRVBtn();
    void OnClickToReveal();
    void OnClickGetFreeRV();
    void OnZoomFinishedAE();
    void Assign(const bonus_cards::Prize& prize, const UnlockableContentScriptable* item);
    bool faceUp() const { return m_faceUp; }
    bool loopBounce() const { return m_loopBounce; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void ShowFront();
    eng::Routine Flip(bool toFront, float hold, bool backAgain);
    eng::Routine Zoom(bool flip);
    eng::RoutineHandle m_clip;
    eng::Tween m_bobTween, m_flipTween, m_zoomTween;
    eng::ListenerId m_cardListener = 0, m_rvListener = 0;
    eng::Ref<PushButton> m_cardBtnRef, m_rvBtnRef;
    bool m_faceUp = false, m_loopBounce = false;
};

class BonusCardsPanel : public AMenuPanel {
public:
    static constexpr const char* kFreeRVPlacement = "BonusCard Free RV";

    eng::RectTransform* m_bannerMaskRectTfm = nullptr;
    glm::vec2 m_maskSizeDelta{0.f};
    std::array<BonusCard*, 3> m_bonusCardArray{};
    std::array<eng::RectTransform*, 3> m_bonusCardsRectArray{};
    eng::RectTransform* m_zoomedCardParent = nullptr;
    eng::Image* m_zoomModal = nullptr;
    eng::Color m_zoomModalColor{0.f}, m_zoomModalClearColor{0.f};
    std::array<eng::Object*, 2> m_revealPSArray{};
    eng::Object* m_claimPS = nullptr;
    eng::CanvasGroup* m_zoomBtnCanvasGroup = nullptr;
    eng::RectTransform* m_zoomBtnContainerRect = nullptr;
    glm::vec2 m_btnGroupPos{0.f};
    PushButton* m_autoEquipBtn = nullptr;
    eng::Object* m_autoEquipTickGO = nullptr;
    PushButton* m_getBtn = nullptr;
    PushButton* m_continueBtn = nullptr;
    eng::Text* m_continueBtnText = nullptr;
    BonusCard* m_currentCardSelected = nullptr;
    eng::Tween m_zoomBtnMoveTween, m_zoomBtnFadeTween, m_zoomModalFadeTween, m_cardMoveTween, m_textColorTween, m_bannerTween;
    const UnlockableContentScriptable* m_currentItemReward = nullptr;
    int m_smallGemValue = 0, m_bigGemValue = 0;
    eng::Color m_tempTextColor{1.f, 1.f, 1.f, 0.f};

    static BonusCardsPanel* Build(eng::Object* canvas);
    void SetGameManager(GameManager* gm);
    // Tests: the draws of the deals (the menus' generator otherwise).
    void SetDraws(bonus_cards::Draws d) { m_draws = std::move(d); m_ownDraws = true; }

    void OnFirstChoiceRevealed(int picked);
    // Picks the card as soon as picks are open (after the shuffle): screenshots and checks.
    void PickWhenReady(int picked);
    void OnClickGetFreeRV(BonusCard* card);
    void OnCardZoomFinished();
    void OnClickGetBtn();
    void OnClickContinueBtn();
    void OnClickAutoEquip();
    void SetItemAndGemValues();
    void SetCardsValueAfterShuffle(int picked);
    void SetCardsValue(int picked);
    void ResetCardsValue();
    void ZoomOnOtherCard();
    void GetFreeRV(RewardedVideoEvent e);
    void OnHideFinish();
    void ShowInterstitial();
    void DisableZoomBtns();
    void DisableZoomModal();

    bool shuffled() const;
    bool leaving() const { return m_leaving; }
    int claimedCount() const;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    GameManager* gm() const;
    bonus_cards::Odds odds() const;
    bonus_cards::Draws& draws();
    void Zoom(BonusCard* card, bool flip);
    void PlayBurst(eng::Object* ps);
    eng::Routine LoopBounce();
    eng::Routine Shuffle();
    eng::Routine Reveal(int picked);
    eng::Routine Claim();
    eng::Routine AutoPlay();
    eng::Routine PickRoutine(int picked);
    eng::Ref<GameManager> m_gm;
    eng::RoutineHandle m_bounce, m_shuffle, m_reveal, m_claim, m_auto;
    std::vector<std::pair<eng::Ref<BonusCard>, std::array<eng::ListenerId, 3>>> m_cardListeners;
    bonus_cards::Draws m_draws;
    std::array<glm::vec2, 3> m_slotHome{};  // the slots' places, back at every showing
    bool m_ownDraws = false, m_leaving = false;
};
