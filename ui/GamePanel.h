#pragma once
// The panel shown while a race runs: the level title (or the opponent nation's cup), a progress bar
// with a marker per checkpoint, the player's icon and the leading opponent's with a crown on
// whichever is ahead, the race's coins with a bounce on every gain, the touch-to-drive hint of the
// first levels and a home button. At the end of the race it hands over to the win or lose screens.
#include <string>

#include <glm/vec2.hpp>

#include <engine/Event.h>
#include <engine/Object.h>
#include <engine/Routine.h>
#include <engine/math/KeyedCurve.h>
#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

class GameAssets;
class GameConfig;
class GameDatas;
class GameManager;
class MainSceneUIManager;
namespace eng {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace eng

class GamePanel : public AMenuPanel {
public:
    static constexpr float kTopSlide = 500.f;     // canvas units above its home height
    static constexpr float kTutoIdleSeconds = 6.f;
    static constexpr float kPlayerIconY = 42.f, kMarkerY = 44.2f, kOpponentIconY = 55.f;

    eng::RectTransform* m_topContainer = nullptr;
    eng::CanvasGroup* m_topCanvasGroup = nullptr;
    PushButton* m_restartBtn = nullptr;
    eng::Text* m_textLevel = nullptr;
    eng::CanvasGroup* m_levelCurrencyGroup = nullptr;
    eng::Text* m_levelCurrencyText = nullptr;
    eng::Image* m_levelCurrencyIcon = nullptr;
    eng::KeyedCurve m_currencyBounceCurve;
    eng::CanvasGroup* m_bonusCurrencyGroup = nullptr;
    float m_topContainerYPos = 0.f;
    eng::CanvasGroup* m_tutoUICanvasGroup = nullptr;
    bool m_levelIsFinished = false;
    eng::Tween m_canvasTweenAlpha;
    eng::RectTransform* m_checkPointGO = nullptr;  // marker template (inactive)
    eng::RectTransform* m_progressionBarTFM = nullptr;
    eng::RectTransform* m_checkpointsTFM = nullptr;
    eng::RectTransform* m_carImagePos = nullptr;
    eng::Object* m_carCrownGO = nullptr;
    eng::RectTransform* m_flagImagePos = nullptr;
    eng::RectTransform* m_firstAIImagePos = nullptr;
    eng::Object* m_firstAICrownGO = nullptr;
    eng::Object* m_backBarBlackGO = nullptr;
    glm::vec2 m_baseImageLocalPos{0.f};

    // The panel's layout under `canvas` (inactive until the stack opens it).
    static GamePanel* Build(eng::Object* canvas);

    // The sources of what the HUD shows; unset: the running application's.
    void SetSources(GameManager* gm, const GameDatas* datas, const GameConfig* config, const GameAssets* assets);

    // Title of a race: "<NATION> CUP" in a tournament against a drawn nation, else "LEVEL n".
    static std::string LevelTitle(bool inTournament, int opponentNationIndex, const GameAssets* assets,
                                  int totalLevelDoneCount);
    // Where a checkpoint marker sits along the bar, as a share of it.
    static float MarkerShare(float checkpointX, float vehicleX, float arrivalX);

    // The race start (also on every later start while the panel stays shown).
    void ShowForRace();
    void UpdateProgressionBar(float playerFillAmount, float aiFillAmount);
    void UpdateLevelCurrency(int amount);
    void HideTopUI();
    void OnRetry();
    void OnLevelEnd(bool win);
    void OnClickHomeButton();
    bool OnBackAction() override { return false; }

    bool tutoShown() const;
    int checkpointMarkerCount() const;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    GameManager* gm() const;
    const GameDatas* datas() const;
    const GameConfig* config() const;
    const GameAssets* assets() const;
    void ShowProgressionBar();
    void ShowLevelCurrency();
    void ShowTuto();
    void HideTuto();
    void FadeTop(float to, float duration);
    eng::Routine TutoRoutine(float firstWait);
    eng::Routine OpenWinPanelLater();

    eng::Ref<GameManager> m_gm;
    const GameDatas* m_datas = nullptr;
    const GameConfig* m_config = nullptr;
    const GameAssets* m_assets = nullptr;
    eng::RoutineHandle m_tutoRoutine, m_endRoutine;
    eng::Tween m_topFade, m_topSlide, m_currencyFade;
    eng::ListenerId m_endListener = 0, m_endLevelListener = 0, m_posListener = 0, m_currencyListener = 0,
                    m_retryListener = 0, m_startListener = 0;
};
