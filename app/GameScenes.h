#pragma once
// The two scenes of the game and the data that lives for the whole run.
#include <memory>
#include <string>

class GameConfig;
class GameAssets;
class GameDatas;
class ContentOps;

struct GameSharedData {
    GameSharedData();
    ~GameSharedData();
    // Reads the configuration and the catalog from the shipped data folder and binds the saved-data
    // holder to the catalog. False (with `error`) when the data cannot run the game.
    bool Load(const std::string& dataDir, std::string* error);

    std::unique_ptr<GameConfig> config;
    std::unique_ptr<GameAssets> assets;
    std::unique_ptr<GameDatas> datas;
    std::unique_ptr<ContentOps> content;
};

// InitScene (0): the application manager and the loading screen. MainScene (1): the main-scene manager
// and what the main scene shows.
void RegisterGameScenes(GameSharedData& shared);
