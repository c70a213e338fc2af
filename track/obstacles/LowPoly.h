#pragma once
// Faceted meshes for track pieces, built from 2D outlines in the side-view plane and extruded along
// depth (z). Every face has its own vertices and a flat normal, and a slight shade of its own, which
// gives the pieces their cut-stone look.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/catalog/Enviro.h"

namespace eng {
class Material;
class Mesh;
}  // namespace eng

namespace lowpoly {

// A convex outline (either winding) extruded from z = -halfDepth to +halfDepth. The front and back
// caps are shrunk by `bevel` (world units) and pushed out by it, with a ring of slanted faces.
// `sideColor` tints the sides, `capColor` the caps; `variation` (0..1) randomises each face's shade
// from `seed`.
std::shared_ptr<eng::Mesh> Prism(const std::vector<glm::vec2>& outline, float halfDepth, float bevel,
                                 glm::vec4 sideColor, glm::vec4 capColor, float variation, std::uint32_t seed);

// A flat puddle lying on the ground: an irregular outline in the x/z plane of radii (rx, rz), its top
// at y = 0 and its rim sloping down to y = -thickness.
std::shared_ptr<eng::Mesh> Puddle(float rx, float rz, float thickness, glm::vec4 color, std::uint32_t seed);

// A convex rock outline: `sides` corners around an ellipse of radii (rx, ry), jittered from `seed`;
// its lowest point sits at y = -ry.
std::vector<glm::vec2> RockOutline(float rx, float ry, int sides, std::uint32_t seed);
// A regular polygon (logs).
std::vector<glm::vec2> RegularPolygon(float radius, int sides, float phaseDeg = 0.f);
std::vector<glm::vec2> Rect(float w, float h);

// Whether the outline is convex with a usable area (colliders and caps need it).
bool IsConvex(const std::vector<glm::vec2>& outline);

// A lit material from catalog data.
std::shared_ptr<eng::Material> MakeMaterial(const MaterialDatas& m);
std::shared_ptr<eng::Material> MakeMaterial(glm::vec4 color);

// Deterministic hash used for shapes (not a random choice of the game: the same piece always looks
// the same).
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0);
float Hash01(std::uint32_t& state);

}  // namespace lowpoly
