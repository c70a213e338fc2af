#pragma once
// The tournament map: one territory per nation, the cup counter, the drawn opponent with its flag and
// reward, the cool-down before the next draw (skippable by a rewarded video), the reroll of the
// opponent by a rewarded video, and the play button that leads to the start panel of the cup.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Routine.h>
#include <engine/tween/Tween.h>

#include "core/ASceneManager.h"
#include "ui/MenuElement.h"

class FederationTerritory;
class GameAssets;
class GameConfig;
class GameDatas;
class GameManager;
struct NationInfo;
namespace eng {
class CanvasGroup;
class HorizontalLayoutGroup;
class Image;
class RectTransform;
class Text;
}  // namespace eng

class TournamentPanel : public AMenuPanel {
public:
    static constexpr const char* kSkipPlacement = "RV_Tournament_SkipCoolDown";
    static constexpr const char* kRerollPlacement = "RV_Tournament_RerollOpponent";

    eng::Text* m_cupCounterText = nullptr;
    std::vector<eng::Image*> m_cupIconImages;  // tinted gold with the counter once every nation is beaten
    eng::CanvasGroup* m_opponentFlagCanvasGr = nullptr;
    eng::RectTransform* m_opponentFlagRectTfm = nullptr;
    eng::Image* m_opponentFlagImg = nullptr;
    eng::Text* m_opponentNameText = nullptr;
    eng::CanvasGroup* m_rewardCanvasGr = nullptr;
    eng::RectTransform* m_rewardRectTfm = nullptr;
    eng::CanvasGroup* m_rewardCoinsCanvasGr = nullptr;
    eng::HorizontalLayoutGroup* m_rewardLayout = nullptr;
    eng::Object* m_rewardItemContainer = nullptr;
    eng::Object* m_rewardItemImg = nullptr;  // the item's picture is painted into it
    eng::Text* m_rewardCoinsText = nullptr;
    eng::RectTransform* m_worldMapRectTfm = nullptr;
    glm::vec2 m_noOppWorldMapZoomOffset{0.f, 0.f};
    float m_noOppWorldMapZoomLvl = 1.f;
    PushButton* m_homeBtn = nullptr;
    PushButton* m_skipCoolDownBtn = nullptr;
    PushButton* m_playBtn = nullptr;
    PushButton* m_changeOpponentBtn = nullptr;
    std::vector<FederationTerritory*> m_nations;
    eng::Tween m_flagFadeTween, m_flagMoveTween, m_rewardFadeTween, m_rewardMoveTween, m_rewardCoinsFadeTween, m_punchTween;
    bool m_isCoolDownFinished = false;

    // The panel's layout under `canvas` for the nations of `assets` (unset: the running application's);
    // inactive until the stack opens it. The map itself is drawn at the first showing.
    static TournamentPanel* Build(eng::Object* canvas, const GameAssets* assets = nullptr);
    // What the panel reads and changes; unset: the running application's.
    void SetSources(GameManager* gm, GameDatas* datas, const GameConfig* config, const GameAssets* assets);
    // The UTC clock (tests); unset: the application's.
    std::function<std::uint32_t()> clock;

    // Draws the map's sea and territories once (the first showing does it).
    void EnsureMap();

    void UpdateAllPage();
    void UpdateTopInfos();
    void UpdateMenuState();
    void ShowOpponentChosenFederationInfo();
    void HideOpponentInfos();
    void SelectRandomNational();
    void OnClickRouletteBtn() { SelectRandomNational(); }
    void DoSkipCoolDown();
    void DoRerollSelectedOpponent();

    void OnClickHomeBtn();
    void OnClickSkipCoolDownRV();
    void OnClickRerollSelectedOpponentRV();
    void OnClickPlayAgainstSelectedOpponent();
    void OnSkipRV(RewardedVideoEvent e);
    void OnRerollRV(RewardedVideoEvent e);
    void OnFadeInFinishedLaunchStartPanel();

    // Seconds of cool-down left now (signed; <= 0: finished).
    std::int64_t CooldownRemaining() const;
    bool sweepRunning() const { return IsRunning(m_sweep); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    GameManager* gm() const;
    GameDatas* datas() const;
    const GameConfig* config() const;
    const GameAssets* assets() const;
    std::uint32_t now() const;
    const NationInfo* Opponent() const;
    FederationTerritory* Territory(int index) const;
    eng::Routine SetTerritoriesStatusCR();
    eng::Routine AutoPlay();
    void ShowRewarded(const char* placement, void (TournamentPanel::*handler)(RewardedVideoEvent));

    eng::Ref<GameManager> m_gm;
    GameDatas* m_datas = nullptr;
    const GameConfig* m_config = nullptr;
    const GameAssets* m_assets = nullptr;
    eng::RoutineHandle m_sweep, m_auto;
    bool m_launching = false;
    bool m_videoPending = false;
};
