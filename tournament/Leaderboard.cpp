/*
 * Shows the player climbing a ranked list, then hands over to the next screen. When the panel is
 * enabled it unrolls its banner and runs the board's setup routine, which builds the rows from a
 * plan, counts up the score, lifts the player's row, rolls the list beneath it and sets the row
 * down in its new slot. The player's row lives outside the moving list, and LateUpdate keeps it
 * aligned whenever it counts as part of that list. The plan made in FillBoard drives the later
 * steps, so it must run first. Leaving folds the banner, clears the rows and opens the bonus cards
 * or home.
 */
#include "tournament/Leaderboard.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <engine/Log.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectMask.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/Random.h"
#include "core/catalog/GameAssets.h"
#include "core/sound/Vibration.h"
#include "race/GameManager.h"
#include "race/car/CarMeshes.h"
#include "race/opponents/NicknameGenerator.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

namespace {
constexpr float kRowWidth = 1040.f;
constexpr int kViewRows = 6;
// Delay between the continue button appearing and its automatic press when the menus are
// autopiloted.
constexpr float kAutoContinueSeconds = 0.2f;

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so each char passes through
    // unsigned char first. Conversion is byte by byte.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

// ---- Row -------------------------------------------------------------------------------------------------

void LeaderboardProfile::FillProfile(int rank, const GameAssets* assets, Random& rng) {
    if (flagImage && assets && !assets->listNationInfos.empty()) {
        // Bounded by the shorter of the two lists, so with 32 infos and 30 sprites only the first
        // 30 can be drawn. If the sprite list is empty, the flag is left as it was.
        const int count = static_cast<int>(std::min(assets->listNationInfos.size(), assets->listNationToSelectSprites.size()));
        if (count > 0) flagImage->sprite = car_meshes::BuildFlagTexture(assets->listNationToSelectSprites[static_cast<std::size_t>(rng.Range(0, count))]);
    }
    if (nameText) nameText->text = Upper(NicknameGenerator::GetRandomNickname(&rng));
    if (rankText) rankText->text = "#" + std::to_string(rank);
    if (scoreText) scoreText->text = "";
}

// Turns the two animated integers into text. A negative score clears the label, a positive one
// shows as "+ 12", and zero leaves the previous text standing, so a count passing through zero
// does not blank the label early.
void LeaderboardProfile::RefreshPlayerTexts() {
    if (rankText) rankText->text = "#" + std::to_string(currentPlayerRank);
    if (!scoreText) return;
    if (currentScoreToAdd < 0) scoreText->text = "";
    else if (currentScoreToAdd > 0) scoreText->text = "+ " + std::to_string(currentScoreToAdd);
}

// The tweens only write the integers, and this turns them into text. Other rows are skipped,
// because their counters are not set and would overwrite the rank given by FillProfile.
void LeaderboardProfile::Update() {
    if (isPlayerProfil) RefreshPlayerTexts();
}

void LeaderboardProfile::OnDestroy() {
    // The rank and score callbacks capture this row, so they must not outlive it.
    m_rankTween.Kill();
    m_scoreTween.Kill();
    m_scoreScaleTween.Kill();
}

// Counts the rank to its target while the score bonus drains over the same time, so both finish
// together. The rank starts from the value currently shown, so a call made during a count
// continues from there.
void LeaderboardProfile::UpdateRank(int rankToAchieve, float increaseTime) {
    m_rankTween.Kill();
    const float from = static_cast<float>(currentPlayerRank);
    m_rankTween = eng::Tweens::Value(from, static_cast<float>(rankToAchieve), increaseTime, [this](float v) {
                      currentPlayerRank = static_cast<int>(std::lround(v));
                  })
                      .SetEase(eng::Ease::Linear)
                      .SetLink(this);
    m_scoreTween.Kill();
    // The target is -1 because only a negative value clears the label. With ceil, 0.4 gives 1,
    // -0.5 gives 0 and -1 gives -1, so "+ 1" stays visible until the very end.
    m_scoreTween = eng::Tweens::Value(static_cast<float>(currentScoreToAdd), -1.f, increaseTime, [this](float v) {
                       currentScoreToAdd = static_cast<int>(std::ceil(v));
                   })
                       .SetEase(eng::Ease::Linear)
                       .SetLink(this);
}

// Counts the bonus from 0 to n in half of t, while the label swells and returns. UpdateRank later
// drains the same counter, which is why both methods kill the score tween before starting their
// own.
void LeaderboardProfile::UpdateScore(int n, float t) {
    m_scoreTween.Kill();
    m_scoreTween = eng::Tweens::Value(0.f, static_cast<float>(n), t * 0.5f, [this](float v) {
                       currentScoreToAdd = static_cast<int>(std::lround(v));
                   })
                       .SetEase(eng::Ease::Linear)
                       .SetLink(this);
    if (scoreText) {
        eng::Transform& tr = scoreText->transform();
        m_scoreScaleTween.Kill();
        // A pulse killed halfway leaves the label enlarged, so the scale goes back to 1 before a
        // new one starts.
        tr.SetLocalScale(glm::vec3(1.f));
        m_scoreScaleTween = eng::Tweens::Scale(tr, 2.f, t).SetLoops(2, eng::LoopType::Yoyo).SetLink(this);
    }
    TimeForScorePS(t);
}

void LeaderboardProfile::TimeForScorePS(float t) {
    // Without this, an earlier call's routine could switch the glow off in the middle of the new
    // one.
    StopRoutine(m_ps);
    m_ps = StartRoutine(ScorePSRoutine(t));
}

eng::Routine LeaderboardProfile::ScorePSRoutine(float seconds) {
    if (scorePS) scorePS->SetActive(true);
    co_await eng::WaitSeconds(seconds);
    if (scorePS) scorePS->SetActive(false);
}

// ---- Board ------------------------------------------------------------------------------------------------

void Leaderboard::SetSources(GameDatas* d, const GameAssets* a) {
    m_datas = d;
    m_assets = a;
}
GameDatas* Leaderboard::datas() const {
    // Yields null when no source was set and the application is not initialised, so callers must
    // check the result.
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}
const GameAssets* Leaderboard::assets() const {
    return m_assets ? m_assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
}

float Leaderboard::ListY() const { return layoutRect ? layoutRect->anchoredPosition.y : 0.f; }

// Rows hang from the top of the list and y grows upwards, so slot 0 is at 0 and lower slots are
// negative. With a step of 100, slot 3 sits at -300.
float Leaderboard::SlotY(int index) const { return -static_cast<float>(index) * (kRowHeight + currentProfileSpacing); }

// Kind 0 is an ordinary profile, 1 an empty placeholder and 2 the player. A placeholder has no
// LeaderboardProfile component, so code that reads one must not be given such a row.
Object* Leaderboard::MakeRow(const char* name, int kind) {
    const UiStyle& st = UiStyle::Get();
    // The player's row hangs under the view rather than the list, so rolling the list does not
    // drag it along; LateUpdate moves it instead.
    Object* parent = kind == 2 ? boardView : layoutContainer;
    Object* row = MakeRect(name, parent, {0.5f, 1.f}, {0.5f, 1.f}, {kRowWidth, kRowHeight}, {0.f, 0.f}, {0.5f, 1.f});
    if (kind == 1) {
        AddImage(row, eng::Color(1.f, 1.f, 1.f, 0.06f), 30.f)->raycastTarget = false;
        return row;
    }
    const bool player = kind == 2;
    const eng::Color plate = player ? st.gold : eng::ColorFromHex("#24384D");
    const eng::Color ink = player ? eng::ColorFromHex("#1B2A3A") : st.text;
    AddImage(row, plate, 30.f)->raycastTarget = false;
    auto* prof = row->AddComponent<LeaderboardProfile>();
    prof->isPlayerProfil = player;
    Object* rank = MakeRect("Rank", row, {0.f, 0.f}, {0.f, 1.f}, {250.f, 0.f}, {150.f, 0.f});
    prof->rankText = AddText(rank, "", 46.f, player ? ink : st.gold, true);
    prof->rankText->wrap = false;
    Object* frame = MakeRect("FlagFrame", row, {0.f, 0.5f}, {0.f, 0.5f}, {104.f, 72.f}, {340.f, 0.f});
    AddImage(frame, eng::ColorFromHex("#0D1A29"), 8.f)->raycastTarget = false;
    // Stretched to its frame less 8 units each way, the flag measures 96 by 64 inside the 104 by
    // 72 frame, leaving a 4 unit border.
    Object* flag = MakeRect("Flag", frame, {0.f, 0.f}, {1.f, 1.f}, {-8.f, -8.f});
    prof->flagImage = AddImage(flag, eng::Colors::White);
    prof->flagImage->raycastTarget = false;
    // The negative width is taken off the row: 1040 - 700 leaves 340 units. With a centred pivot
    // shifted by 60 that spans 410 to 750, between the flag frame ending at 392 and the score
    // starting at 810.
    Object* nameObj = MakeRect("Name", row, {0.f, 0.f}, {1.f, 1.f}, {-700.f, 0.f}, {60.f, 0.f});
    prof->nameText = AddText(nameObj, "", 46.f, ink, true);
    prof->nameText->alignment = eng::TextAlignment::MiddleLeft;
    prof->nameText->wrap = false;
    // Only the player's row gets a score label and glow. On other rows these stay null, which is
    // why the profile methods test for them.
    if (player) {
        Object* glow = MakeRect("ScoreGlow", row, {1.f, 0.5f}, {1.f, 0.5f}, {200.f, 84.f}, {-130.f, 0.f});
        AddImage(glow, eng::Color(1.f, 1.f, 1.f, 0.45f), 40.f)->raycastTarget = false;
        glow->SetActive(false);
        prof->scorePS = glow;
        Object* score = MakeRect("Score", row, {1.f, 0.5f}, {1.f, 0.5f}, {200.f, 84.f}, {-130.f, 0.f});
        prof->scoreText = AddText(score, "", 50.f, eng::ColorFromHex("#B0281E"), true);
        prof->scoreText->wrap = false;
    }
    return row;
}

void Leaderboard::PlaceRows() {
    // The index in m_rows is the slot in the list. Null entries still take up a slot, which keeps
    // the gap where the player's row is drawn.
    for (std::size_t k = 0; k < m_rows.size(); ++k)
        if (Object* r = m_rows[k])
            if (auto* rt = r->GetComponent<eng::RectTransform>()) rt->anchoredPosition = {0.f, SlotY(static_cast<int>(k))};
}

// Rebuilds the board from the saved rank. Old rows go first, then the plan fixes which ranks are
// listed and which slots belong to the player and the placeholder, and finally the list is
// scrolled to the player.
void Leaderboard::FillBoard() {
    eng::LogInfo("enter fillboard");
    if (!layoutRect && layoutContainer) {
        layoutRect = layoutContainer->GetComponent<eng::RectTransform>();
        currentProfileSpacing = kRowSpacing;
        eng::LogWarning("Leaderboard: the list's rectangle was missing; fetched again from the list");
    }
    RestartLeaderBoard();
    GameDatas* d = datas();
    // Without game data the board still works, starting from rank 15000.
    const int stored = d ? d->playerLeaderboardRank() : 15000;
    if (stored < 1) eng::LogWarning("Leaderboard: saved rank ", stored, " is below 1; shown as 1");
    m_plan = tournament::PlanBoard(stored, nbProfileToExceed, profileAfterPlayer);
    playerRank = m_plan.playerRank;
    lowestProfileRanking = m_plan.lowestRank;
    higherProfileRanking = m_plan.endRank;
    totalProfilInLeaderboard = m_plan.rowCount;
    currentPlayerProfilIndex = m_plan.playerIndex;
    newPlayerProfilIndex = m_plan.emptyIndex + 1;
    Random& rng = menu::Rng();
    for (int r = m_plan.lowestRank; r < m_plan.endRank; ++r) {
        // Turns a rank into a slot, the smallest rank number being at the top. If the list starts
        // at rank 100, rank 103 goes to slot 3. endRank itself is not listed.
        const int k = r - m_plan.lowestRank;
        if (k == m_plan.playerIndex) {
            m_rows.push_back(nullptr);  // the player's row stands here, drawn over the list
        } else if (k == m_plan.emptyIndex) {
            emptyProfil = MakeRow("EmptyProfile", 1);
            m_rows.push_back(emptyProfil);
        } else {
            Object* row = MakeRow("Profile", 0);
            row->GetComponent<LeaderboardProfile>()->FillProfile(r, assets(), rng);
            m_rows.push_back(row);
        }
    }
    Object* player = MakeRow("PlayerProfile", 2);
    playerProfile = player->GetComponent<LeaderboardProfile>();
    playerProfile->currentPlayerRank = m_plan.playerRank;
    playerProfile->currentScoreToAdd = 0;
    if (playerProfile->nameText) playerProfile->nameText->text = d ? d->playerName() : std::string("YOU");
    if (playerProfile->flagImage) {
        const GameAssets* a = assets();
        const int chosen = d ? d->selectedNationIndex() : -1;
        // The chosen nation is used when its index is valid. Otherwise entry 7 of the nation list
        // serves as the default, provided the list is that long; failing both, no flag is set.
        const FlagModelDatas* look = nullptr;
        if (a && chosen >= 0 && chosen < static_cast<int>(a->listNationToSelectSprites.size()))
            look = &a->listNationToSelectSprites[static_cast<std::size_t>(chosen)];
        else if (a && a->listNationInfos.size() > 7)
            look = &a->listNationInfos[7].flagSprite;
        if (look) playerProfile->flagImage->sprite = car_meshes::BuildFlagTexture(*look);
    }
    playerProfile->RefreshPlayerTexts();
    m_playerInList = true;
    m_playerListIndex = m_plan.playerIndex;
    PlaceRows();
    // Raises the list so the player's slot lands kPlayerSlot rows below the top of the view. With
    // the player in slot 43 and kPlayerSlot at 3, the list moves up by 40 steps.
    if (layoutRect) layoutRect->anchoredPosition = {0.f, -SlotY(m_plan.playerIndex - kPlayerSlot) * 1.f};
    // Called directly so the player's row is in place at once instead of waiting for the next
    // frame's update.
    LateUpdate();
    // The climb is kept as soon as it is shown: leaving the panel early does not lose it.
    if (d && m_plan.newRank != stored) {
        // Only the saved rank changes here. The row keeps the plan's starting rank on screen until
        // UpdateRank animates it.
        d->SetPlayerLeaderboardRank(m_plan.newRank);
        ApplicationManager::SaveGameDatas();
    }
}

// Plays the whole sequence. Counted from the start, the burst comes at 1.5 s, the score at 2.5 s,
// the lift at 4.0 s and the roll at 4.5 s. winPoint must be set beforehand, as it is read on the
// first step.
eng::Routine Leaderboard::SetupBoard() {
    nbProfileToExceed = winPoint;
    FillBoard();
    co_await eng::WaitSeconds(1.5);
    if (scoreBurst) {
        scoreBurst->SetActive(true);
        eng::Transform& t = scoreBurst->transform();
        // Ends any earlier burst on this transform, whose completion would otherwise hide the
        // stars during the new one.
        eng::Tweens::Kill(&t);
        t.SetLocalScale(glm::vec3(0.3f));
        eng::Tweens::Scale(t, 1.2f, 0.6f).SetEase(eng::Ease::OutQuad).OnComplete([o = eng::Ref<Object>(scoreBurst)] {
            if (Object* b = o.get()) b->SetActive(false);
        });
    }
    if (playerPosText) {
        m_labelTween.Kill();
        eng::Transform& t = playerPosText->transform();
        t.SetLocalScale(glm::vec3(1.f));
        m_labelTween = eng::Tweens::Scale(t, 2.f, 0.5f).SetLoops(2, eng::LoopType::Yoyo).SetLink(this);
    }
    co_await eng::WaitSeconds(1.0);
    if (playerProfile) playerProfile->UpdateScore(m_plan.climb, 0.5f);
    co_await eng::WaitSeconds(0.5);
    co_await ReplacePlayerProfile();
}

eng::Routine Leaderboard::ReplacePlayerProfile() {
    co_await eng::WaitSeconds(1.0);
    // With nothing to climb, the sequence ends here and the player's row stays in the list where
    // it was.
    if (!playerProfile || m_plan.climb <= 0) co_return;
    // Lift: the player's row stops following the list; its old place becomes a placeholder.
    m_playerInList = false;
    Object* hole = MakeRow("EmptyProfile", 1);
    // The player's slot held null until now. Storing the placeholder there lets PlaceRows position
    // it and RestartLeaderBoard remove it with the other rows.
    if (currentPlayerProfilIndex >= 0 && currentPlayerProfilIndex < static_cast<int>(m_rows.size()))
        m_rows[static_cast<std::size_t>(currentPlayerProfilIndex)] = hole;
    PlaceRows();
    eng::Transform& pt = playerProfile->transform();
    m_liftTween.Kill();
    m_liftTween = eng::Tweens::Scale(pt, 1.12f, 0.5f).SetLink(this);
    co_await eng::WaitSeconds(0.5);
    // Roll: the list moves down one row per point, a haptic tick per row passed.
    vibrationLayoutActivate = true;
    // Reference height for the haptic ticks. It has to be taken before the roll moves the list,
    // since LateUpdate measures passed rows from it.
    layoutPosYOld = ListY();
    const float step = kRowHeight + currentProfileSpacing;
    // Rolling down by climb steps brings the row that was climb slots above the player to the
    // height of the lifted row. The placeholder must be that row for the drop to line up: from
    // slot 43 with a climb of 40, it is slot 3.
    const float from = ListY(), to = from - static_cast<float>(m_plan.climb) * step;
    m_rollTween.Kill();
    eng::Ref<eng::RectTransform> list(layoutRect);
    m_rollTween = eng::Tweens::Value(from, to, leaderboardRollingTime, [list](float y) {
                      if (eng::RectTransform* r = list.get()) r->anchoredPosition.y = y;
                  })
                      .SetEase(eng::Ease::InOutQuad)
                      .SetLink(this);
    // Shares the roll's duration, so the rank number settles as the list stops.
    UpdateRank();
    co_await eng::WaitSeconds(leaderboardRollingTime);
    m_liftTween.Kill();
    m_liftTween = eng::Tweens::Scale(pt, 1.f, 0.5f).SetLink(this);
    co_await eng::WaitSeconds(0.5);
    // Drop: the destination placeholder goes, the player's row takes its place in the list.
    if (emptyProfil) {
        // The placeholder is also listed in m_rows, so its entry is cleared before the object is
        // destroyed. The null keeps the slot open for the player's row.
        for (Object*& r : m_rows)
            if (r == emptyProfil) r = nullptr;
        Object::Destroy(emptyProfil);
        emptyProfil = nullptr;
    }
    // The new slot is set before the row rejoins the list, because LateUpdate positions it from
    // this index as soon as the flag is true.
    m_playerListIndex = m_plan.emptyIndex;
    m_playerInList = true;
    co_await eng::WaitSeconds(0.5);
}

void Leaderboard::UpdateRank() {
    if (playerProfile) playerProfile->UpdateRank(m_plan.newRank, leaderboardRollingTime);
}

void Leaderboard::LateUpdate() {
    const float step = kRowHeight + currentProfileSpacing;
    // A hair of slack: the roll ends exactly on the last row, which counts as passed.
    if (vibrationLayoutActivate && ListY() <= layoutPosYOld - step + 0.01f) {
        Vibration::Haptic(HapticTypes::Selection);
        // The mark drops one step per tick. From 400 with a step of 100, ticks fall at about 300,
        // 200 and so on. Each call gives at most one, so rows passed together are caught up on
        // later calls.
        layoutPosYOld -= step;
    }
    // The player's row rides with the list while it is in it.
    if (playerProfile && m_playerInList && layoutRect)
        if (auto* rt = playerProfile->GetComponent<eng::RectTransform>())
            rt->anchoredPosition = {0.f, layoutRect->anchoredPosition.y + SlotY(m_playerListIndex)};
}

// Returns the board to its empty state, both before a refill and when the panel closes. A routine
// still animating these rows must be stopped first, since it holds on to the player's row between
// waits.
void Leaderboard::RestartLeaderBoard() {
    for (Object* r : m_rows)
        if (r) Object::Destroy(r);
    m_rows.clear();
    if (emptyProfil) Object::Destroy(emptyProfil);
    emptyProfil = nullptr;
    if (playerProfile) Object::Destroy(&playerProfile->object());
    playerProfile = nullptr;
    m_playerInList = false;
    // A roll left running would keep writing the list's height after the reset below.
    m_rollTween.Kill();
    m_liftTween.Kill();
    if (layoutRect) layoutRect->anchoredPosition = {0.f, 0.f};
}

void Leaderboard::OnDestroy() {
    m_rollTween.Kill();
    m_liftTween.Kill();
    m_labelTween.Kill();
}

// ---- Panel -------------------------------------------------------------------------------------------------

LeaderboardPanel* LeaderboardPanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("LeaderboardPanel", canvas);
    // The panel is assembled while inactive, since Awake and OnEnable rely on members that are
    // filled in further down.
    root->SetActive(false);
    AddImage(root, st.resultDim);
    auto* p = root->AddComponent<LeaderboardPanel>();

