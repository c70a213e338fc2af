#pragma once
// Private to the physics: the Box2D world behind PhysicsWorld and the bookkeeping of bodies,
// colliders, joints and reported contacts.
#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace eng {

namespace physics_detail {

// Geometry of a collider in its object's local space.
struct ShapeList {
    std::vector<std::vector<glm::vec2>> polygons;  // convex, at most 8 points
    struct Circle { glm::vec2 centre; float radius; };
    std::vector<Circle> circles;
    struct Chain { std::vector<glm::vec2> points; bool loop; bool oneSided; };
    std::vector<Chain> chains;
};

inline b2Vec2 B2(glm::vec2 v) { return {v.x, v.y}; }
inline glm::vec2 G(b2Vec2 v) { return {v.x, v.y}; }
// Rotation about z carried by a 3D rotation (the angle of its x axis in the x/y plane).
float AngleOf(const glm::quat& q);
// q with its rotation about world z replaced by `angle` (radians), the rest kept.
glm::quat WithAngle(const glm::quat& q, float angle);

}  // namespace physics_detail

struct Joint2D::BuildArgs {
    b2World* world;
    b2Body* self;        // this object's body
    b2Body* connected;   // connected body, or the world's ground body
    bool hasConnected;
    b2Vec2 worldAnchor;
    b2Vec2 worldConnectedAnchor;
    bool collideConnected;
};

using PairKey = std::pair<std::uint32_t, std::uint32_t>;  // collider serials, lower first

struct PhysicsWorld::Impl final : b2ContactListener, b2ContactFilter, b2DestructionListener {
    explicit Impl(PhysicsWorld& owner);
    ~Impl() override;

    PhysicsWorld& self;
    b2World world{b2Vec2(0.f, -9.81f)};
    b2Body* ground = nullptr;
    int velocityIterations = 8;
    int positionIterations = 3;
    std::uint32_t layerMasks[32];
    std::uint32_t nextSerial = 1;
    bool anyDirty = false;
    bool flushing = false;
    bool rebind = false;      // the set of bodies changed: colliders look for their body again
    bool orderDirty = false;  // write-back order (parents first) needs sorting
    float lastDt = 1.f / 90.f;

    std::vector<Rigidbody2D*> bodies;
    std::vector<Rigidbody2D*> writeOrder;
    std::vector<Collider*> colliders;
    std::vector<Joint2D*> joints;
    std::unordered_map<std::uint32_t, Collider*> live;

    struct Touch {
        Collider* lo = nullptr;
        Collider* hi = nullptr;
        bool trigger = false;
        std::vector<b2Contact*> contacts;
        // Taken when the pair first touched, before the step resolved it.
        glm::vec2 enterRelVel{0.f};  // lo minus hi
        glm::vec2 enterNormal{0.f};  // from lo toward hi
        ContactPoint2D enterPoints[2];
        int enterCount = 0;
    };
    std::map<PairKey, Touch> touching;
    struct Reported { Collider* lo; Collider* hi; bool trigger; };
    std::map<PairKey, Reported> reported;
    enum class Kind { Enter, Stay, Exit };
    struct Ev { Kind kind; PairKey key; Reported r; };
    std::vector<Ev> evExits, evEnters, evStays;  // reused between steps

    // Registration, from the components' OnEnable/OnDisable (and destructors, silently).
    void Register(Rigidbody2D& rb);
    void Unregister(Rigidbody2D& rb);
    void Register(Collider& c);
    void Unregister(Collider& c, bool deliverExits);
    void Register(Joint2D& j);
    void Unregister(Joint2D& j);

    void Flush();
    void BuildBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb);
    Rigidbody2D* DesiredBody(Collider& c) const;
    void BuildCollider(Collider& c);
    void DestroyFixtures(Collider& c);
    void UpdateMass(Rigidbody2D& rb);
    void ApplyConstraints(Rigidbody2D& rb);
    void BuildJoint(Joint2D& j);
    void DestroyJoint(Joint2D& j);
    void ApplyMaterial(Collider& c);

    void Step(float dt);
    void PreStep(float dt);
    void PostStep(float dt);
    void WriteTransform(Rigidbody2D& rb);
    void Dispatch();

    void Deliver(Kind k, Collider* lo, Collider* hi, bool trigger, const Touch* t);
    void DeliverSide(Kind k, Collider& me, Collider& other, bool trigger, const Collision* col);
    Collision MakeCollision(Kind k, Collider& me, Collider& other, bool meIsLo, const Touch* t) const;
    glm::vec2 VelocityAt(const Collider& c, b2Vec2 p) const;

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* c) override;
    void EndContact(b2Contact* c) override;
    void SayGoodbye(b2Joint* j) override;
    void SayGoodbye(b2Fixture*) override {}

    static Collider* ColliderOf(const b2Fixture* f) {
        return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }
    static PairKey KeyOf(const Collider& a, const Collider& b) {
        return a.m_serial < b.m_serial ? PairKey{a.m_serial, b.m_serial} : PairKey{b.m_serial, a.m_serial};
    }
    static b2Body* BodyOf(const Collider& c);
    void MarkDirty() { anyDirty = true; }
};

}  // namespace eng
