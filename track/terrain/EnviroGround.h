#pragma once
// The geometry of the ground, free of any scene object so tests and tools can check it: the collider
// outline, the three walls and the five-strip mesh of the visible strip.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/math/KeyedCurve.h>

namespace eng {
class Mesh;
}
class Random;

struct GroundShape {
    const eng::KeyedCurve* curve = nullptr;
    int nbSubDiv = 100;        // N: the curve is sampled at N + 1 evenly spaced times
    float xOffset = 0.f, yOffset = 0.f, xScale = 500.f, yScale = 20.f;
    float width = 0.f;         // W: extra depth (IO mode only, else 0)
    bool ioMode = false;
    float startZone = 50.f;    // L: 50, or iOStartZoneSize in IO mode
    float randomVariationScale = 0.15f;

    float Height(float t) const;                            // world y of track position t
    float X(float t) const { return xOffset + t * xScale; }  // world x of track position t
};

struct GroundOutline {
    std::vector<glm::vec2> points;  // closed polygon, top left to right, then the bottom back
    float lowest = 0.f;             // min(0, every sampled height)
    int firstCurvePoint = 0;        // index of curve sample 0 (2 in IO mode: the start-zone floor first)
};

// Samples the curve (one variation draw per sample from `rng`, used only on every fifth sample at
// least 10 samples from either end) and closes the polygon 2 units below the lowest point.
// N < 1 gives an empty outline.
GroundOutline BuildGroundOutline(const GroundShape& shape, Random& rng);
// The same without any variation (editor preview).
GroundOutline BuildGroundOutlineFlat(const GroundShape& shape);

struct WallBox {
    glm::vec2 size{0.f};
    glm::vec2 center{0.f};
};
// Ceiling, left wall, right wall.
std::array<WallBox, 3> BuildWalls(const GroundShape& shape);

// Mesh samples: a lead-in `leadIn` units before the track, the start-zone floor in IO mode, every
// curve sample, and a tail `tail` units after the track's end.
std::vector<glm::vec2> GroundMeshSamples(const GroundOutline& outline, const GroundShape& shape, float leadIn,
                                         float tail);

// The five strips (top, front lip, back lip, front face, foot), one sub-mesh each, texture coordinates
// per strip over its own x/z extent, normals and bounds computed.
std::shared_ptr<eng::Mesh> BuildEnviroMesh(const std::vector<glm::vec2>& samples, float width, std::string name);

inline constexpr int kGroundLayer = 9;
