/*
 * Gives track code one place to get the environment event, the asset catalog and engine materials
 * made from catalog colours.
 */
#include "track/terrain/TrackEnviro.h"

#include <engine/render/Material.h>

#include "core/ApplicationManager.h"
#include "track/obstacles/EnviroElement.h"

namespace {
const GameAssets* s_assets = nullptr;
}

// One event for the whole track: the obstacle pieces' dressing listens to the same one.
eng::Event<EnviroType>& LevelEnviroTypeUpdate() { return EnviroElement::OnEnviroTypeUpdate; }

const GameAssets* TrackAssets() {
    // A catalog set here wins even while the application runs; null means neither source exists,
    // so callers must check.
    if (s_assets) return s_assets;
    if (ApplicationManager::isInitialized()) return &ApplicationManager::assets();
    return nullptr;
}

void SetTrackAssets(const GameAssets* assets) { s_assets = assets; }

std::shared_ptr<eng::Material> MaterialFromDatas(const MaterialDatas& d) {
    auto m = eng::Material::Create(d.color, true);
    m->name = d.name;
    if (d.color.a < 0.999f) m->SetTransparent(true);
    return m;
}
