#pragma once
// Low-poly trees (and the spires, cacti and corals that stand in for them) built from an environment's
// tree record: one mesh with vertex colours, its base at the origin, growing up +y.
#include <memory>

#include "core/catalog/Enviro.h"

namespace eng {
class Mesh;
class Material;
}

// Cached per record: the same tree kind shares one mesh.
std::shared_ptr<eng::Mesh> TreeMesh(const TreeDatas& tree);
// White, lit, vertex-coloured: what every tree is drawn with.
std::shared_ptr<eng::Material> TreeMaterial();
