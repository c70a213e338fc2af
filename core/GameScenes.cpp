/*
 * Builds the game's two scenes in code and owns the data they share. GameSharedData creates the
 * config, assets and datas and, in Load, fills the first two and ties all three together.
 * RegisterGameScenes then stores one builder per scene index: InitScene gets the application
 * manager and the loading screen, MainScene gets its UI, camera, game manager and scene manager.
 * The init builder refers to GameSharedData instead of copying it, so Load has to succeed first
 * and the object has to outlive every use of the scenes.
 */
#include "core/GameScenes.h"

#include <engine/Scene.h>
#include <engine/Str.h>
#include <engine/render/Camera.h>
#include <engine/render/Font.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/LoadingScreen.h"
#include "core/MainSceneManager.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "race/opponents/OpponentTemplates.h"
#include "race/ui/TapToStart.h"
#include "track/effects/FXManager.h"
#include "ui/AUIManager.h"
#include "ui/GamePanel.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"

// The three objects exist from here on, so other code can hold pointers to them before Load runs;
// content is set only by Load.
GameSharedData::GameSharedData()
    : config(std::make_unique<GameConfig>()), assets(std::make_unique<GameAssets>()), datas(std::make_unique<GameDatas>()) {}
// Defined here because unique_ptr can delete only a complete type, and this file includes the full
// definitions.
GameSharedData::~GameSharedData() = default;

bool GameSharedData::Load(const std::string& dataDir, std::string* error) {
    // The || stops at the first failure: if the config fails, the assets are not tried, error
    // comes from the config, and content is not created.
    if (!config->Load(dataDir, error) || !assets->Load(dataDir, error)) return false;
    content = std::make_unique<ContentOps>(*datas, *assets, *config);
    content->WireHolder();
    // The closure asks datas at each call, so config sees the current launch time and not the one
    // at load. It holds a raw pointer and may be called only while datas lives.
    config->firstApplicationLaunchTime = [d = datas.get()] { return d->firstApplicationLaunchTime(); };
    return true;
}

namespace {
using eng::Object;

// The centred pivot makes pos move the rect's middle. Where both anchors coincide, size is the
// rect's own size; where they lie apart, size is added to the span between them, so {0, 0} with
// anchors {0, 0} and {1, 1} fills the parent. The parent must not be null.
Object* UiObject(const char* name, Object* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 size,
                 glm::vec2 pos = {0, 0}) {
    Object* o = Object::Create(name, &parent->transform());
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    return o;
}

eng::Image* AddImage(Object* o, eng::Color c, float radius = 0.f) {
    auto* img = o->AddComponent<eng::Image>();
    img->color = c;
    if (radius > 0.f) img->SetRounded(radius);
    return img;
}

eng::Text* AddText(Object* o, const std::string& s, float size, eng::Color c, bool bold) {
    auto* t = o->AddComponent<eng::Text>();
    t->text = s;
    t->fontSize = size;
    t->color = c;
    t->font = bold ? eng::Font::DefaultBold() : eng::Font::Default();
    return t;
}

// Creates a root without a parent for UiObject to build under. Sizes below it are in units of the
// 1080-high layout: 540 units are half the screen height at any aspect ratio.
Object* Canvas(const char* name, int order) {
    Object* root = Object::Create(name);
    auto* canvas = root->AddComponent<eng::Canvas>();
    canvas->referenceResolution = {1920.f, 1080.f};
    canvas->matchMode = eng::ScreenMatchMode::MatchWidthOrHeight;
    canvas->matchWidthOrHeight = 1.f;  // landscape phones differ in width: keep the height
    canvas->sortingOrder = order;
    return root;
}

const eng::Color kNight = eng::ColorFromHex("#1B2A3A");
const eng::Color kSand = eng::ColorFromHex("#F2B33D");

void BuildInitScene(GameSharedData& shared) {
    Object* app = Object::Create("ApplicationManager");
    // Only raw pointers are handed over; GameSharedData keeps the ownership.
    app->AddComponent<ApplicationManager>(
        ApplicationManager::SharedData{shared.config.get(), shared.assets.get(), shared.datas.get()});

    Object* canvas = Canvas("LoadingCanvas", 100);
    Object* bg = UiObject("Background", canvas, {0, 0}, {1, 1}, {0, 0});
    AddImage(bg, kNight);

    Object* logo = UiObject("Logo", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {980, 320}, {0, 90});
    auto* group = logo->AddComponent<eng::CanvasGroup>();
    // Starts invisible, so the logo cannot show at full strength before LoadingScreen begins its
    // fade.
    group->alpha = 0.f;
    auto* emblem = AddImage(logo, eng::ColorFromHex("#2E4A63"), 48.f);
    // Stretched across the logo's width: 980 - 120 leaves a strip 860 wide and 22 high.
    Object* ridge = UiObject("Ridge", logo, {0, 0}, {1, 0}, {-120, 22}, {0, 64});
    AddImage(ridge, kSand, 13.f);
    Object* title = UiObject("Title", logo, {0, 0}, {1, 1}, {0, 0}, {0, 40});
    AddText(title, "RIDGERUN", 128.f, eng::Colors::White, true);

    Object* barBack = UiObject("ProgressBack", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 36}, {0, -220});
    AddImage(barBack, eng::ColorFromHex("#0F1822"), 18.f);
    // Stretched over the 900 by 36 bar and shrunk by 20 and 12, so the fill is 880 by 24 and
    // leaves a rim of the back visible.
    Object* barFill = UiObject("ProgressFill", barBack, {0, 0}, {1, 1}, {-20, -12});
    auto* fill = AddImage(barFill, kSand);
    fill->type = eng::ImageType::Filled;
    fill->fillMethod = eng::FillMethod::Horizontal;
    fill->fillAmount = 0.f;

