#pragma once
// Builds a level's track objects from its description: the spawner with its ground, bounds and
// arrival, and the hand-made pieces (patterns spliced into the curve, checkpoints, gems). The race
// level calls it when it creates the level; the ground itself is built when the environment is set
// (EnviroSpawner::EnviroSwitch), or at once with `buildGround`.
#include <string>
#include <vector>

#include <engine/Object.h>

#include "core/catalog/Enviro.h"
#include "track/terrain/LevelDatas.h"

class Checkpoint;
class Diamond;
class EndLevelTrigger;
class EnviroSpawner;
class GameAssets;
class GameConfig;
class ITrackLevel;

struct TrackBuildOptions {
    const GameAssets* assets = nullptr;  // null: the application's catalog
    const GameConfig* config = nullptr;  // null: the application's configuration
    ITrackLevel* level = nullptr;        // receives the checkpoints
    bool buildGround = true;             // build the ground now with the level's environment
    bool hasEnviro = false;              // overrides the level's own environment
    EnviroType enviro = EnviroType::Green;
};

struct BuiltTrack {
    eng::Object* root = nullptr;  // "Level": everything below it belongs to the level
    EnviroSpawner* spawner = nullptr;
    EndLevelTrigger* finish = nullptr;
    std::vector<Checkpoint*> checkpoints;
    std::vector<Diamond*> gems;
    int patternsPlaced = 0;
    int patternPieces = 0;
    EnviroType enviro = EnviroType::Green;
    explicit operator bool() const { return root != nullptr; }
};

// Splices a pattern's ground into a normalised curve at `at`: the pattern's keys replace the curve
// over its length and the rest of the curve is moved so it carries on from the pattern's end.
// Returns the normalised height at the pattern's start.
float SplicePatternCurve(eng::KeyedCurve& curve, const eng::KeyedCurve& patternWorld, float at, float xScale,
                         float yScale);

BuiltTrack BuildTrack(const LevelDatas& level, const TrackBuildOptions& options);

// The generated level: the random level template's ground settings, a curve and pieces drawn from
// Random::Shared() (seed it first), the arrival moved to the finish.
BuiltTrack BuildRandomTrack(const LevelDatas& levelTemplate, const TrackBuildOptions& options);

// Loads a level by catalog path ("levels/short/level_01.json") below the data folder, or describes
// a generated one for "random:<seed>". Errors name the file and the field.
bool LoadTrackLevel(const std::string& dataDir, const std::string& name, LevelDatas& out, std::string* error);
