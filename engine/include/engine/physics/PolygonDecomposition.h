#pragma once
// Splitting simple polygons into convex pieces for the physics (Box2D takes convex polygons of at most
// 8 vertices). Polygons that are x-monotone (every terrain strip) are cut into vertical slabs merged
// left to right while convex, which keeps pieces narrow; any other polygon is ear-clipped and the
// triangles merged across shared diagonals while the union stays convex.
#include <vector>

#include <glm/vec2.hpp>

namespace eng::geom {

// Signed area: positive for counter-clockwise points.
float SignedArea(const std::vector<glm::vec2>& poly);
bool IsConvex(const std::vector<glm::vec2>& poly);  // counter-clockwise, no reflex corner

// Triangles (counter-clockwise) covering a simple polygon given in either winding. Repeated and
// collinear points are dropped first. Returns false when the polygon is not simple (what could be
// cut is still returned).
bool Triangulate(const std::vector<glm::vec2>& poly, std::vector<std::vector<glm::vec2>>& triangles);

// Convex counter-clockwise pieces of at most maxVertices vertices covering the polygon.
bool Decompose(const std::vector<glm::vec2>& poly, std::vector<std::vector<glm::vec2>>& pieces,
               int maxVertices = 8);

}  // namespace eng::geom
