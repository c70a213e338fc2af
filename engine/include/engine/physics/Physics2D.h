#pragma once
// 2D rigid-body physics in the x/y plane (rotation about z). `PhysicsWorld` is the engine System that
// owns the simulation; the Physics2D functions reach the running engine's world (created on first use).
//
// Layers: 32 (an object's layer()), with a symmetric collision matrix. Layer masks are 32-bit, bit n
// meaning layer n. Contact and trigger notifications are collected during the step and delivered right
// after it, in a fixed order, so a scene replays identically.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Engine.h"

namespace eng {

class Collider;
class Rigidbody2D;
class Object;

using LayerMask = std::uint32_t;

struct RaycastHit2D {
    Collider* collider = nullptr;     // null when nothing was hit
    Rigidbody2D* rigidbody = nullptr; // body the collider is attached to, if any
    Object* object = nullptr;         // the collider's object
    glm::vec2 point{0.f};
    glm::vec2 normal{0.f};            // surface normal at the hit, facing the ray
    float distance = 0.f;             // from the origin, in world units
    float fraction = 0.f;             // distance / the ray's length
    int layer = -1;                   // layer of the collider's object

    explicit operator bool() const { return collider != nullptr; }
    const std::string& tag() const;   // the object's tag ("" when nothing was hit)
};

namespace Physics2D {

inline constexpr LayerMask AllLayers = 0xFFFFFFFFu;
inline constexpr int LayerCount = 32;
inline constexpr LayerMask MaskOf(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
// Index of the highest set bit (the layer of a one-layer mask); -1 for an empty mask.
int HighestLayerInMask(LayerMask mask);

// Closest hit along the ray within `distance` against colliders whose layer is in `mask`. Shapes
// that contain the origin are not reported. Triggers count unless queriesHitTriggers is off.
RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance = 1e6f, LayerMask mask = AllLayers);
// Every hit along the ray, nearest first.
std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance = 1e6f,
                                     LayerMask mask = AllLayers);
// Collider (lowest creation order when several) containing the point / overlapping the circle.
Collider* OverlapPoint(glm::vec2 point, LayerMask mask = AllLayers);
Collider* OverlapCircle(glm::vec2 centre, float radius, LayerMask mask = AllLayers);
std::vector<Collider*> OverlapCircleAll(glm::vec2 centre, float radius, LayerMask mask = AllLayers);

// Collision matrix: colliders on layers a and b do not touch while ignored. Symmetric.
void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
LayerMask GetLayerCollisionMask(int layer);  // layers that `layer` collides with

glm::vec2 gravity();
void SetGravity(glm::vec2 g);
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);
// Applies transform changes made since the last step to the bodies now (steps do this themselves).
void SyncTransforms();

}  // namespace Physics2D

// The simulation. Each fixed step: pending collider/joint builds, transforms moved by game code are
// pushed to their bodies, the world steps, bodies write their poses back to their transforms, broken
// joints are removed, then contact and trigger notifications are delivered.
class PhysicsWorld : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The running engine's world, added to it on first use. Null when no engine runs.
    static PhysicsWorld* Current();

    void FixedStep(float dt) override { Step(dt); }
    void Step(float dt);

    glm::vec2 gravity() const;
    void SetGravity(glm::vec2 g);  // default (0, -9.81)
    void SetIterations(int velocity, int position);  // default 8 and 3
    // Sweeps moving bodies against static ones every step so nothing tunnels (on by default).
    // When off, bodies marked SetBullet still switch it on.
    void SetContinuousPhysics(bool on) { m_continuous = on; }
    bool continuousPhysics() const { return m_continuous; }

    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    LayerMask GetLayerCollisionMask(int layer) const;
    bool queriesHitTriggers() const { return m_queriesHitTriggers; }
    void SetQueriesHitTriggers(bool on) { m_queriesHitTriggers = on; }

    RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance, LayerMask mask);
    std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance, LayerMask mask);
    Collider* OverlapPoint(glm::vec2 point, LayerMask mask);
    std::vector<Collider*> OverlapCircleAll(glm::vec2 centre, float radius, LayerMask mask);

    void SyncTransforms();
    // Builds everything that is waiting (done by every step and query).
    void Flush();

    int bodyCount() const;     // Box2D bodies, static collider holders included
    int contactCount() const;  // touching contacts
    std::uint64_t stepCount() const { return m_steps; }

    struct Impl;
    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
    bool m_queriesHitTriggers = true;
    bool m_continuous = true;
    std::uint64_t m_steps = 0;
};

}  // namespace eng
