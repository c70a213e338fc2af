/*
 * Holds the player in front of a built cup race until a tap starts it or home abandons it. Each
 * time the panel is enabled it locks its buttons, fills in the rival and starts a routine that
 * unlocks them once the level is ready. A tap only asks the GameManager to start; the HUD opens
 * from the level start event, so a race started elsewhere takes the same path. Home stops the
 * level at once but leaves the screen change to the end of a fade. CanClick is the shared gate:
 * both click handlers test it and close it before acting.
 */
#include "tournament/TournamentStartPanel.h"

#include <engine/ui/Icons.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "core/sound/Vibration.h"
#include "race/GameManager.h"
#include "race/Level.h"
#include "race/car/CarMeshes.h"
#include "ui/GamePanel.h"
#include "ui/MainPanel.h"
#include "ui/MenuElement.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

using eng::Object;
using UiFactory::AddImage;
using UiFactory::AddText;
using UiFactory::MakeRect;

TournamentStartPanel* TournamentStartPanel::Build(Object* canvas) {
    const UiStyle& st = UiStyle::Get();
    Object* root = UiFactory::MakeStretched("TournamentStartPanel", canvas);
    root->SetActive(false);
    auto* p = root->AddComponent<TournamentStartPanel>();
    // The whole screen is the start button; the race waits behind it.
    p->m_startButton = UiFactory::MakeButton("TournamentStartPanel_StartBtn", root, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}, "",
                                             eng::Colors::Clear);
    if (auto* rt = p->m_startButton->GetComponent<eng::RectTransform>()) rt->SetStretch();
    p->m_startButton->m_bounceOnClick = false;

    Object* banner = MakeRect("Banner", root, {0.5f, 1.f}, {0.5f, 1.f}, {900.f, 150.f}, {0.f, -120.f});
    AddImage(banner, st.counterBack, 50.f)->raycastTarget = false;
    Object* frame = MakeRect("FlagFrame", banner, {0.f, 0.5f}, {0.f, 0.5f}, {156.f, 108.f}, {110.f, 0.f});
    AddImage(frame, eng::ColorFromHex("#0D1A29"), 10.f)->raycastTarget = false;
    Object* flag = MakeRect("Flag", frame, {0.f, 0.f}, {1.f, 1.f}, {-12.f, -12.f});
    p->m_flagImage = AddImage(flag, eng::Colors::White);
    p->m_flagImage->raycastTarget = false;
    // The title is 230 narrower than the banner and shifted 100 to the right, which leaves the
    // left end to the flag.
    Object* title = MakeRect("Title", banner, {0.f, 0.f}, {1.f, 1.f}, {-230.f, 0.f}, {100.f, 0.f});
    p->m_titleText = AddText(title, "CUP", 64.f, st.gold, true);
    p->m_titleText->wrap = false;

    Object* label = MakeRect("StartLabel", root, {0.5f, 0.f}, {0.5f, 0.f}, {1000.f, 160.f}, {0.f, 230.f});
    // A shadow under the label keeps it readable over snow and sand.
    Object* shadow = MakeRect("Shadow", label, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {5.f, -6.f});
    AddText(shadow, "TAP TO START", st.promptFont, eng::Color(0.f, 0.f, 0.f, 0.45f), true)->wrap = false;
    Object* face = UiFactory::MakeStretched("Face", label);
    eng::Text* text = AddText(face, "TAP TO START", st.promptFont, st.text, true);
    text->wrap = false;
    p->m_startTextRectTfm = label->GetComponent<eng::RectTransform>();
    p->m_startTextEaseCurve = eng::KeyedCurve::Smooth({{0.f, 0.f}, {1.f, 1.f}});

    p->m_homeButton = UiFactory::MakeButton("TournamentStartPanel_HomeBtn", root, {0.f, 1.f}, {140.f, 140.f}, {120.f, -110.f},
                                            eng::Icons::Home, st.panel);
    // A transparent image over the full screen, added after both buttons; unlike the banner's
    // images it stays a raycast target.
    p->m_blockClickGO = UiFactory::MakeStretched("BlockClick", root);
    AddImage(p->m_blockClickGO, eng::Colors::Clear);
    return p;
}

void TournamentStartPanel::SetSources(GameManager* g, GameDatas* d, const GameAssets* a) {
    m_gm = g;
    m_datas = d;
    m_assets = a;
}

// The manager given to SetSources wins; without one the scene is searched again on every call.
// Nothing is cached and the result can be null, so callers test it.
GameManager* TournamentStartPanel::gm() const {
    if (GameManager* g = m_gm.get()) return g;
    return eng::Object::FindObjectOfType<GameManager>(true);
}
GameDatas* TournamentStartPanel::datas() const {
    return m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
}

void TournamentStartPanel::Awake() {
    AMenuPanel::Awake();
    ListenClick(m_startButton, [this] { OnStartButtonClick(); });
    ListenClick(m_homeButton, [this] { OnClickHomeButton(); });
    // The event is static and the lambda holds a bare this, so the id is kept for OnDestroy to
    // remove it. The subscription lasts while the panel is disabled too, which is why
    // OnRaceStarted checks that it is on screen.
    m_raceStartListener = GameManager::OnLevelStart.Add([this] { OnRaceStarted(); });
}