    // LoadingScreen uses these pointers from Start on, so they can be set after the component is
    // added.
    auto* screen = canvas->AddComponent<LoadingScreen>();
    screen->m_logo = emblem;
    screen->m_logoGroup = group;
    screen->m_progressBar = fill;
}

void BuildMainScene() {
    opponent_templates::RegisterTemplates();
    // An instance that already exists is kept, so building this scene again does not add a second
    // one.
    if (!FXManager::Instance) FXManager::Create(nullptr);  // the screen fade between races and menus
    MainSceneUIManager* ui = UiFactory::BuildMainSceneUI();

    // The camera brain: the live virtual camera (the level's race camera) places it; the level hangs
    // its environment background under it.
    Object* camObj = Object::Create("Main Camera");
    auto* cam = camObj->AddComponent<eng::Camera>();
    cam->nearClip = 0.5f;
    cam->farClip = 2000.f;
    cam->blendTime = 0.f;

    Object* gmObj = Object::Create("GameManager");
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->cameraBrain = cam;

    Object* mgr = Object::Create("MainSceneManager");
    mgr->SetActive(false);  // the manager wakes with its UI stack already attached
    auto* sceneManager = mgr->AddComponent<MainSceneManager>();
    sceneManager->SetUIManager(ui);
    sceneManager->gameManager = gm;
    // Awake makes this manager the application's current one, where other code can reach it, so
    // its UI and game manager have to be set before this call.
    mgr->SetActive(true);

    // Until the main menu exists the level shows behind a tap-to-start prompt.
    TapToStart* start = TapToStart::Create(gm);
    // The race HUD, and its result popups that build the next level.
    if (GamePanel::Install(ui, gm)) start->handlesResult = false;
    ui->ShowTopCanvas<MoneyTopCanvas>();  // the coin counter slides in over the race view
}
}  // namespace

// The indices have to match ASceneManager::Scene, whose values LoadingScreen and MainSceneManager
// cast to int to choose a scene.
void RegisterGameScenes(GameSharedData& shared) {
    eng::Scenes::Register(0, {"InitScene", {}, [&shared] { BuildInitScene(shared); }});
    // The main scene's heavier preparation (fonts, textures) happens in its load steps so the loading
    // screen keeps drawing meanwhile.
    eng::Scenes::Register(1, {"MainScene", {[] { eng::Font::Default(); }, [] { eng::Font::DefaultBold(); }}, [] { BuildMainScene(); }});
}
