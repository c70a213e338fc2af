#pragma once
// 2D colliders. A collider joins the nearest enabled Rigidbody2D on its object or a parent; without
// one it is static and follows its object's transform. Geometry is given in the object's local space
// (scaled and rotated by its transform), plus `offset`.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/physics/Physics2D.h"

class b2Body;
class b2Fixture;

namespace eng {

class Rigidbody2D;
namespace physics_detail { struct ShapeList; }

struct PhysicsMaterial2D {
    float friction = 0.4f;
    float bounciness = 0.f;
    bool operator==(const PhysicsMaterial2D&) const = default;
};

struct Bounds2D {
    glm::vec2 center{0.f};
    glm::vec2 extents{0.f};  // half-size
    glm::vec2 min() const { return center - extents; }
    glm::vec2 max() const { return center + extents; }
    glm::vec2 size() const { return extents * 2.f; }
};

struct ContactPoint2D {
    glm::vec2 point{0.f};
    glm::vec2 normal{0.f};  // points from the other collider toward this one
    float separation = 0.f;
};

// What a component receives in OnCollisionEnter/Stay/Exit. "This" is the receiving side.
struct Collision {
    Collider* collider = nullptr;           // the other collider
    Object* object = nullptr;               // its object
    Rigidbody2D* rigidbody = nullptr;       // its body, if any
    Collider* thisCollider = nullptr;       // our collider in the contact
    Rigidbody2D* thisRigidbody = nullptr;
    // Velocity of our side minus the other's at the contact; for Enter it is taken before the step
    // resolved the impact (so its length is the impact speed).
    glm::vec2 relativeVelocity{0.f};
    glm::vec2 normal{0.f};                  // from the other collider toward ours
    std::array<ContactPoint2D, 2> contacts{};
    int contactCount = 0;                   // 0 in Exit
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    glm::vec2 offset() const { return m_offset; }
    void SetOffset(glm::vec2 o);
    bool isTrigger() const { return m_isTrigger; }
    void SetTrigger(bool trigger);
    // The collider's own material; when unset, the attached body's material, else the default.
    void SetMaterial(const PhysicsMaterial2D& m);
    void ClearMaterial();
    PhysicsMaterial2D material() const;  // the one in effect
    bool hasOwnMaterial() const { return m_hasMaterial; }

    Rigidbody2D* attachedRigidbody() const;
    // World-space axis-aligned box around the shape.
    Bounds2D bounds() const;
    bool OverlapPoint(glm::vec2 worldPoint) const;
    bool IsTouching(const Collider& other) const;
    bool IsTouchingLayers(LayerMask mask = Physics2D::AllLayers) const;
    int shapeCount() const { return static_cast<int>(m_fixtures.size()); }  // Box2D pieces
    // Rebuilds the shape (after moving a child collider's object relative to its body, for instance).
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shapes in the object's local space, offset applied.
    virtual void CollectShapes(physics_detail::ShapeList& out) const = 0;
    void MarkShapeDirty();

private:
    friend struct PhysicsWorld::Impl;
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    glm::vec2 m_offset{0.f};
    bool m_isTrigger = false;
    bool m_hasMaterial = false;
    PhysicsMaterial2D m_material;

    // Owned by the world.
    PhysicsWorld* m_world = nullptr;
    std::uint32_t m_serial = 0;
    bool m_dirty = false;
    Rigidbody2D* m_attached = nullptr;
    b2Body* m_ownBody = nullptr;  // static holder when no rigidbody
    std::vector<b2Fixture*> m_fixtures;
    int m_layerCache = 0;
    glm::vec3 m_lastPos{0.f};
    float m_lastAngle = 0.f;
};

class BoxCollider2D : public Collider {
public:
    glm::vec2 size() const { return m_size; }
    void SetSize(glm::vec2 s);
protected:
    void CollectShapes(physics_detail::ShapeList& out) const override;
private:
    glm::vec2 m_size{1.f, 1.f};
};

class CircleCollider2D : public Collider {
public:
    float radius() const { return m_radius; }
    void SetRadius(float r);
protected:
    void CollectShapes(physics_detail::ShapeList& out) const override;
private:
    float m_radius = 0.5f;
};

// Closed polygons, one or more paths, either winding, concave allowed: each path is split into convex
// pieces of at most 8 vertices (see PolygonDecomposition.h), once per change of points. A path that
// crosses itself is logged; what could be cut collides, the rest does not.
class PolygonCollider2D : public Collider {
public:
    PolygonCollider2D();
    int pathCount() const { return static_cast<int>(m_paths.size()); }
    void SetPathCount(int n);
    const std::vector<glm::vec2>& GetPath(int i) const;
    void SetPath(int i, std::vector<glm::vec2> points);
    // Path 0 only, the other paths removed.
    void SetPoints(std::vector<glm::vec2> points);
    const std::vector<glm::vec2>& points() const { return GetPath(0); }
    // The convex pieces of every path, in local space (without offset).
    const std::vector<std::vector<glm::vec2>>& pieces() const;
protected:
    void CollectShapes(physics_detail::ShapeList& out) const override;
private:
    std::vector<std::vector<glm::vec2>> m_paths;
    mutable std::vector<std::vector<glm::vec2>> m_pieces;
    mutable bool m_piecesValid = false;
};

// A line strip (terrain, walls). Two-sided by default: each segment collides from both sides. With
// oneSided on, the strip becomes one smooth chain (no snags at the joints) that only collides from the
// left of the walking direction: above a strip listed left to right. `loop` closes it.
class EdgeCollider2D : public Collider {
public:
    const std::vector<glm::vec2>& points() const { return m_points; }
    void SetPoints(std::vector<glm::vec2> points);
    bool oneSided() const { return m_oneSided; }
    void SetOneSided(bool on);
    bool loop() const { return m_loop; }
    void SetLoop(bool on);
protected:
    void CollectShapes(physics_detail::ShapeList& out) const override;
private:
    std::vector<glm::vec2> m_points{{-0.5f, 0.f}, {0.5f, 0.f}};
    bool m_oneSided = false;
    bool m_loop = false;
};

}  // namespace eng