    // Tall enough for exactly six rows with their spacing; the mask cuts off the rest of the list.
    const float viewH = kViewRows * (Leaderboard::kRowHeight + Leaderboard::kRowSpacing);
    // Pivot at the top: the banner unrolls downwards.
    Object* banner = MakeRect("BannerMask", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {1240.f, viewH + 200.f}, {0.f, 495.f}, {0.5f, 1.f});
    p->m_bannerMask = banner->GetComponent<eng::RectTransform>();
    banner->AddComponent<eng::RectMask>();
    AddImage(banner, st.panel, st.popupRadius)->raycastTarget = false;
    Object* header = MakeRect("Header", banner, {0.5f, 1.f}, {0.5f, 1.f}, {1100.f, 120.f}, {0.f, -80.f});
    AddText(header, "LEADERBOARD", st.titleFont, st.gold, true);
    Object* pos = MakeRect("PlayerPos", banner, {0.f, 1.f}, {0.f, 1.f}, {240.f, 60.f}, {150.f, -82.f});
    eng::Text* posText = AddText(pos, std::string(eng::Icons::Star) + " WORLD", 38.f, st.text, true);
    posText->wrap = false;

    // The extra 160 units of width leave room for the lifted row: at scale 1.12 it is about 1165
    // wide, within the 1200 of the masked view.
    Object* view = MakeRect("BoardView", banner, {0.5f, 1.f}, {0.5f, 1.f}, {kRowWidth + 160.f, viewH}, {0.f, -160.f}, {0.5f, 1.f});
    view->AddComponent<eng::RectMask>();
    Object* list = MakeRect("List", view, {0.5f, 1.f}, {0.5f, 1.f}, {kRowWidth, viewH}, {0.f, 0.f}, {0.5f, 1.f});
    Object* boardObj = UiFactory::MakeStretched("Board", view);
    auto* board = boardObj->AddComponent<Leaderboard>();
    board->layoutContainer = list;
    board->layoutRect = list->GetComponent<eng::RectTransform>();
    board->boardView = view;
    board->playerPosText = posText;
    Object* burst = MakeRect("ScoreBurst", view, {0.5f, 1.f}, {0.5f, 1.f}, {600.f, 600.f},
                             {420.f, -(Leaderboard::kPlayerSlot + 0.5f) * (Leaderboard::kRowHeight + Leaderboard::kRowSpacing)});
    for (int i = 0; i < 8; ++i) {
        // 0.785398 is an eighth of a turn in radians, so the eight stars stand evenly on a circle
        // of radius 220. Star 2, for example, is at 90 degrees, straight above the centre.
        const float a = static_cast<float>(i) * 0.785398f;
        Object* s = MakeRect("Star", burst, {0.5f, 0.5f}, {0.5f, 0.5f}, {60.f, 60.f}, {std::cos(a) * 220.f, std::sin(a) * 220.f});
        AddText(s, eng::Icons::Star, 54.f, st.gold, true);
    }
    burst->SetActive(false);
    board->scoreBurst = burst;
    p->leaderboard = board;

