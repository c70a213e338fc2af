#pragma once
// Low-poly car meshes and paint textures built from the catalog's looks: bodies are the side outline
// extruded along z, tires a lugged ring, flags a subdivided cloth with a procedural pattern.
// Axes: x forward (towards the finish), y up, z away from the camera.
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/catalog/UnlockableContent.h"

namespace eng {
class Mesh;
class Texture;
}  // namespace eng

namespace car_meshes {

// Sub-meshes of a car body.
inline constexpr int kBodyShell = 0;  // painted with the paint texture
inline constexpr int kBodyGlass = 1;  // cabin windows, in the paint's trim colour
inline constexpr int kBodyLights = 2;  // headlights
inline constexpr int kBodyTailLights = 3;
inline constexpr int kBodySubMeshCount = 4;

// The body outline extruded over bodyDepth, texture coordinates spanning the outline's bounds (so a
// paint texture lays over the side), windows and lights slightly proud of both sides. An outline that
// cannot be cut into triangles falls back to its bounding box (logged).
std::shared_ptr<eng::Mesh> BuildBodyMesh(const CarModelDatas& model);
// The paint laid over the body's side: pattern in the body's own units so stripes and checks keep
// their size on every car. Rows bottom first.
std::shared_ptr<eng::Texture> BuildPaintTexture(const PaintDatas& paint, const CarModelDatas& model);
// The paint's colour at body point `p`; `box` is the body's bounds (x, y, width, height).
glm::vec4 PaintAt(const PaintDatas& paint, glm::vec2 p, const glm::vec4& box);

// The rubber of a tire of outer radius `radius`: the outline ring (lugs included) down to the rim,
// extruded over the wheel's width. Flat faces (vertices are not shared between faces), so normals
// recomputed after a deformation stay faceted.
std::shared_ptr<eng::Mesh> BuildTireMesh(const WheelModelDatas& wheel, float radius);
// Rim, spokes (sub-mesh 0, rim colour) and hub (sub-mesh 1, hub colour), set inside the tire.
std::shared_ptr<eng::Mesh> BuildRimMesh(const WheelModelDatas& wheel, float radius);

// Flag cloth `height` tall, hanging from the pole at x = 0 towards -x, `columns` x `rows` cells;
// u runs 0 at the pole to 1 at the free edge (the material's wave keeps u = 0 still).
std::shared_ptr<eng::Mesh> BuildFlagCloth(float aspect, float height, int columns = 10, int rows = 4);
// The flag's pattern, hoist at u = 0.
std::shared_ptr<eng::Texture> BuildFlagTexture(const FlagModelDatas& flag);

// A small crown for the race leader.
std::shared_ptr<eng::Mesh> BuildCrownMesh(float width);

// Extrudes a counter-clockwise polygon between two depths into `mesh`'s sub-mesh, flat-shaded.
void AppendExtrusion(eng::Mesh& mesh, const std::vector<glm::vec2>& outline, float zFront, float zBack,
                     int subMesh);

}  // namespace car_meshes
