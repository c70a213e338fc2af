#pragma once
// After a won race the player collects the race reward and sees the item gauge advance one step
// towards the next free item. Two interchangeable screens do it, chosen by the win-panel cohort:
// WinPanel, a full panel that replaces the HUD, and WinPopup, a popup over the HUD that leads
// straight back to the main menu. Both pay the same reward, play the tournament podium first, and
// count the collected coins down on the button while the wallet counts up.
#include <array>
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/Routine.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

struct UnlockableContentScriptable;
class GameManager;
class ItemUnlockPopup;
namespace eng {
class CanvasGroup;
class Image;
class Object;
class RectTransform;
class Text;
}  // namespace eng

// The win panel's gauge towards the next shop item.
class ItemUnlockGauge : public eng::Component {
public:
    static inline eng::Event<bool> onAnimationFinishAction;  // true: the gauge completed

    float m_gaugeTimer = 1.f;
    eng::RectTransform* m_parentRectTfm = nullptr;
    eng::RectTransform* m_gaugeRectTfm = nullptr;  // the fill; its width is progress x m_fullWidth
    float m_fullWidth = 100.f;
    eng::Image* m_innerGaugeRawImg = nullptr;       // glow over the fill
    eng::Text* m_completionPercentTxt = nullptr;
    eng::Object* m_perviewImg = nullptr;            // the item's picture is drawn under it
    std::vector<eng::Object*> m_notCompleteGOArray, m_completedGOArray;
    float m_currentProgression = 0.f, m_TargetProgression = 0.f;
    float m_gaugeInc = 0.25f;
    // The configuration's wins per gauge; unset: the running application's.
    int levelCountToUnlockBonus = -1;
    int levelGiftProgression = -1;

    void SetInstantInitValue(const UnlockableContentScriptable* preview);
    void AnimateGauge();

private:
    void Apply(float progress);
    eng::Routine Animate();
    eng::RoutineHandle m_anim;
};

struct WinCollectButton {
    PushButton* button = nullptr;
    eng::Text* amount = nullptr;
};

// What both screens share: the reward, the two collect buttons (the plain one after its delay, the
// boosted one through a rewarded video) and the count-down of the collected coins.
template <class Base>
class AWinScreen : public MenuElement<Base> {
public:
    WinCollectButton m_normalCollect, m_VIPCollect;
    std::int64_t m_coins = 100;

    void SetGameManager(GameManager* gm) { m_gm = gm; }
    void OnClickCollect();
    void OnClickVIPCollect();
    bool collecting() const { return m_collecting; }

protected:
    // The rewarded video's placement name, and what follows the count-down.
    virtual const char* BoostPlacement() const = 0;
    virtual void AfterCollect() = 0;
    GameManager* gm() const;
    bool TournamentRace() const;
    // The beaten nation's item when it is not owned yet (the saved opponent is cleared either way).
    const UnlockableContentScriptable* TakeTournamentItem();
    void StartPlainCollectDelay();
    void StartAutoCollect();
    eng::Routine PlainCollectDelay();
    eng::Routine CollectRoutine(std::int64_t amount, WinCollectButton b);
    eng::Routine AutoCollect();
    // A tournament's podium first, then the screen fades in over it.
    eng::Routine Prelude(bool podium);

    eng::Ref<GameManager> m_gm;
    eng::CanvasGroup* m_group = nullptr;
    eng::Tween m_groupFade;
    eng::RoutineHandle m_delay, m_collect, m_auto;
    bool m_tournament = false, m_gaugeShown = false, m_collecting = false;
};

class WinPanel : public AWinScreen<AUIPanel> {
public:
    eng::RectTransform* m_btnContainer = nullptr;
    std::vector<eng::Text*> m_titleTextArray;
    eng::Text* m_textLevel = nullptr;
    ItemUnlockGauge* m_itemUnlockManager = nullptr;
    eng::Object* m_gaugeParent = nullptr;
    eng::Object* m_currencyGainParent = nullptr;
    eng::Text* m_currencyGainedTxt = nullptr;
    eng::Object* m_multiplierGauge = nullptr;  // the sweeping marker over the boosted collect
    eng::RectTransform* m_multiplierNeedle = nullptr;
    eng::Object* m_burst = nullptr;
    eng::RectTransform* m_title = nullptr;
    const UnlockableContentScriptable* m_currentGaugeReward = nullptr;
    glm::vec2 m_btnContainerPos{0.f};
    eng::Tween m_btnContainerTween;

    static WinPanel* Build(eng::Object* canvas);

    void AnimateGaugeAE();
    void PlayBurstParticleAE();
    void OnUnlockGaugeFinished(bool completed);
    void ShowCollectBtns(float delay);
    void Close();
    void ShowInterstitial();

    bool OnBackAction() override { return false; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

protected:
    const char* BoostPlacement() const override { return "RV_WinPanel_GaugeMultiplyReward"; }
    void AfterCollect() override { Close(); }

private:
    void ChooseGaugeReward();
    eng::Routine ShowClip(bool podium);
    eng::RoutineHandle m_show;
    eng::Tween m_needleTween;
    eng::ListenerId m_gaugeListener = 0;
    bool m_closing = false;
};

class WinPopup : public AWinScreen<AClosablePopup> {
public:
    ItemUnlockPopup* m_itemUnlockPopup = nullptr;  // shown directly, not through the stack
    eng::RectTransform* m_btnContainer = nullptr;
    eng::CanvasGroup* m_btnContainerCanvasGr = nullptr;
    eng::Text* m_titleTMP = nullptr;
    eng::Text* m_text = nullptr;
    eng::Object* m_gaugeUnlockParent = nullptr;
    eng::RectTransform* m_gaugeRect = nullptr;  // width in percent units x m_percentWidth
    float m_percentWidth = 6.f;
    eng::Text* m_gaugeText = nullptr;
    eng::Text* m_rewardText = nullptr;
    int m_gaugeTextValue = 0, m_targetTextValue = 0;
    float m_targetRatio = 0.f;
    eng::Image* m_gaugeGradientRawImg = nullptr;
    eng::Color m_gradientColor{1.f};
    std::array<eng::Object*, 2> m_gaugeTitleTexts{};
    eng::Object* m_completeInnerGaugeGO = nullptr;
    eng::Object* m_box = nullptr;

    static WinPopup* Build(eng::Object* canvas);

    void AnimateGaugeAE();
    void ShowCollectBtns(float delay);
    void OnClose() override;
    // Back never dismisses the reward: the popup leaves through its collect.
    bool IsClosable() override { return false; }

    void Awake() override;
    void OnEnable() override;

protected:
    const char* BoostPlacement() const override { return "RV_WinPopUp_*3"; }
    void AfterCollect() override { Close(); }

private:
    eng::Routine ShowClip(bool podium);
    eng::Routine PopupGauge();
    eng::RoutineHandle m_show;
    bool m_leaving = false;
};
