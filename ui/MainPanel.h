#pragma once
// The home screen between races: progress through the current world, the player's nameplate over the
// car built behind the menu, a pulsing start label and the play, garage, shop, tournament and settings
// buttons with their rank locks and badges. It runs the one-time garage and tournament unlock
// ceremonies when the player's rank first reaches them, and offers the daily gift.
#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/Object.h>
#include <engine/Routine.h>
#include <engine/math/KeyedCurve.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "ui/MenuElement.h"

class GameAssets;
class GameConfig;
class GameDatas;
class GameManager;
class PlayerNameplate;
namespace eng {
class Image;
class LayoutElement;
class RectTransform;
class Text;
}  // namespace eng

// The strip of level slots of the current world, between the pictures of this world and the next.
class LevelProgressionContainer : public eng::Component {
public:
    // One world picture: a sky and the ground of an environment.
    struct WorldPicture {
        eng::Color sky, ground;
        std::string name;
    };

    std::vector<eng::LayoutElement*> m_levelLayoutElementArray;
    std::vector<eng::Object*> m_bonusIconGOArray;
    std::vector<eng::Image*> m_fillImgArray;
    std::vector<eng::Image*> m_strokeImgArray;
    // [0] current world, [1] next world: each a sky image with a ground image as its first child.
    std::array<eng::Image*, 2> m_worldPreviewImgArray{};
    // [0] done, [1] current, [2] current's blink colour, [3] to do.
    std::array<eng::Color, 4> m_fillColors{};
    std::vector<WorldPicture> m_worldPreviewSpriteArray;
    // [0] normal outline, [1] bonus-slot outline (as colours: the outline is drawn, not a sprite).
    std::array<eng::Color, 2> m_strokeSpriteArray{};
    int m_levelCountPerWorld = 4;
    int m_bonusLevelIndex = 1;
    eng::Tween m_colorBlinkTween;

    static constexpr float kSlotWidth = 30.f, kBonusSlotWidth = 50.f;

    // The strip's rule, apart from the drawing: which world is shown and which slot is current.
    struct Progress {
        int world = 0, nextWorld = 0, currentSlot = 0;
    };
    static Progress Compute(int totalLevelDoneCount, int levelCountPerWorld, int worldCount);

    void UpdateProgress();
    // The saved record read by UpdateProgress; unset: the running application's.
    void SetDatas(const GameDatas* datas) { m_datas = datas; }
    int worldShown() const { return m_worldShown; }

    void OnDestroy() override;

private:
    const GameDatas* m_datas = nullptr;
    int m_worldShown = 0;
};

class MainPanel : public AMenuPanel {
public:
    static constexpr float kSlideDistance = 330.f;

    PushButton* m_startButton = nullptr;
    PushButton* m_shopButton = nullptr;
    PushButton* m_garageButton = nullptr;
    PushButton* m_tournamentBtn = nullptr;
    PushButton* m_settingsBtn = nullptr;
    eng::RectTransform* m_startTextRectTfm = nullptr;
    eng::KeyedCurve m_startTextEaseCurve;
    LevelProgressionContainer* m_levelProgression = nullptr;
    PlayerNameplate* m_playerNameplate = nullptr;
    eng::Object* m_unlockGarageFXGO = nullptr;
    eng::Object* m_unlockTournamentFXGO = nullptr;
    eng::Object* m_shopNotificationGO = nullptr;
    eng::Object* m_garageNotificationGO = nullptr;
    eng::Object* m_tournamentNotificationGO = nullptr;
    eng::RectTransform* m_rightBtnContainer = nullptr;
    eng::RectTransform* m_leftBtnContainer = nullptr;
    eng::RectTransform* m_topLeftBtnContainer = nullptr;
    // [0] the off-screen start, [1] the home position of each group.
    std::array<glm::vec2, 2> m_rightBtnsStartPoses{}, m_leftBtnsStartPoses{}, m_topLeftBtnsStartPoses{};
    eng::Tween m_rightBtnsTween, m_leftBtnsTween, m_topLeftBtnsTween, m_startTextTween;

    // The panel's layout under `canvas` (inactive until the stack opens it).
    static MainPanel* Build(eng::Object* canvas);
    // The sources of what the menu shows and changes; unset: the running application's.
    void SetSources(GameManager* gm, GameDatas* datas, const GameConfig* config);

    // Which opening routine a showing runs.
    enum class Opening { ClickDelay, GarageCeremony, TournamentCeremony };
    static Opening ChooseOpening(bool garageUnlocked, bool tournamentUnlocked, std::int64_t playerRank,
                                 int rankToUnlockGarage, int rankToUnlockTournament);

    void OnStartButtonClick();
    void OnRaceStarted();
    void OnClickShopBtn();
    void OnClickGarageBtn();
    void OnClickTournamentBtn();
    void OnClickSettings();
    void RefreshNameUI();
    void OnClosePopupUnlockGarage();
    void OnClosePopupUnlockTournament();

    Opening lastOpening() const { return m_lastOpening; }
    bool openingRunning() const { return IsRunning(m_openingRoutine); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    GameManager* gm() const;
    GameDatas* datas() const;
    const GameConfig* config() const;
    void SlideIn(eng::RectTransform* group, const std::array<glm::vec2, 2>& poses, eng::Tween& tween);
    void UpdateLocksAndBadges();
    // Opens a screen another part of the game registers by class name; until it exists, a notice.
    void OpenScreen(const char* panelClass, const char* title);
    void OfferDailyGift();
    eng::Routine ClickDelayRoutine();
    eng::Routine NameplateOnTheCar();
    static constexpr int kNameplateWaitFrames = 600;
    eng::Routine CeremonyRoutine(bool garage);

    eng::Ref<GameManager> m_gm;
    GameDatas* m_datas = nullptr;
    const GameConfig* m_config = nullptr;
    eng::RoutineHandle m_openingRoutine;
    eng::ListenerId m_raceStartListener = 0;
    Opening m_lastOpening = Opening::ClickDelay;
    eng::ListenerId m_unlockCloseListener = 0;
};
