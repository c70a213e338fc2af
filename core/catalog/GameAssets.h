#pragma once
// The asset catalog: the five arrays of ownable entries, the level lists, the templates the race is
// built from, the environments and the tournament nations. Loaded once at start from data/catalog/
// and fixed for the run (entries are referred to by address, so the catalog is never copied).
//
// Files below the data folder:
//   catalog/game_assets.json  level lists, obstacle patterns, templates
//   catalog/cars.json, bodies.json, wheels.json, flags.json, fx.json   the five kinds, in index order
//   catalog/environments.json  one environment per EnviroType, in enum order
//   catalog/nations.json       the tournament nations
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/catalog/Enviro.h"
#include "core/catalog/UnlockableContent.h"

class DataReport;
class GameConfig;

struct NationInfo {
    std::string id;
    std::string name;
    float zoomLvl = 1.f;            // map scale while this nation is the opponent
    glm::vec2 zoomOffset{0.f, 0.f}; // map position at that scale
    FlagModelDatas flagSprite;      // the nation's flag (map, nameplates, flag choice)
    const UnlockableContentScriptable* unlockableContent = nullptr;  // won by beating the nation
    std::string level;              // level file of its race
    FlagModelDatas championFlag;    // flag carried by its champion's car
};

// Names of the templates the race and the track build objects from.
struct GameTemplates {
    std::string baseCarController;
    std::string automatedCarController;
    std::string newAutomatedCarController;
    std::string tournamentAutomatedCarController;
    std::string startLine;
    std::string checkpoint;
    std::string fakeId;
    std::string checkPointText;
    std::string bridge;
    std::string gem;
    std::string podium;
    std::string wheelTrail;
};

class GameAssets {
public:
    GameAssets() = default;
    GameAssets(const GameAssets&) = delete;
    GameAssets& operator=(const GameAssets&) = delete;
    GameAssets(GameAssets&&) = default;  // vectors keep their storage: entry addresses stay valid
    GameAssets& operator=(GameAssets&&) = default;

    std::string audioMixer;
    std::string randomLevel;                // level file of the generated level
    std::vector<std::string> shortLevels;   // campaign level files
    std::vector<std::string> LongLevels;
    std::vector<std::string> captureLevels;
    GameTemplates templates;

    std::vector<UnlockableContentScriptable> cars;
    std::vector<UnlockableContentScriptable> bodies;
    std::vector<UnlockableContentScriptable> wheels;
    std::vector<UnlockableContentScriptable> flags;
    std::vector<UnlockableContentScriptable> effects;

    std::vector<Enviro> listEnviroRealist;               // index = EnviroType
    std::vector<NationInfo> listNationInfos;
    std::vector<FlagModelDatas> listNationToSelectSprites;  // the nations' flags, same order
    std::vector<std::string> obstacles;                  // obstacle pattern files

    // The campaign list in use: LongLevels when cohortLevelSize is not 0.
    const std::vector<std::string>& levels(const GameConfig& config) const;
    // A kind's array; a kind outside the five reads as BODY.
    const std::vector<UnlockableContentScriptable>& GetArray(UnlockableContentType kind) const;
    // Entry by id within a kind, null when absent.
    const UnlockableContentScriptable* Find(UnlockableContentType kind, std::string_view id) const;
    const Enviro& GetEnviro(EnviroType type) const;

    // Loads every catalog file below `dataDir`. Problems are logged naming the file and the field;
    // returns false, with the errors in *error, when the data cannot run the game.
    bool Load(const std::string& dataDir, std::string* error = nullptr);

    // The same over any source of file texts, by path relative to the data folder ("catalog/cars.json");
    // nothing means the file does not exist. Tests and tools feed edited texts through it.
    using FileSource = std::function<std::optional<std::string>(const std::string& relativePath)>;
    bool LoadFrom(const FileSource& source, DataReport& report);

    // Every file the catalog reads, relative to the data folder.
    static const std::vector<std::string>& CatalogFiles();
};
