#pragma once
// The sandbox scene (`ridgerun --sandbox`): the whole platform at work in one small world. Hilly
// ground, a pond, a rope bridge over a ravine, a car driven while the screen is held, dust, a trail,
// a following perspective camera and a small overlay.
#include <glm/vec2.hpp>

// Build index of the sandbox scene (after InitScene 0 and MainScene 1).
constexpr int kSandboxSceneIndex = 2;

// Registers scene 2 "Sandbox".
void RegisterSandboxScene();

namespace sandbox {

// Creates the sandbox objects in the active scene (the scene's build function).
void BuildSandboxScene();

// Height of the sandbox ground at x.
float GroundHeight(float x);

// Where things are, in world units.
namespace layout {
inline constexpr float kWorldMinX = -14.f;  // invisible walls at both ends
inline constexpr float kWorldMaxX = 150.f;
inline constexpr float kFloorY = -12.f;     // bottom of the ground polygon
inline constexpr float kCarStartX = 2.f;
inline constexpr float kPondMinX = 114.f;
inline constexpr float kPondMaxX = 130.f;
inline constexpr float kWaterLevel = 2.3f;
inline constexpr float kWaterBottom = 0.2f;
inline constexpr glm::vec2 kBridgeLeft{96.f, 2.6f};
inline constexpr glm::vec2 kBridgeRight{110.f, 2.6f};
inline constexpr int kPlankCount = 11;
inline constexpr int kGroundLayer = 9;
}  // namespace layout

}  // namespace sandbox