    Object* modal = UiFactory::MakeStretched("ZoomModal", root);
    p->m_zoomModal = AddImage(modal, p->m_zoomModalClear);
    modal->SetActive(false);

    p->m_continueBtn = UiFactory::MakeButton("LeaderboardPanel_ContinueBtn", root, {0.5f, 0.f}, {700.f, 110.f}, {0.f, 70.f},
                                             "TAP TO CONTINUE", eng::Colors::Clear);
    // A button without texts leaves m_continueText null, and the fade code checks for that.
    if (!p->m_continueBtn->m_texts.empty()) p->m_continueText = p->m_continueBtn->m_texts[0];
    p->m_continueBtn->object().SetActive(false);

    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    p->m_blockClickGO->SetActive(false);
    return p;
}

GameManager* LeaderboardPanel::gm() const {
    // Prefers the held reference and searches the scene otherwise. The found object is not stored,
    // so each call without a reference searches again.
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}

void LeaderboardPanel::Awake() {
    // Only one panel may exist. A duplicate leaves before registering, and OnDestroy clears
    // instance only for its owner, so removing the duplicate does not affect the first panel.
    if (instance && instance != this) {
        eng::LogWarning("LeaderboardPanel: a second panel was created; it is removed");
        Object::Destroy(&object());
        return;
    }
    instance = this;
    AMenuPanel::Awake();
    // The full size must be read before OnEnable flattens the banner to zero height, as it is the
    // target of every later unroll.
    if (m_bannerMask) m_bannerFullSize = m_bannerMask->sizeDelta;
    eng::LogInfo("LeaderBoard panel size mask : ", m_bannerFullSize.x, " x ", m_bannerFullSize.y);
    ListenClick(m_continueBtn, [this] { OnClickContinueBtn(); });
}

