#pragma once
// Environment plumbing shared by the track: the level's environment announcement, the catalog in use
// and the catalog's flat materials as engine materials.
#include <memory>

#include <engine/Event.h>

#include "core/catalog/Enviro.h"

class GameAssets;
namespace eng {
class Material;
}

// Level.OnEnviroTypeUpdate: raised once by the race level when it has chosen its environment.
eng::Event<EnviroType>& LevelEnviroTypeUpdate();
// The catalog: the application's when it runs, else the one set by SetTrackAssets (tests, tools).
const GameAssets* TrackAssets();
void SetTrackAssets(const GameAssets* assets);
std::shared_ptr<eng::Material> MaterialFromDatas(const MaterialDatas& m);
