#pragma once
// The leaderboard shown after a won race: rival rows made up around the player's stored rank (random
// nicknames and flags, never stored), the player's row collecting its bonus, lifting out of the list
// while the list rolls by one row per point with a haptic tick per row, and dropping into its new
// place. Only the player's rank is kept; it is written when the board is filled, so leaving early
// never loses the climb.
#include <vector>

#include <engine/Component.h>
#include <engine/Object.h>
#include <engine/Routine.h>
#include <engine/render/Color.h>
#include <engine/tween/Tween.h>

#include "tournament/TournamentRules.h"
#include "ui/MenuElement.h"

class GameAssets;
class GameDatas;
class GameManager;
class Random;
namespace eng {
class Image;
class RectTransform;
class Text;
}  // namespace eng

// One row.
class LeaderboardProfile : public eng::Component {
public:
    eng::Text* nameText = nullptr;
    eng::Text* rankText = nullptr;
    eng::Text* scoreText = nullptr;
    eng::Image* flagImage = nullptr;
    bool isPlayerProfil = false;
    eng::Object* scorePS = nullptr;  // the glow behind the score while it pays
    int currentPlayerRank = 0;
    int currentScoreToAdd = 0;

    // A rival at `rank`: a random flag of the nation list and a random nickname in upper case.
    void FillProfile(int rank, const GameAssets* assets, Random& rng);
    void UpdateRank(int rankToAchieve, float increaseTime);
    void UpdateScore(int nbProfilToExceed, float increaseTime);
    void TimeForScorePS(float timeOfActivation);
    // The player's texts from the counters (every frame for the player's row).
    void RefreshPlayerTexts();

    void Update() override;
    void OnDestroy() override;

private:
    eng::Tween m_rankTween, m_scoreTween, m_scoreScaleTween;
    eng::RoutineHandle m_ps;
    eng::Routine ScorePSRoutine(float seconds);
};

class Leaderboard : public eng::Component {
public:
    static constexpr float kRowHeight = 100.f;      // H
    static constexpr float kRowSpacing = 14.f;      // S
    static constexpr int kPlayerSlot = 4;           // the player's row is the fifth row of the view

    eng::RectTransform* layoutRect = nullptr;       // the list; rows are placed under it top down
    eng::Object* layoutContainer = nullptr;
    eng::Object* boardView = nullptr;               // the masked view the player's row lives in
    eng::Text* playerPosText = nullptr;
    eng::Object* scoreBurst = nullptr;
    float leaderboardRollingTime = 2.f;
    int nbProfileToExceed = 20;
    LeaderboardProfile* playerProfile = nullptr;
    int profileAfterPlayer = 10;
    eng::Object* emptyProfil = nullptr;
    float currentProfileSpacing = kRowSpacing;
    int currentPlayerProfilIndex = 0;
    int newPlayerProfilIndex = 0;
    int playerRank = 0;
    int lowestProfileRanking = 0;
    int higherProfileRanking = 0;
    int totalProfilInLeaderboard = 0;
    int winPoint = 20;
    bool vibrationLayoutActivate = false;
    float layoutPosYOld = 0.f;

    // The records read and written; unset: the running application's.
    void SetSources(GameDatas* datas, const GameAssets* assets);

    eng::Routine SetupBoard();
    void FillBoard();
    eng::Routine ReplacePlayerProfile();
    void UpdateRank();
    void RestartLeaderBoard();

    const tournament::BoardPlan& plan() const { return m_plan; }
    // The list's rows top down (rivals and placeholders); the player's row is not among them while lifted.
    const std::vector<eng::Object*>& rows() const { return m_rows; }
    bool playerInList() const { return m_playerInList; }
    float ListY() const;

    void LateUpdate() override;
    void OnDestroy() override;

private:
    GameDatas* datas() const;
    const GameAssets* assets() const;
    eng::Object* MakeRow(const char* name, int kind);  // 0 rival, 1 placeholder, 2 player
    void PlaceRows();
    float SlotY(int index) const;
    GameDatas* m_datas = nullptr;
    const GameAssets* m_assets = nullptr;
    tournament::BoardPlan m_plan;
    std::vector<eng::Object*> m_rows;
    bool m_playerInList = false;
    int m_playerListIndex = 0;
    eng::Tween m_rollTween, m_liftTween, m_labelTween;
};

class LeaderboardPanel : public AMenuPanel {
public:
    static inline LeaderboardPanel* instance = nullptr;

    eng::RectTransform* m_bannerMask = nullptr;
    glm::vec2 m_bannerFullSize{0.f};
    eng::Image* m_zoomModal = nullptr;
    eng::Color m_zoomModalOpaque{0.f, 0.f, 0.f, 0.7f}, m_zoomModalClear{0.f, 0.f, 0.f, 0.f};
    Leaderboard* leaderboard = nullptr;
    PushButton* m_continueBtn = nullptr;
    eng::Text* m_continueText = nullptr;
    eng::Color m_continueColor{1.f, 1.f, 1.f, 0.f};
    eng::Tween m_maskTween, m_continueTween, m_zoomTween;

    static LeaderboardPanel* Build(eng::Object* canvas);
    void SetGameManager(GameManager* gm) { m_gm = gm; }

    void SetLeaderboardType();
    eng::Routine ShowContinueButton();
    void OnClickContinueBtn();
    eng::Routine OnHideFinish();
    void DisableZoomModal();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    GameManager* gm() const;
    eng::Ref<GameManager> m_gm;
    eng::RoutineHandle m_board, m_continue, m_hide, m_auto;
    bool m_leaving = false;
};