void LeaderboardPanel::OnDestroy() {
    if (instance == this) instance = nullptr;
    m_maskTween.Kill();
    m_continueTween.Kill();
    m_zoomTween.Kill();
    AMenuPanel::OnDestroy();
}

// Resets everything a previous visit may have changed, then starts the unroll, the board and the
// continue button side by side.
void LeaderboardPanel::OnEnable() {
    AMenuPanel::OnEnable();
    eng::LogInfo("On leaderBoard Panel Enable");
    m_leaving = false;
    if (m_bannerMask) {
        m_maskTween.Kill();
        // Full width but no height, so the banner opens downwards from its top edge over 1.5 s.
        m_bannerMask->sizeDelta = {m_bannerFullSize.x, 0.f};
        eng::Ref<eng::RectTransform> mask(m_bannerMask);
        const glm::vec2 full = m_bannerFullSize;
        m_maskTween = eng::Tweens::Value(0.f, full.y, 1.5f, [mask, full](float h) {
                          if (eng::RectTransform* r = mask.get()) r->sizeDelta = {full.x, h};
                      })
                          .SetEase(eng::Ease::OutQuad)
                          .SetLink(this);
    }
    m_continueTween.Kill();
    m_continueColor = eng::Color(1.f, 1.f, 1.f, 0.f);
    if (m_continueText) m_continueText->color = m_continueColor;
    if (m_continueBtn) m_continueBtn->object().SetActive(false);
    m_zoomTween.Kill();
    if (m_zoomModal) m_zoomModal->color = m_zoomModalClear;
    DisableZoomModal();
    // Must come before SetupBoard starts, which copies winPoint into the number of profiles to
    // pass.
    SetLeaderboardType();
    SetCanClick(true);
    StopRoutine(m_board);
    StopRoutine(m_continue);
    // A hide left over from the last visit would clear the new board and open the next screen.
    StopRoutine(m_hide);
    // Run by the panel: the board's own object is not active yet while the panel is being shown.
    if (leaderboard) m_board = StartRoutine(leaderboard->SetupBoard());
    m_continue = StartRoutine(ShowContinueButton());
}

