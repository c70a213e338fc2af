#include "app/GameScenes.h"

#include <engine/Scene.h>
#include <engine/Str.h>
#include <engine/audio/AudioListener.h>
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
#include "app/MainSceneManager.h"
#include "app/MenuWiring.h"
#include "core/catalog/ContentOps.h"
#include "core/catalog/GameAssets.h"
#include "core/config/GameConfig.h"
#include "race/GameManager.h"
#include "services/ServicesBootstrap.h"
#include "race/opponents/OpponentTemplates.h"
#include "track/effects/FXManager.h"
#include "ui/AUIManager.h"
#include "ui/TopCanvases.h"
#include "ui/UiFactory.h"

GameSharedData::GameSharedData()
    : config(std::make_unique<GameConfig>()), assets(std::make_unique<GameAssets>()), datas(std::make_unique<GameDatas>()) {}
GameSharedData::~GameSharedData() = default;

bool GameSharedData::Load(const std::string& dataDir, std::string* error) {
    if (!config->Load(dataDir, error) || !assets->Load(dataDir, error)) return false;
    content = std::make_unique<ContentOps>(*datas, *assets, *config);
    content->WireHolder();
    config->firstApplicationLaunchTime = [d = datas.get()] { return d->firstApplicationLaunchTime(); };
    return true;
}

namespace {
using eng::Object;

const eng::Color kNight = eng::ColorFromHex("#1B2A3A");
const eng::Color kSand = eng::ColorFromHex("#F2B33D");

void BuildInitScene(GameSharedData& shared) {
    Object* app = Object::Create("ApplicationManager");
    app->AddComponent<ApplicationManager>(
        ApplicationManager::SharedData{shared.config.get(), shared.assets.get(), shared.datas.get()});
    // Created with the application manager, so the remote-config provider is in place when it starts.
    InstallPublisherModules({[&shared] { return shared.config->application.GDPR; }});

    Object* canvas = UiFactory::MakeCanvas("LoadingCanvas", 100);
    Object* bg = UiFactory::MakeRect("Background", canvas, {0, 0}, {1, 1}, {0, 0});
    UiFactory::AddImage(bg, kNight);

    Object* logo = UiFactory::MakeRect("Logo", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {980, 320}, {0, 90});
    auto* group = logo->AddComponent<eng::CanvasGroup>();
    group->alpha = 0.f;
    auto* emblem = UiFactory::AddImage(logo, eng::ColorFromHex("#2E4A63"), 48.f);
    Object* ridge = UiFactory::MakeRect("Ridge", logo, {0, 0}, {1, 0}, {-120, 22}, {0, 64});
    UiFactory::AddImage(ridge, kSand, 13.f);
    Object* title = UiFactory::MakeRect("Title", logo, {0, 0}, {1, 1}, {0, 0}, {0, 40});
    UiFactory::AddText(title, "RIDGERUN", 128.f, eng::Colors::White, true);

    Object* barBack = UiFactory::MakeRect("ProgressBack", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 36}, {0, -220});
    UiFactory::AddImage(barBack, eng::ColorFromHex("#0F1822"), 18.f);
    Object* barFill = UiFactory::MakeRect("ProgressFill", barBack, {0, 0}, {1, 1}, {-20, -12});
    auto* fill = UiFactory::AddImage(barFill, kSand);
    fill->type = eng::ImageType::Filled;
    fill->fillMethod = eng::FillMethod::Horizontal;
    fill->fillAmount = 0.f;

    auto* screen = canvas->AddComponent<LoadingScreen>();
    screen->m_logo = emblem;
    screen->m_logoGroup = group;
    screen->m_progressBar = fill;
}

void BuildMainScene() {
    opponent_templates::RegisterTemplates();
    if (!FXManager::Instance) FXManager::Create(nullptr);  // the screen fade between races and menus
    MainSceneUIManager* ui = UiFactory::BuildMainSceneUI();

    // The camera brain: the live virtual camera (the level's race camera) places it; the level hangs
    // its environment background under it.
    Object* camObj = Object::Create("Main Camera");
    auto* cam = camObj->AddComponent<eng::Camera>();
    cam->nearClip = 0.5f;
    cam->farClip = 2000.f;
    cam->blendTime = 0.f;
    camObj->AddComponent<eng::AudioListener>();  // the menus' ears; the player's car takes over in a race

    Object* gmObj = Object::Create("GameManager");
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->cameraBrain = cam;

    Object* mgr = Object::Create("MainSceneManager");
    mgr->SetActive(false);  // the manager wakes with its UI stack already attached
    auto* sceneManager = mgr->AddComponent<MainSceneManager>();
    sceneManager->SetUIManager(ui);
    sceneManager->gameManager = gm;
    mgr->SetActive(true);

    // The main menu, the race HUD and the end-of-race screens; the main panel opens once the scene
    // is ready (MainSceneManager).
    BuildMenus(ui, gm);
}
}  // namespace

void RegisterGameScenes(GameSharedData& shared) {
    eng::Scenes::Register(0, {"InitScene", {}, [&shared] { BuildInitScene(shared); }});
    // The main scene's heavier preparation (fonts, textures) happens in its load steps so the loading
    // screen keeps drawing meanwhile.
    eng::Scenes::Register(1, {"MainScene", {[] { eng::Font::Default(); }, [] { eng::Font::DefaultBold(); }}, [] { BuildMainScene(); }});
}
