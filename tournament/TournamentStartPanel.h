#pragma once
// Shown over a tournament race built and waiting: the rival's flag and name, a pulsing "TAP TO START"
// and home. The tap starts the race and the race HUD takes the screen.
#include <engine/Routine.h>
#include <engine/math/KeyedCurve.h>
#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

class GameAssets;
class GameDatas;
class GameManager;
namespace eng {
class Image;
class RectTransform;
class Text;
}  // namespace eng

class TournamentStartPanel : public AMenuPanel {
public:
    PushButton* m_startButton = nullptr;
    PushButton* m_homeButton = nullptr;
    eng::RectTransform* m_startTextRectTfm = nullptr;
    eng::KeyedCurve m_startTextEaseCurve;
    eng::Tween m_startTextTween;
    eng::Image* m_flagImage = nullptr;
    eng::Text* m_titleText = nullptr;

    static TournamentStartPanel* Build(eng::Object* canvas);
    // What the panel reads; unset: the running application's.
    void SetSources(GameManager* gm, GameDatas* datas, const GameAssets* assets = nullptr);

    void OnStartButtonClick();
    void OnClickHomeButton();
    void OnFadeInFinishedGetBackToMainPanel();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    GameManager* gm() const;
    GameDatas* datas() const;
    eng::Routine DelayCanClickCR();
    void OnRaceStarted();
    eng::Ref<GameManager> m_gm;
    GameDatas* m_datas = nullptr;
    const GameAssets* m_assets = nullptr;
    eng::RoutineHandle m_delay;
    eng::ListenerId m_raceStartListener = 0;
    bool m_leaving = false;
};