void LeaderboardPanel::OnDisable() {
    StopRoutine(m_board);
    StopRoutine(m_continue);
    AMenuPanel::OnDisable();
}

void LeaderboardPanel::SetLeaderboardType() {
    const bool tournament = GameManager::isInTournament();
    // winPoint is the number of places to climb requested from the plan: 40 in a tournament, 20
    // otherwise.
    if (leaderboard) leaderboard->winPoint = tournament ? 40 : 20;
    eng::LogInfo("!!! leaderboard is on tournament type : ", tournament ? "True" : "False");
}

void LeaderboardPanel::DisableZoomModal() {
    if (m_zoomModal) m_zoomModal->object().SetActive(false);
}

eng::Routine LeaderboardPanel::ShowContinueButton() {
    co_await eng::WaitSeconds(1.0);
    eng::LogInfo("continue button is showing up !");
    // The button becomes active before its text fades in, so a tap is already accepted while the
    // label is still faint.
    if (m_continueBtn) m_continueBtn->object().SetActive(true);
    if (m_continueText) {
        m_continueText->color = eng::Color(1.f, 1.f, 1.f, 0.f);
        eng::Ref<eng::Text> text(m_continueText);
        m_continueTween = eng::Tweens::Value(0.f, 0.7f, 1.f, [this, text](float a) {
                              m_continueColor.a = a;
                              if (eng::Text* t = text.get()) t->color = m_continueColor;
                          })
                              .SetEase(eng::Ease::Linear)
                              .SetLink(this);
    }
    // On autopilot the panel is left about 1.2 s after opening, before the roll begins. The new
    // rank is not lost, since FillBoard has already stored it.
    if (menu::Autopiloted()) {
        co_await eng::WaitSeconds(kAutoContinueSeconds);
        OnClickContinueBtn();
    }
}

