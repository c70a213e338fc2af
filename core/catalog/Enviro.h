#pragma once
// The seven environments the races cycle through, and how each one is dressed.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

enum class EnviroType : int { Green = 0, Beach = 1, Snow = 2, Lava = 3, Mars = 4, RockySea = 5, Forest = 6 };
inline constexpr int kEnviroTypeCount = 7;
const std::vector<std::string_view>& EnviroTypeNames();  // "Green", ...

// A flat-shaded material.
struct MaterialDatas {
    std::string name;
    glm::vec4 color{0.5f, 0.5f, 0.5f, 1.f};
    glm::vec4 shade{0.35f, 0.35f, 0.35f, 1.f};  // colour of faces turned away from the light
    float gloss = 0.f;
};

// One layer of the parallax background.
struct ParallaxLayerDatas {
    glm::vec4 color{0.4f, 0.6f, 0.4f, 1.f};
    float height = 10.f;     // mean height of the layer's ridge line, world units
    float roughness = 0.5f;  // 0 flat .. 1 jagged ridge line
    float depth = 60.f;      // distance behind the track
    float speed = 0.5f;      // parallax speed: 1 fixed in the world, 0 moves with the camera
};

struct BackgroundDatas {
    glm::vec4 skyTop{0.35f, 0.6f, 0.95f, 1.f};
    glm::vec4 skyBottom{0.8f, 0.9f, 1.f, 1.f};
    glm::vec4 sun{1.f, 0.95f, 0.8f, 1.f};  // colour of the sun or moon disc
    std::vector<ParallaxLayerDatas> layers;  // farthest first
};

// A tree (or rock spire, cactus, coral...) placed behind the track.
struct TreeDatas {
    std::string kind;  // "pine", "round", "palm", "cactus", "dead", "spire", "crystal", "coral", "birch"
    float height = 4.f;
    glm::vec4 trunk{0.4f, 0.28f, 0.18f, 1.f};
    glm::vec4 foliage{0.2f, 0.55f, 0.25f, 1.f};
};

struct ParticleDatas {
    glm::vec4 color{0.7f, 0.6f, 0.45f, 0.6f};
    float size = 0.4f;
    float rate = 20.f;  // particles per second while emitting
};

struct Enviro {
    EnviroType enviroType = EnviroType::Green;
    std::string name;
    BackgroundDatas backgroundGO;
    MaterialDatas mudGO;                       // mud pools
    MaterialDatas waterMaterial;
    MaterialDatas rockMaterial;
    std::vector<TreeDatas> listTrees;
    std::vector<MaterialDatas> listMaterials;  // terrain: top, front lip, back lip, front face, foot
    MaterialDatas physicRockMaterial;          // loose rocks
    ParticleDatas psDust;                      // wheel dust
    ParticleDatas waterfall2D;
    std::string ambianceName;                  // looping ambience sound
};

inline constexpr int kTerrainMaterialCount = 5;
