#pragma once
// A hand-made level as shipped: one readable JSON file per level (data/levels/...).
//
//   { "name": "Meadow Run", "enviro": "Green",
//     "ground": { "nbSubDiv": 240, "xOffset": 0, "yOffset": 0, "xScale": 600, "yScale": 24,
//                 "width": 5, "nbTrees": 60 },
//     "curve": [[0, 0], [0.1, 0.3], [0.2, 0.1, 0.5, 0.5], ...],   time, value[, in, out tangents]
//     "checkpoints": [0.5],
//     "gems": [0.12, {"at": 0.3, "height": 2}],                   height above the ground, default 1
//     "patterns": [{"pattern": "patterns/log_pile.json", "at": 0.25}],
//     "finish": 0.99 }
//
// Positions are normalised track positions (0 start, 1 finish). A pattern is spliced into the curve
// at its position: its own ground replaces the level's over its length, and the rest of the level
// is raised by the pattern's climb.
#include <string>
#include <string_view>
#include <vector>

#include <engine/math/KeyedCurve.h>

#include "core/catalog/Enviro.h"

class DataReport;

struct LevelGem {
    float at = 0.f;
    float height = 1.f;
};

struct LevelPattern {
    std::string pattern;  // catalog path, "patterns/x.json"
    float at = 0.f;
};

struct LevelDatas {
    std::string file;  // as loaded
    std::string name;
    EnviroType enviro = EnviroType::Green;
    bool hasEnviro = false;  // false: the level lets the race choose
    int nbSubDiv = 200;
    float xOffset = 0.f, yOffset = 0.f, xScale = 500.f, yScale = 20.f, width = 5.f;
    int nbTrees = 40;
    eng::KeyedCurve curve;
    std::vector<float> checkpoints;
    std::vector<LevelGem> gems;
    std::vector<LevelPattern> patterns;
    float finish = 0.99f;
    // "random:<seed>" levels are generated rather than read.
    bool generated = false;
    unsigned long long seed = 0;
};

// Reads and checks a level. Errors name the file and the field; false leaves `out` unusable.
bool ParseLevelDatas(std::string_view text, const std::string& fileName, LevelDatas& out, DataReport& report);
bool LoadLevelDatas(const std::string& path, const std::string& displayName, LevelDatas& out, DataReport& report);
// "random:<seed>" gives a generated level description (no file).
bool IsGeneratedLevelName(std::string_view name, unsigned long long* seed = nullptr);