void LeaderboardPanel::OnClickContinueBtn() {
    // The first accepted click sets both guards, so a second tap or an automatic press cannot
    // start another hide.
    if (!CanClick() || m_leaving) return;
    m_leaving = true;
    SetCanClick(false);
    eng::LogInfo("LeaderBoard panel disable mask !!!!!");
    if (m_bannerMask) {
        m_maskTween.Kill();
        eng::Ref<eng::RectTransform> mask(m_bannerMask);
        // Folds from the current size, not the full one, because the button can be pressed while
        // the banner is still unrolling. Width and height shrink together: 1240 by 600 is 620 by
        // 300 at k = 0.5.
        const glm::vec2 from = m_bannerMask->sizeDelta;
        m_maskTween = eng::Tweens::Value(1.f, 0.f, 1.f, [mask, from](float k) {
                          if (eng::RectTransform* r = mask.get()) r->sizeDelta = from * k;
                      })
                          .SetEase(eng::Ease::OutQuad)
                          .SetLink(this);
    }
    StopRoutine(m_hide);
    m_hide = StartRoutine(OnHideFinish());
}

eng::Routine LeaderboardPanel::OnHideFinish() {
    // One second for the banner to fold, then a further 1.5 s pause.
    co_await eng::WaitSeconds(1.0 + 1.5);
    if (m_continueBtn) m_continueBtn->object().SetActive(false);
    if (leaderboard) {
        // The board's routine goes first, because it would otherwise resume on rows that the next
        // call destroys.
        StopRoutine(m_board);
        leaderboard->RestartLeaderBoard();
    }
    MainSceneUIManager* ui = UIManager();
    // A missing UI manager counts as having no bonus cards panel, so the flow falls through to the
    // home screen.
    if (AUIPanel* cards = ui ? ui->FindPanelByClassName("BonusCardsPanel") : nullptr) {
        ui->OpenPanel(cards);
        ui->SetCurrentPanelAsRoot();
        co_return;
    }
    // No bonus cards: home, with the next level built behind the menu.
    eng::Ref<GameManager> g(gm());
    eng::Ref<MainSceneUIManager> u(ui);
    menu::FadeThen([g, u] { menu::HomeWithNextLevel(u.get(), g.get()); });
}