void TournamentStartPanel::OnDestroy() {
    GameManager::OnLevelStart.Remove(m_raceStartListener);
    m_startTextTween.Kill();
    AMenuPanel::OnDestroy();
}

void TournamentStartPanel::OnEnable() {
    AMenuPanel::OnEnable();
    // The same panel is opened again for later cups, so the flag set by an earlier trip home has
    // to be cleared here.
    m_leaving = false;
    MainSceneUIManager* ui = UIManager();
    // The canvas is looked up by type first, so a scene without a money canvas skips the call.
    if (ui && ui->topCanvases().count(typeid(MoneyTopCanvas))) ui->HideTopCanvas<MoneyTopCanvas>();
    if (m_startTextRectTfm) {
        m_startTextTween.Kill();
        eng::Transform& t = m_startTextRectTfm->transform();
        // The pulse starts from the current scale, so the label is put back to 1 first; otherwise
        // a reopened panel would pulse from wherever the last tween stopped.
        t.SetLocalScale(glm::vec3(1.f));
        // Grows to 1.3 in 0.6 s and shrinks back in another 0.6 s, without end; OnDisable and
        // OnDestroy kill it.
        m_startTextTween = eng::Tweens::Scale(t, 1.3f, 0.6f).SetEase(m_startTextEaseCurve).SetLoops(-1, eng::LoopType::Yoyo);
    }
    const GameDatas* d = datas();
    if (d) Vibration::SetHapticsActive(d->isVibrationActive());
    // The rival of the cup being built.
    const GameAssets* a = m_assets ? m_assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
    // -1 stands for no opponent. An index outside the catalog is skipped as well, and the banner
    // then keeps the title and flag it already had.
    const int n = d ? d->lastRndOpponentNationIndex() : -1;
    if (a && n >= 0 && n < static_cast<int>(a->listNationInfos.size())) {
        const NationInfo& nation = a->listNationInfos[static_cast<std::size_t>(n)];
        std::string name = nation.name;
        // toupper is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char first.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (m_titleText) m_titleText->text = name + " CUP";
        if (m_flagImage) m_flagImage->sprite = car_meshes::BuildFlagTexture(nation.flagSprite);
    }
    SetCanClick(false);
    // Any routine left from an earlier opening is stopped before a new one starts, so a stale wait
    // cannot unlock the buttons early.
    StopRoutine(m_delay);
    m_delay = StartRoutine(DelayCanClickCR());
}

void TournamentStartPanel::OnDisable() {
    SetCanClick(false);
    m_startTextTween.Kill();
    StopRoutine(m_delay);
    AMenuPanel::OnDisable();
}

eng::Routine TournamentStartPanel::DelayCanClickCR() {
    co_await eng::NextFrame();
    co_await eng::NextFrame();
    // A tap before the cup is built would start the level it replaces.
    co_await eng::WaitUntil([this] {
        // Without a manager the wait ends at once, so the buttons still unlock. With one, loading
        // must be over and the current level must have spawned its cars; a missing level keeps the
        // wait going.
        GameManager* g = gm();
        Level* level = g ? g->currentLevel.get() : nullptr;
        return !g || (!g->loading() && level && level->carsSpawned());
    });
    SetCanClick(true);
}

void TournamentStartPanel::OnStartButtonClick() {
    if (!CanClick()) return;
    // Closed before StartLevel, so a second tap in the same moment does not start the level twice.
    SetCanClick(false);
    GameManager* g = gm();
    if (g) g->StartLevel();  // OnRaceStarted opens the HUD
}

void TournamentStartPanel::OnRaceStarted() {
    // Whoever started the race (the tap, the autopilot), the HUD takes the screen.
    if (!object().activeInHierarchy()) return;
    MainSceneUIManager* ui = UIManager();
    // The panel may be active without being the current one; only the current panel hands over to
    // the HUD, so another open panel is not replaced.
    if (!ui || ui->currentPanel() != this) return;
    if (AUIPanel* hud = ui->FindPanelByClassName("GamePanel")) ui->OpenPanel(hud);
}

void TournamentStartPanel::OnClickHomeButton() {
    if (!CanClick() || m_leaving) return;
    SetCanClick(false);
    m_leaving = true;
    if (GameManager* g = gm()) g->StopOnGoingLevel();
    // The fade outlives this call and the panel may be destroyed meanwhile, so the callback keeps
    // a Ref and does nothing when it comes back null.
    eng::Ref<TournamentStartPanel> self(this);
    menu::FadeThen([self] {
        if (TournamentStartPanel* p = self.get()) p->OnFadeInFinishedGetBackToMainPanel();
    });
}

// Runs as the fade's callback: the home screen is opened first, then the manager goes back to its
// home state. Each step is skipped on its own when its object is missing.
void TournamentStartPanel::OnFadeInFinishedGetBackToMainPanel() {
    MainSceneUIManager* ui = UIManager();
    if (ui) {
        menu::OpenHome(*ui);
    }
    if (GameManager* g = gm()) g->BackToHome();
}
