/*
 * Shows a tag with name, rank and flag over the menu car by projecting the car's world position
 * onto the canvas. Build makes the objects and wires the component, Init binds a car, fills the
 * texts and places the tag once, and LateUpdate repeats the placement while nameplateInit is set.
 * The records are read in SetupPlayerNameplateInfos and not per frame, so SetSources has to come
 * before it, and a changed name or nation needs another call. The position (-10000, -10000) stands
 * for "out of sight".
 */
#include "ui/PlayerNameplate.h"

#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/Text.h>

#include "core/ApplicationManager.h"
#include "core/GameDatas.h"
#include "core/catalog/GameAssets.h"
#include "race/car/CarController.h"
#include "race/car/CarMeshes.h"
#include "ui/UiFactory.h"
#include "ui/UiStyle.h"

PlayerNameplate* PlayerNameplate::Build(eng::Object* parent) {
    const UiStyle& st = UiStyle::Get();
    eng::Object* root = UiFactory::MakeRect("PlayerNameplate", parent, {0.f, 0.f}, {0.f, 0.f}, {420.f, 96.f}, {-10000.f, -10000.f});
    UiFactory::AddImage(root, st.counterBack, 30.f)->raycastTarget = false;
    eng::Object* flag = UiFactory::MakeRect("Flag", root, {0.f, 0.5f}, {0.f, 0.5f}, {84.f, 56.f}, {62.f, 0.f});
    eng::Image* flagImg = UiFactory::AddImage(flag, eng::Colors::White);
    flagImg->raycastTarget = false;
    // Name and rank share the tag's right part: the name is anchored to the upper half, the rank
    // to the lower.
    eng::Object* name = UiFactory::MakeRect("Name", root, {0.f, 0.5f}, {1.f, 1.f}, {-140.f, 0.f}, {60.f, 0.f});
    eng::Text* nameText = UiFactory::AddText(name, "", 40.f, st.text, true);
    nameText->alignment = eng::TextAlignment::MiddleLeft;
    nameText->wrap = false;
    eng::Object* rank = UiFactory::MakeRect("Rank", root, {0.f, 0.f}, {1.f, 0.5f}, {-140.f, 0.f}, {60.f, 4.f});
    eng::Text* rankText = UiFactory::AddText(rank, "", 30.f, st.gold, true);
    rankText->alignment = eng::TextAlignment::MiddleLeft;
    auto* p = root->AddComponent<PlayerNameplate>();
    p->m_nameText = nameText;
    p->m_rankText = rankText;
    p->m_flagImage = flagImg;
    return p;
}

void PlayerNameplate::SetSources(const GameDatas* datas, const GameAssets* assets) {
    m_datas = datas;
    m_assets = assets;
}

void PlayerNameplate::SetupPlayerNameplateInfos() {
    // Sources given through SetSources win over the application's; with neither, the pointer stays
    // null and the tag keeps its present content.
    const GameDatas* d = m_datas ? m_datas : ApplicationManager::isInitialized() ? &ApplicationManager::datas() : nullptr;
    const GameAssets* a = m_assets ? m_assets : ApplicationManager::isInitialized() ? &ApplicationManager::assets() : nullptr;
    if (!d) return;
    if (m_nameText) m_nameText->text = d->playerName().empty() ? std::string("YOU") : d->playerName();
    if (m_rankText) m_rankText->text = "RANK " + std::to_string(d->playerRank());
    if (!m_flagImage || !a) return;
    const int chosen = d->selectedNationIndex();
    const FlagModelDatas* look = nullptr;
    // A valid choice indexes the selection sprites. Otherwise, for example at -1, entry 7 of the
    // nation infos is used, which needs at least 8 entries; failing that, look stays null and the
    // flag is hidden.
    if (chosen >= 0 && chosen < static_cast<int>(a->listNationToSelectSprites.size()))
        look = &a->listNationToSelectSprites[static_cast<std::size_t>(chosen)];
    else if (kDefaultNationIndex < static_cast<int>(a->listNationInfos.size()))
        look = &a->listNationInfos[kDefaultNationIndex].flagSprite;
    m_flagImage->object().SetActive(look != nullptr);
    if (look) m_flagImage->sprite = car_meshes::BuildFlagTexture(*look);
}

void PlayerNameplate::Init(CarController* car) {
    m_target = car;
    SetupPlayerNameplateInfos();
    // Init(nullptr) still fills the texts but leaves following off.
    nameplateInit = car != nullptr;
    Follow();
}

bool PlayerNameplate::Follow() {
    CarController* car = m_target.get();
    eng::Camera* cam = eng::Camera::main();
    auto* rt = GetComponent<eng::RectTransform>();
    if (!car || !cam || !rt) return false;
    const glm::vec3 screen = cam->WorldToScreenPoint(car->transform().position());
    eng::Canvas* canvas = rt->canvas();
    // A point behind the camera also yields x and y, so depth decides whether the tag shows. In
    // front, a car at canvas (500, 300) puts the tag at (500, 450) with the default offset.
    const glm::vec2 at = canvas ? canvas->ScreenToCanvas({screen.x, screen.y}) : glm::vec2(screen.x, screen.y);
    // Anchored at the canvas' lower left corner: canvas coordinates are the anchored position.
    rt->anchoredPosition = screen.z > 0.f ? at + m_offset : glm::vec2(-10000.f, -10000.f);
    return true;
}

void PlayerNameplate::LateUpdate() {
    // Once the car is gone the tag is parked out of sight, and it takes a new Init to follow
    // again. Reset only clears the flag, so the tag then stays where it last stood.
    if (!m_target.get()) {
        nameplateInit = false;
        if (auto* rt = GetComponent<eng::RectTransform>()) rt->anchoredPosition = {-10000.f, -10000.f};
        return;
    }
    if (nameplateInit) Follow();
}
