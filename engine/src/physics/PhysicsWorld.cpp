/*
 * Runs the 2D physics on top of a Box2D world. Components register and are marked dirty, and Flush
 * later creates the matching bodies, fixtures and joints. A step flushes, copies moved transforms
 * into Box2D, simulates, writes poses back, breaks overloaded joints, flushes again and then
 * delivers contact events. Box2D's contact callbacks only record touching pairs; Dispatch compares
 * them with the pairs already reported to find enters, stays and exits. Queries flush first and
 * then search the same world, and the Physics2D functions forward to the current world.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include <box2d/b2_timer.h>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/math/Mathf.h"
#include "physics/PhysicsImpl.h"

namespace eng {

using namespace physics_detail;

namespace physics_detail {

// Normally the angle of the rotated x axis. When that axis points almost straight along z it has
// no direction in the plane, so the y axis is used: for a pure z turn it is (-sin, cos), and
// atan2(-up.x, up.y) gives the same angle.
float AngleOf(const glm::quat& q) {
    glm::vec3 right = q * glm::vec3(1.f, 0.f, 0.f);
    if (right.x * right.x + right.y * right.y > 1e-8f) return std::atan2(right.y, right.x);
    glm::vec3 up = q * glm::vec3(0.f, 1.f, 0.f);
    return std::atan2(-up.x, up.y);
}

glm::quat WithAngle(const glm::quat& q, float angle) {
    // Without tilt the rotation is rebuilt from the angle alone, so rounding does not build up
    // from step to step.
    if (std::fabs(q.x) < 1e-7f && std::fabs(q.y) < 1e-7f)
        return glm::angleAxis(angle, glm::vec3(0.f, 0.f, 1.f));
    // Multiplying on the left turns about world z and keeps the tilt. If q stands at 30 degrees
    // and 50 is wanted, a further 20 are added; normalizing removes rounding drift.
    return glm::normalize(glm::angleAxis(angle - AngleOf(q), glm::vec3(0.f, 0.f, 1.f)) * q);
}

}  // namespace physics_detail

namespace {
// Number of ancestors, 0 for a root. PostStep sorts by it so that parents are written before their
// children.
int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* w = e->GetSystem<PhysicsWorld>()) return w;
    // The world is created on first use, so a null result means there is no current engine.
    return e->AddSystem(std::make_unique<PhysicsWorld>());
}

void PhysicsWorld::Step(float dt) {
    // Written as a negation so that NaN is refused along with zero and negative steps; PreStep and
    // PostStep divide by dt.
    if (!(dt > 0.f)) return;
    ++m_steps;
    m_impl->Step(dt);
}

glm::vec2 PhysicsWorld::gravity() const { return G(m_impl->world.GetGravity()); }
void PhysicsWorld::SetGravity(glm::vec2 g) { m_impl->world.SetGravity(B2(g)); }
void PhysicsWorld::SetIterations(int velocity, int position) {
    // At least one pass each, as the solver does nothing with zero iterations.
    m_impl->velocityIterations = std::max(1, velocity);
    m_impl->positionIterations = std::max(1, position);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        LogWarning("Physics2D: layer out of range in IgnoreLayerCollision (", a, ", ", b, ")");
        return;
    }
    auto& m = m_impl->layerMasks;
    // Both directions change together, which lets ShouldCollide test one of them. Ignoring layers
    // 2 and 5 clears bit 5 of mask 2 and bit 2 of mask 5.
    if (ignore) { m[a] &= ~(1u << b); m[b] &= ~(1u << a); }
    else { m[a] |= 1u << b; m[b] |= 1u << a; }
    // Existing contacts are re-filtered at the next step.
    for (Collider* c : m_impl->colliders)
        for (b2Fixture* f : c->m_fixtures) f->Refilter();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // Layers outside 0 to 31 have no mask and count as not ignored, in line with ShouldCollide.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (m_impl->layerMasks[a] & (1u << b)) == 0;
}

LayerMask PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? m_impl->layerMasks[layer] : 0u;
}

void PhysicsWorld::Flush() { m_impl->Flush(); }

void PhysicsWorld::SyncTransforms() {
    m_impl->Flush();
    // A dt of 0 makes PreStep copy poses and layer changes but leave the pending move and rotation
    // targets for the next real step.
    m_impl->PreStep(0.f);
}

// Colliders without a rigidbody own a static body each, and those are counted too.
int PhysicsWorld::bodyCount() const { return m_impl->world.GetBodyCount() - 1; }  // minus the ground
int PhysicsWorld::contactCount() const {
    int n = 0;
    // Counts Box2D contacts, not collider pairs: two colliders made of several fixtures can add
    // more than one. Contacts whose boxes overlap without the shapes touching are left out.
    for (const b2Contact* c = m_impl->world.GetContactList(); c; c = c->GetNext())
        if (c->IsTouching()) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Queries

namespace {

// The filter shared by all queries. It reads the object's present layer, not m_layerCache, so a
// query sees a layer change before the next step does. A layer outside 0 to 31 cannot be in a mask
// and is refused.
bool Accept(const b2Fixture* f, LayerMask mask, bool hitTriggers) {
    const Collider* c = PhysicsWorld::Impl::ColliderOf(f);
    if (!c) return false;
    if (f->IsSensor() && !hitTriggers) return false;
    int layer = c->object().layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

// Expects a fixture that Accept has let through, because the collider is used without a null
// check. The distance is the fraction of the ray's length: 0.25 of a ray of 8 gives 2.
RaycastHit2D MakeHit(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction, float length) {
    RaycastHit2D h;
    h.collider = PhysicsWorld::Impl::ColliderOf(f);
    h.rigidbody = h.collider->attachedRigidbody();
    h.object = &h.collider->object();
    h.point = G(p);
    h.normal = G(n);
    h.fraction = fraction;
    h.distance = fraction * length;
    h.layer = h.object->layer();
    return h;
}

struct ClosestRay final : b2RayCastCallback {
    LayerMask mask;
    bool triggers;
    b2Fixture* best = nullptr;
    b2Vec2 point, normal;
    // Box2D reports fractions up to 1, so starting at 2 lets the first accepted hit win.
    float fraction = 2.f;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        // To Box2D, -1 means to ignore this fixture and go on with the ray unchanged.
        if (!Accept(f, mask, triggers)) return -1.f;
        if (fr < fraction) {
            best = f; point = p; normal = n; fraction = fr;
        }
        // Returning the fraction shortens the ray to this hit, so fixtures further away are no
        // longer reported.
        return fr;
    }
};

struct AllRay final : b2RayCastCallback {
    LayerMask mask;
    bool triggers;
    float length;
    std::vector<std::pair<std::uint32_t, RaycastHit2D>> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        if (!Accept(f, mask, triggers)) return -1.f;
        hits.emplace_back(static_cast<std::uint32_t>(hits.size()), MakeHit(f, p, n, fr, length));
        // 1 keeps the full length, so hits behind this one are reported as well. There is one
        // entry per reported hit, and a collider made of several pieces can appear more than once.
        return 1.f;
    }
};

// Collects the candidates whose boxes overlap; the exact tests follow in the caller. A chain
// fixture has one box per segment and can be reported repeatedly, so callers must cope with
// duplicates.
struct AabbQuery final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
};

// Checks the ray and normalizes dir in place. The negated comparisons also refuse NaN. An infinite
// distance is refused as well, since the end point of the ray must be finite, so such a query
// returns no hits.
bool RayArgs(glm::vec2 origin, glm::vec2& dir, float distance) {
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (!(len > 1e-12f) || !(distance > 0.f) || !std::isfinite(distance) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y))
        return false;
    dir /= len;
    return true;
}

}  // namespace

RaycastHit2D PhysicsWorld::Raycast(glm::vec2 origin, glm::vec2 direction, float distance, LayerMask mask) {
    // Builds what is still dirty, so a collider added just now can be hit. Bodies that already
    // exist are not moved to changed transforms here; that takes SyncTransforms or a step.
    m_impl->Flush();
    if (!RayArgs(origin, direction, distance)) return {};
    ClosestRay cb;
    cb.mask = mask;
    cb.triggers = m_queriesHitTriggers;
    m_impl->world.RayCast(&cb, B2(origin), B2(origin + direction * distance));
    if (!cb.best) return {};
    return MakeHit(cb.best, cb.point, cb.normal, cb.fraction, distance);
}

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance,
                                                   LayerMask mask) {
    m_impl->Flush();
    std::vector<RaycastHit2D> out;
    if (!RayArgs(origin, direction, distance)) return out;
    AllRay cb;
    cb.mask = mask;
    cb.triggers = m_queriesHitTriggers;
    cb.length = distance;
    m_impl->world.RayCast(&cb, B2(origin), B2(origin + direction * distance));
    // Box2D reports hits in the order of its tree, not by distance. The stable sort keeps that
    // order for equal fractions.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
        return a.second.fraction < b.second.fraction;
    });
    out.reserve(cb.hits.size());
    for (auto& h : cb.hits) out.push_back(h.second);
    return out;
}

Collider* PhysicsWorld::OverlapPoint(glm::vec2 point, LayerMask mask) {
    m_impl->Flush();
    AabbQuery q;
    b2AABB box;
    // A tiny box around the point, as the tree is searched by boxes; TestPoint then decides
    // exactly.
    box.lowerBound = B2(point) - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = B2(point) + b2Vec2(1e-4f, 1e-4f);
    m_impl->world.QueryAABB(&q, box);
    Collider* best = nullptr;
    for (b2Fixture* f : q.found) {
        // Edges and chains have no inside and fail TestPoint, so colliders made of them are not
        // found here.
        if (!Accept(f, mask, m_queriesHitTriggers) || !f->TestPoint(B2(point))) continue;
        Collider* c = Impl::ColliderOf(f);
        // Among overlapping colliders the one registered first wins, whatever order the tree
        // returns.
        if (!best || c->m_serial < best->m_serial) best = c;
    }
    return best;
}

std::vector<Collider*> PhysicsWorld::OverlapCircleAll(glm::vec2 centre, float radius, LayerMask mask) {
    m_impl->Flush();
    std::vector<Collider*> out;
    if (!(radius > 0.f)) return out;
    AabbQuery q;
    b2AABB box;
    box.lowerBound = B2(centre) - b2Vec2(radius, radius);
    box.upperBound = B2(centre) + b2Vec2(radius, radius);
    m_impl->world.QueryAABB(&q, box);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform at;
    at.Set(B2(centre), 0.f);
    for (b2Fixture* f : q.found) {
        if (!Accept(f, mask, m_queriesHitTriggers)) continue;
        Collider* c = Impl::ColliderOf(f);
        // One collider can own several fixtures, and a chain can be found once per segment; each
        // collider is listed once.
        if (std::find(out.begin(), out.end(), c) != out.end()) continue;
        const b2Shape* s = f->GetShape();
        // A chain consists of one child per segment and each has to be tested by itself. The other
        // shapes have a single child.
        for (int i = 0; i < s->GetChildCount(); ++i)
            if (b2TestOverlap(&circle, 0, s, i, at, f->GetBody()->GetTransform())) { out.push_back(c); break; }
    }
    // Registration order makes the result independent of the tree, and OverlapCircle relies on it
    // when it takes the first entry.
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->m_serial < b->m_serial; });
    return out;
}

const std::string& RaycastHit2D::tag() const {
    // The function returns a reference, so the case without an object needs a string that outlives
    // the call.
    static const std::string empty;
    return object ? object->tag() : empty;
}

namespace Physics2D {

// For mask 36 (bits 2 and 5) there are 26 leading zeros and 31 - 26 gives 5. An empty mask gives
// -1.
int HighestLayerInMask(LayerMask mask) { return mask == 0 ? -1 : 31 - std::countl_zero(mask); }

// Like the other functions in this namespace, looks the world up on each call and falls back to a
// neutral result when there is no engine.
RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance, LayerMask mask) {
    auto* w = PhysicsWorld::Current();
    return w ? w->Raycast(origin, direction, distance, mask) : RaycastHit2D{};
}
std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance, LayerMask mask) {
    auto* w = PhysicsWorld::Current();
    return w ? w->RaycastAll(origin, direction, distance, mask) : std::vector<RaycastHit2D>{};
}
Collider* OverlapPoint(glm::vec2 point, LayerMask mask) {
    auto* w = PhysicsWorld::Current();
    return w ? w->OverlapPoint(point, mask) : nullptr;
}
Collider* OverlapCircle(glm::vec2 centre, float radius, LayerMask mask) {
    auto* w = PhysicsWorld::Current();
    if (!w) return nullptr;
    auto all = w->OverlapCircleAll(centre, radius, mask);
    // The list is sorted by serial, so this is the collider that registered first, not the nearest
    // one.
    return all.empty() ? nullptr : all.front();
}
std::vector<Collider*> OverlapCircleAll(glm::vec2 centre, float radius, LayerMask mask) {
    auto* w = PhysicsWorld::Current();
    return w ? w->OverlapCircleAll(centre, radius, mask) : std::vector<Collider*>{};
}
void IgnoreLayerCollision(int a, int b, bool ignore) {
    if (auto* w = PhysicsWorld::Current()) w->IgnoreLayerCollision(a, b, ignore);
}
bool GetIgnoreLayerCollision(int a, int b) {
    auto* w = PhysicsWorld::Current();
    return w && w->GetIgnoreLayerCollision(a, b);
}
LayerMask GetLayerCollisionMask(int layer) {
    auto* w = PhysicsWorld::Current();
    // Without a world nothing is ignored, so all layers are returned. With a world, a layer out of
    // range gives 0 instead.
    return w ? w->GetLayerCollisionMask(layer) : AllLayers;
}
glm::vec2 gravity() {
    auto* w = PhysicsWorld::Current();
    return w ? w->gravity() : glm::vec2(0.f, -9.81f);
}
void SetGravity(glm::vec2 g) {
    if (auto* w = PhysicsWorld::Current()) w->SetGravity(g);
}
bool queriesHitTriggers() {
    auto* w = PhysicsWorld::Current();
    return !w || w->queriesHitTriggers();
}
void SetQueriesHitTriggers(bool on) {
    if (auto* w = PhysicsWorld::Current()) w->SetQueriesHitTriggers(on);
}
void SyncTransforms() {
    if (auto* w = PhysicsWorld::Current()) w->SyncTransforms();
}

}  // namespace Physics2D

// ---------------------------------------------------------------------------------------------------
// Impl: set-up and registration

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner) {
    // Every pair of layers collides until IgnoreLayerCollision clears its bits.
    for (auto& m : layerMasks) m = 0xFFFFFFFFu;
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    b2BodyDef bd;
    // A static body without fixtures. Joints without a connected body and the position constraints
    // attach to it.
    ground = world.CreateBody(&bd);
}

PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world forget it; the b2World frees every Box2D object.
    for (Rigidbody2D* rb : bodies) { rb->m_world = nullptr; rb->m_body = nullptr; rb->m_constraintJoint = nullptr; }
    for (Collider* c : colliders) { c->m_world = nullptr; c->m_fixtures.clear(); c->m_ownBody = nullptr; c->m_attached = nullptr; }
    for (Joint2D* j : joints) { j->m_world = nullptr; j->m_joint = nullptr; }
    // The lists are declared after the world and are destroyed before it, so no callback may reach
    // this object once its destructor body has ended.
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

b2Body* PhysicsWorld::Impl::BodyOf(const Collider& c) {
    // An attached collider uses its rigidbody's body, any other its own static one. The result is
    // null while neither is built.
    return c.m_attached ? c.m_attached->m_body : c.m_ownBody;
}

void PhysicsWorld::Impl::Register(Rigidbody2D& rb) {
    // m_world doubles as the registered flag, so a second call changes nothing. Bodies, colliders
    // and joints draw serials from one counter, and a component that registers again gets a new
    // one.
    if (rb.m_world) return;
    rb.m_world = &self;
    rb.m_serial = nextSerial++;
    rb.m_dirty = true;
    bodies.push_back(&rb);
    orderDirty = true;
    anyDirty = true;
}

void PhysicsWorld::Impl::Unregister(Rigidbody2D& rb) {
    if (rb.m_world != &self) return;
    // Must come before the erase and before m_world is cleared: it detaches colliders and joints
    // and marks them dirty.
    DestroyBody(rb);
    std::erase(bodies, &rb);
    std::erase(writeOrder, &rb);
    rb.m_world = nullptr;
    // The orphaned colliders may now belong to a body further up or need a static body of their
    // own, so Flush has to check them all.
    rebind = true;
    anyDirty = true;
}

void PhysicsWorld::Impl::Register(Collider& c) {
    if (c.m_world) return;
    c.m_world = &self;
    c.m_serial = nextSerial++;
    c.m_dirty = true;
    colliders.push_back(&c);
    // Lets event delivery tell from a serial whether a collider is still registered, without
    // touching the collider.
    live[c.m_serial] = &c;
    anyDirty = true;
}

void PhysicsWorld::Impl::Unregister(Collider& c, bool deliverExits) {
    if (c.m_world != &self) return;
    // Pairs that were reported as touching end now, while the collider is still alive.
    std::vector<Reported> exits;
    for (auto it = reported.begin(); it != reported.end();) {
        if (it->second.lo == &c || it->second.hi == &c) {
            // Removed from reported here so that the next Dispatch does not report the same exit
            // again.
            exits.push_back(it->second);
            it = reported.erase(it);
        } else {
            ++it;
        }
    }
    DestroyFixtures(c);
    // Destroying the fixtures has already ended their contacts through EndContact; this drops any
    // entry that still names the collider.
    for (auto it = touching.begin(); it != touching.end();)
        it = (it->second.lo == &c || it->second.hi == &c) ? touching.erase(it) : std::next(it);
    if (deliverExits)
        for (const Reported& r : exits)
            if (live.count(r.lo->m_serial) && live.count(r.hi->m_serial)) Deliver(Kind::Exit, r.lo, r.hi, r.trigger, nullptr);
    // Comes after the deliveries, because the check above needs this collider to be still listed.
    live.erase(c.m_serial);
    std::erase(colliders, &c);
    c.m_world = nullptr;
    c.m_dirty = false;
}

void PhysicsWorld::Impl::Register(Joint2D& j) {
    if (j.m_world) return;
    j.m_world = &self;
    j.m_serial = nextSerial++;
    j.m_dirty = true;
    joints.push_back(&j);
    anyDirty = true;
}

void PhysicsWorld::Impl::Unregister(Joint2D& j) {
    if (j.m_world != &self) return;
    DestroyJoint(j);
    std::erase(joints, &j);
    j.m_world = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Impl: building

void PhysicsWorld::Impl::Flush() {
    // Box2D forbids creating or destroying objects while it is stepping. anyDirty stays set in
    // that case, so the work is done by a later Flush.
    if (!anyDirty || flushing || world.IsLocked()) return;
    flushing = true;
    anyDirty = false;
    // The order of the passes matters: colliders need bodies to attach to, masses need the
    // finished fixtures, and joints need both bodies and, for their springs, the masses.
    std::vector<Rigidbody2D*> built;
    for (Rigidbody2D* rb : bodies)
        if (rb->m_dirty) {
            rb->m_dirty = false;
            // A body that already exists is not rebuilt; its dirty mark is just cleared.
            if (!rb->m_body) { BuildBody(*rb); built.push_back(rb); }
        }
    // Marks a collider for rebuilding when its nearest body has changed or when it has no body at
    // all.
    auto recheck = [this](Collider& c) {
        if (DesiredBody(c) != c.m_attached || (!c.m_attached && !c.m_ownBody)) c.m_dirty = true;
    };
    // Has to be read before rebind is cleared below.
    const bool bodiesChanged = rebind || !built.empty();
    if (rebind) {
        rebind = false;
        for (Collider* c : colliders) recheck(*c);
    } else if (!built.empty()) {
        // Only a collider below a new body can find a different body: look there, not at every
        // collider of the world, so spawning N bodies one flush at a time stays linear in N.
        std::vector<const Transform*> stack;
        for (Rigidbody2D* rb : built) {
            stack.assign(1, &rb->transform());
            while (!stack.empty()) {
                const Transform* t = stack.back();
                stack.pop_back();
                for (auto& comp : t->object().components())
                    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->m_world == &self) recheck(*c);
                for (const Transform* child : t->children()) stack.push_back(child);
            }
        }
    }
    if (bodiesChanged)
        for (Joint2D* j : joints)
            if (!j->m_joint) j->m_dirty = true;
    for (Collider* c : colliders)
        if (c->m_dirty) {
            c->m_dirty = false;
            Rigidbody2D* old = c->m_attached;
            // BuildCollider appends to m_fixtures and may create a new own body, so the old ones
            // must be gone first.
            DestroyFixtures(*c);
            BuildCollider(*c);
            if (old && old != c->m_attached) old->m_massDirty = true;
        }
    for (Rigidbody2D* rb : bodies)
        if (rb->m_massDirty && rb->m_body) {
            rb->m_massDirty = false;
            UpdateMass(*rb);
        }
    for (Joint2D* j : joints)
        if (j->m_dirty) BuildJoint(*j);
    flushing = false;
    anyDirty = false;  // what is still waiting (a joint without its bodies) is re-armed by a rebind
}

void PhysicsWorld::Impl::BuildBody(Rigidbody2D& rb) {
    Transform& t = rb.transform();
    glm::vec3 p = t.position();
    glm::quat q = t.rotation();
    b2BodyDef bd;
    bd.type = rb.m_type == RigidbodyType2D::Dynamic ? b2_dynamicBody
            : rb.m_type == RigidbodyType2D::Kinematic ? b2_kinematicBody : b2_staticBody;
    bd.position.Set(p.x, p.y);
    bd.angle = AngleOf(q);
    // The motion set before the body existed, or saved by DestroyBody at the last removal, carries
    // over. The angular part is kept in degrees.
    bd.linearVelocity = B2(rb.m_pendingVelocity);
    bd.angularVelocity = rb.m_pendingAngular * Mathf::Deg2Rad;
    bd.linearDamping = rb.m_linearDrag;
    bd.angularDamping = rb.m_angularDrag;
    bd.gravityScale = rb.m_gravityScale;
    bd.allowSleep = rb.m_sleepingAllowed;
    bd.bullet = rb.m_bullet;
    bd.enabled = rb.m_simulated;
    bd.fixedRotation = (rb.m_constraints & FreezeRotation) != 0;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb.m_body = world.CreateBody(&bd);
    // Records the pose the body was made from, so that PreStep does not mistake it for a move by
    // game code.
    rb.m_lastPos = p;
    rb.m_lastRot = q;
    rb.m_massDirty = true;
}

void PhysicsWorld::Impl::DestroyBody(Rigidbody2D& rb) {
    if (!rb.m_body) return;
    for (Collider* c : colliders)
        if (c->m_attached == &rb) {
            // Needs rb.m_body to be still set, as BodyOf reaches the fixtures through it.
            DestroyFixtures(*c);
            c->m_dirty = true;
        }
    for (Joint2D* j : joints)
        if (j->m_joint && (j->m_joint->GetBodyA() == rb.m_body || j->m_joint->GetBodyB() == rb.m_body)) {
            // Box2D would destroy attached joints together with the body; doing it here first
            // clears the pointers and marks the joints for a rebuild.
            DestroyJoint(*j);
            j->m_dirty = true;
        }
    if (rb.m_constraintJoint) { world.DestroyJoint(rb.m_constraintJoint); rb.m_constraintJoint = nullptr; }
    // Keep the motion for a later rebuild of the same component.
    rb.m_pendingVelocity = G(rb.m_body->GetLinearVelocity());
    rb.m_pendingAngular = rb.m_body->GetAngularVelocity() * Mathf::Rad2Deg;
    world.DestroyBody(rb.m_body);
    rb.m_body = nullptr;
    anyDirty = true;
}

Rigidbody2D* PhysicsWorld::Impl::DesiredBody(Collider& c) const {
    // Starts at the collider's own object and climbs, so the nearest body wins. A rigidbody counts
    // once it is registered and has its Box2D body, which is why Flush builds bodies first.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (auto& comp : t->object().components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->m_world == &self && rb->m_body)
                return rb;
    return nullptr;
}

namespace {

// Box2D merges points closer than half a linear slop and rejects hulls without area.
bool UsablePolygon(const std::vector<b2Vec2>& pts) {
    // Filters out what Box2D's hull builder would not accept. At the default slop of 0.005, a
    // square of side 0.003 keeps four distinct points but has an area of 0.000009, below the limit
    // of 0.00001, and is refused.
    if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return false;
    const float weld = 0.5f * b2_linearSlop;
    int unique = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        bool dup = false;
        for (size_t j = 0; j < i; ++j)
            if (b2DistanceSquared(pts[i], pts[j]) < weld * weld) { dup = true; break; }
        if (!dup) ++unique;
    }
    if (unique < 3) return false;
    double area = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const b2Vec2& a = pts[i];
        const b2Vec2& b = pts[(i + 1) % pts.size()];
        // Shoelace sum, twice the signed area. Doubles keep small shapes far from the origin from
        // cancelling out, and the absolute value below accepts both windings.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(area) * 0.5 > 1e-5;
}

std::vector<b2Vec2> Welded(const std::vector<b2Vec2>& in, bool loop) {
    std::vector<b2Vec2> out;
    // Box2D wants neighbouring chain points more than one slop apart; the small factor keeps
    // borderline pairs out.
    const float minD2 = b2_linearSlop * b2_linearSlop * 1.0001f;
    for (const b2Vec2& v : in) {
        // Compares with the last point kept, not the last one read: with a slop of 0.005, points
        // at 0, 0.004 and 0.008 leave 0 and 0.008.
        if (!out.empty() && b2DistanceSquared(v, out.back()) <= minD2) continue;
        out.push_back(v);
    }
    // A loop closes by itself, so end points that repeat the start are dropped.
    if (loop) while (out.size() > 1 && b2DistanceSquared(out.front(), out.back()) <= minD2) out.pop_back();
    return out;
}

}  // namespace

void PhysicsWorld::Impl::BuildCollider(Collider& c) {
    Rigidbody2D* rb = DesiredBody(c);
    // BodyOf and event delivery use this link, so it is set even if every shape below is skipped.
    c.m_attached = rb;
    Transform& t = c.transform();
    b2Body* body;
    if (rb) {
        body = rb->m_body;
        // New fixtures change the shape's centre and inertia, which UpdateMass must fit to the
        // configured mass again.
        rb->m_massDirty = true;
    } else {
        glm::vec3 p = t.position();
        b2BodyDef bd;
        bd.type = b2_staticBody;
        bd.position.Set(p.x, p.y);
        bd.angle = AngleOf(t.rotation());
        // Without a rigidbody the collider becomes fixed scenery on a static body that PreStep
        // moves along with the transform.
        c.m_ownBody = world.CreateBody(&bd);
        c.m_lastPos = p;
        c.m_lastAngle = bd.angle;
        body = c.m_ownBody;
    }
    c.m_layerCache = c.object().layer();

    ShapeList shapes;
    c.CollectShapes(shapes);
    // Object space -> body space.
    const glm::mat4 l2w = t.localToWorld();
    const b2Transform xf = body->GetTransform();
    // Applies the whole object matrix and then takes the body's position and angle away again.
    // Box2D bodies have no scale, so scale and the offset of a child object end up in the points
    // themselves.
    auto toBody = [&](glm::vec2 v) {
        glm::vec4 w = l2w * glm::vec4(v.x, v.y, 0.f, 1.f);
        return b2MulT(xf, b2Vec2(w.x, w.y));
    };
    glm::vec2 ex(l2w[0][0], l2w[0][1]), ey(l2w[1][0], l2w[1][1]);
    // Negative when the object is mirrored in the plane, which swaps the left and right side of a
    // chain.
    const float det = ex.x * ey.y - ex.y * ey.x;
    // A circle cannot become an ellipse, so the larger axis counts: radius 0.5 at scale (2, 3)
    // becomes 1.5.
    const float scale = std::max(glm::length(ex), glm::length(ey));

    const PhysicsMaterial2D mat = c.material();
    b2FixtureDef fd;
    // Density 1 only sets how mass is spread over the shapes; UpdateMass scales the total to the
    // configured mass. Triggers add no weight.
    fd.density = c.m_isTrigger ? 0.f : 1.f;
    fd.friction = mat.friction;
    fd.restitution = mat.bounciness;
    fd.isSensor = c.m_isTrigger;
    // ColliderOf turns this pointer back into the collider, so the fixtures must be destroyed
    // before the collider is freed.
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    int skipped = 0;
    std::vector<b2Vec2> pts;
    for (const auto& poly : shapes.polygons) {
        pts.clear();
        for (glm::vec2 v : poly) pts.push_back(toBody(v));
        // A bad piece is skipped and counted, and the other pieces are still built.
        if (!UsablePolygon(pts)) { ++skipped; continue; }
        b2PolygonShape s;
        s.Set(pts.data(), static_cast<int32>(pts.size()));
        fd.shape = &s;
        c.m_fixtures.push_back(body->CreateFixture(&fd));
    }
    for (const auto& circ : shapes.circles) {
        float r = circ.radius * scale;
        if (!(r > b2_linearSlop * 0.5f)) { ++skipped; continue; }
        b2CircleShape s;
        s.m_p = toBody(circ.centre);
        s.m_radius = r;
        fd.shape = &s;
        c.m_fixtures.push_back(body->CreateFixture(&fd));
    }
    for (const auto& ch : shapes.chains) {
        pts.clear();
        for (glm::vec2 v : ch.points) pts.push_back(toBody(v));
        // Box2D's one-sided chains collide on the right of the walking direction; ours on the left.
        bool reverse = ch.oneSided != (det < 0.f);
        // An unmirrored chain is reversed. At scale (-1, 1) the mirroring has already swapped the
        // sides, so the points stay in order.
        if (ch.oneSided && reverse) std::reverse(pts.begin(), pts.end());
        pts = Welded(pts, ch.loop);
        // Checked after welding, since close points may have merged: a line needs two points and a
        // loop three.
        if (pts.size() < 2 || (ch.loop && pts.size() < 3)) { ++skipped; continue; }
        if (ch.oneSided) {
            b2ChainShape s;
            if (ch.loop) {
                s.CreateLoop(pts.data(), static_cast<int32>(pts.size()));
            } else {
                // Box2D wants a neighbour beyond each open end. Extending the end segment straight
                // on, from (0,0) and (1,0) to (-1,0), makes the end behave like a flat
                // continuation.
                b2Vec2 prev = pts[0] + (pts[0] - pts[1]);
                b2Vec2 next = pts.back() + (pts.back() - pts[pts.size() - 2]);
                s.CreateChain(pts.data(), static_cast<int32>(pts.size()), prev, next);
            }
            fd.shape = &s;
            c.m_fixtures.push_back(body->CreateFixture(&fd));
        } else {
            // Four points make four edges as a loop and three as an open line; the modulo below
            // closes the loop.
            size_t segs = ch.loop ? pts.size() : pts.size() - 1;
            for (size_t i = 0; i < segs; ++i) {
                b2EdgeShape s;
                s.SetTwoSided(pts[i], pts[(i + 1) % pts.size()]);
                fd.shape = &s;
                c.m_fixtures.push_back(body->CreateFixture(&fd));
            }
        }
    }
    if (skipped > 0)
        LogWarning("Physics2D: ", skipped, " degenerate shape piece(s) skipped on collider of '", c.object().name(), "'");
}

void PhysicsWorld::Impl::DestroyFixtures(Collider& c) {
    b2Body* body = BodyOf(c);
    if (body)
        for (b2Fixture* f : c.m_fixtures) body->DestroyFixture(f);
    c.m_fixtures.clear();
    if (c.m_ownBody) { world.DestroyBody(c.m_ownBody); c.m_ownBody = nullptr; }
    if (c.m_attached) c.m_attached->m_massDirty = true;
    // Cleared last, because BodyOf and the mass mark above still need the link.
    c.m_attached = nullptr;
    anyDirty = true;
}

void PhysicsWorld::Impl::UpdateMass(Rigidbody2D& rb) {
    b2Body* b = rb.m_body;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // Lets Box2D derive mass, centre and inertia from the fixtures before they are scaled.
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    const float m = rb.m_mass;
    // Without solid fixtures there is no shape to scale: the mass sits at the origin, and an
    // inertia of 0 means the body does not turn.
    if (!b->GetFixtureList() || md.mass <= 0.f) {
        md.center.SetZero();
        md.I = 0.f;
    } else {
        float ratio = m / md.mass;
        float c2 = b2Dot(md.center, md.center);
        // Box2D gives inertia about the body origin, so the share of the offset centre is removed,
        // the rest scaled, and the share of the new mass added. Mass 4, centre (1,0) and inertia 6
        // scaled to mass 2 give (6 - 4) * 0.5 + 2 = 3.
        float iCentre = (md.I - md.mass * c2) * ratio;
        md.I = iCentre + m * c2;
    }
    md.mass = m;
    b->SetMassData(&md);
    // Springs depend on the masses they carry.
    for (Joint2D* j : joints)
        if (j->m_joint && (j->m_joint->GetBodyA() == b || j->m_joint->GetBodyB() == b))
            if (auto* w = dynamic_cast<WheelJoint2D*>(j)) w->SetSuspension(w->suspension());
}

void PhysicsWorld::Impl::ApplyConstraints(Rigidbody2D& rb) {
    b2Body* b = rb.m_body;
    if (!b) return;
    if (rb.m_constraintJoint) { world.DestroyJoint(rb.m_constraintJoint); rb.m_constraintJoint = nullptr; }
    bool fixedRot = (rb.m_constraints & FreezeRotation) != 0;
    if (b->IsFixedRotation() != fixedRot) {
        b->SetFixedRotation(fixedRot);
        // SetFixedRotation resets the mass data from the fixtures, so the configured mass must be
        // put back.
        UpdateMass(rb);
    }
    if (b->GetType() != b2_dynamicBody) return;
    const std::uint32_t pos = rb.m_constraints & FreezePosition;
    if (pos == FreezePosition) {
        b2RevoluteJointDef jd;
        // A hinge to the ground at the body's position: it cannot move but can still turn.
        jd.Initialize(ground, b, b->GetPosition());
        rb.m_constraintJoint = world.CreateJoint(&jd);
    } else if (pos != 0) {
        b2WheelJointDef jd;
        // The wheel joint lets the body slide along its axis and turn, so freezing x takes the y
        // axis. Zero stiffness leaves that sliding without a spring.
        b2Vec2 axis = pos == FreezePositionX ? b2Vec2(0.f, 1.f) : b2Vec2(1.f, 0.f);
        jd.Initialize(ground, b, b->GetPosition(), axis);
        jd.stiffness = 0.f;
        jd.damping = 0.f;
        rb.m_constraintJoint = world.CreateJoint(&jd);
    }
}

void PhysicsWorld::Impl::BuildJoint(Joint2D& j) {
    if (j.m_joint) DestroyJoint(j);
    Rigidbody2D* own = j.attachedRigidbody();
    Rigidbody2D* other = j.m_connected.get();
    // The caller's anyDirty is cleared regardless, so the next attempt comes when the set of
    // bodies changes.
    if (!own || own->m_world != &self || !own->m_body) return;  // stays dirty until the body exists
    if (other && (other->m_world != &self || !other->m_body)) return;
    // Box2D cannot join a body to itself. The dirty mark is cleared so that the warning is not
    // repeated on every flush.
    if (other == own) {
        LogWarning("Physics2D: joint on '", j.object().name(), "' is connected to its own body");
        j.m_dirty = false;
        return;
    }
    j.m_dirty = false;
    Joint2D::BuildArgs a;
    a.world = &world;
    a.self = own->m_body;
    a.hasConnected = other != nullptr;
    a.connected = other ? other->m_body : ground;
    glm::vec3 wa = own->transform().TransformPoint(glm::vec3(j.m_anchor, 0.f));
    a.worldAnchor = b2Vec2(wa.x, wa.y);
    if (j.m_autoConfigure) {
        // Both anchors start at the same world point. The result is also stored in the connected
        // body's space, so that reading the anchor gives the value in use.
        a.worldConnectedAnchor = a.worldAnchor;
        if (other) {
            glm::vec3 l = other->transform().InverseTransformPoint(wa);
            j.m_connectedAnchor = {l.x, l.y};
        } else {
            j.m_connectedAnchor = {wa.x, wa.y};
        }
    } else if (other) {
        glm::vec3 w = other->transform().TransformPoint(glm::vec3(j.m_connectedAnchor, 0.f));
        a.worldConnectedAnchor = b2Vec2(w.x, w.y);
    } else {
        // Without a connected body the stored anchor is already a world position.
        a.worldConnectedAnchor = B2(j.m_connectedAnchor);
    }
    a.collideConnected = j.m_enableCollision;
    j.m_joint = j.Build(a);
    // Marks the joint as a component's joint. Constraint joints carry no such pointer, and
    // SayGoodbye tells them apart by that.
    if (j.m_joint) j.m_joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(&j);
}

void PhysicsWorld::Impl::DestroyJoint(Joint2D& j) {
    if (!j.m_joint) return;
    world.DestroyJoint(j.m_joint);
    j.m_joint = nullptr;
}

void PhysicsWorld::Impl::ApplyMaterial(Collider& c) {
    const PhysicsMaterial2D m = c.material();
    for (b2Fixture* f : c.m_fixtures) {
        f->SetFriction(m.friction);
        f->SetRestitution(m.bounciness);
    }
    // Existing contacts keep their mixed values unless told.
    if (b2Body* b = BodyOf(c))
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) {
            // The contact list belongs to the whole body and includes contacts of its other
            // colliders, which are left alone.
            if (ColliderOf(e->contact->GetFixtureA()) == &c || ColliderOf(e->contact->GetFixtureB()) == &c) {
                e->contact->ResetFriction();
                e->contact->ResetRestitution();
            }
        }
}

void PhysicsWorld::Impl::SayGoodbye(b2Joint* j) {
    // Box2D calls this when a joint goes down together with one of its bodies, not for an explicit
    // DestroyJoint. The component's joint is marked for a rebuild.
    if (auto* jc = reinterpret_cast<Joint2D*>(j->GetUserData().pointer)) {
        jc->m_joint = nullptr;
        jc->m_dirty = true;
        anyDirty = true;
        return;
    }
    for (Rigidbody2D* rb : bodies)
        if (rb->m_constraintJoint == j) rb->m_constraintJoint = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Impl: stepping

void PhysicsWorld::Impl::Step(float dt) {
    // Kept for reactionForce and reactionTorque, which turn the impulses of this step into forces.
    lastDt = dt;
    Flush();
    PreStep(dt);
    bool continuous = self.continuousPhysics();
    // One bullet body is enough to turn continuous collision on for the whole world.
    for (size_t i = 0; i < bodies.size() && !continuous; ++i) continuous = bodies[i]->m_bullet;
    world.SetContinuousPhysics(continuous);
    world.Step(dt, velocityIterations, positionIterations);
    PostStep(dt);
    Flush();  // joints broken or bodies changed by the write-back
    // Comes last, when Box2D is unlocked and the transforms hold the new poses, so handlers see
    // the finished step.
    Dispatch();
}

void PhysicsWorld::Impl::PreStep(float dt) {
    for (Rigidbody2D* rb : bodies) {
        b2Body* b = rb->m_body;
        if (!b) continue;
        const Transform& t = rb->transform();
        glm::vec3 p = t.position();
        glm::quat q = t.rotation();
        // WriteTransform stores what it reads back from the transform, so an exact comparison
        // finds outside changes only. A position that is not finite is kept away from Box2D.
        if ((p != rb->m_lastPos || q != rb->m_lastRot) && std::isfinite(p.x) && std::isfinite(p.y)) {
            // Moved by game code (or its parent moved): teleport.
            b->SetTransform(b2Vec2(p.x, p.y), AngleOf(q));
            b->SetAwake(true);
            rb->m_lastPos = p;
            rb->m_lastRot = q;
            // The constraint joint still holds the old place and would pull the body back, so it
            // is made anew at the new one.
            if (rb->m_constraints & FreezePosition) ApplyConstraints(*rb);
        }
        if (dt <= 0.f) continue;
        const bool kinematic = b->GetType() == b2_kinematicBody;
        if (rb->m_hasMoveTarget) {
            // The velocity that covers the distance in one step: from 1 to 1.5 in 0.02 s is 25.
            // Moving by velocity lets the body push others on its way, while the other body types
            // jump.
            if (kinematic) b->SetLinearVelocity((1.f / dt) * (B2(rb->m_moveTarget) - b->GetPosition()));
            else b->SetTransform(B2(rb->m_moveTarget), b->GetAngle());
            b->SetAwake(true);
        }
        if (rb->m_hasRotTarget) {
            float target = rb->m_rotTarget * Mathf::Deg2Rad;
            if (kinematic) b->SetAngularVelocity((target - b->GetAngle()) / dt);
            else b->SetTransform(b->GetPosition(), target);
            b->SetAwake(true);
        }
    }
    // Attached colliders move with their body; those with a static body of their own have to be
    // moved here.
    for (Collider* c : colliders) {
        if (c->m_ownBody) {
            const Transform& t = c->transform();
            glm::vec3 p = t.position();
            float a = AngleOf(t.rotation());
            if (p != c->m_lastPos || a != c->m_lastAngle) {
                c->m_ownBody->SetTransform(b2Vec2(p.x, p.y), a);
                c->m_lastPos = p;
                c->m_lastAngle = a;
            }
        }
        int layer = c->object().layer();
        // Layer changes are found by comparing once per step. ShouldCollide reads the cache, so it
        // is updated before the refilter takes effect.
        if (layer != c->m_layerCache) {
            c->m_layerCache = layer;
            for (b2Fixture* f : c->m_fixtures) f->Refilter();
        }
    }
}

void PhysicsWorld::Impl::WriteTransform(Rigidbody2D& rb) {
    b2Body* b = rb.m_body;
    Transform& t = rb.transform();
    b2Vec2 p = b->GetPosition();
    // Box2D knows no z, so the depth from before the step is kept.
    t.SetPosition(glm::vec3(p.x, p.y, rb.m_lastPos.z));
    t.SetRotation(WithAngle(rb.m_lastRot, b->GetAngle()));
    // Read back, not copied from the body: the trip through a parent's transform may round, and
    // PreStep would take the difference for a move.
    rb.m_lastPos = t.position();
    rb.m_lastRot = t.rotation();
}

void PhysicsWorld::Impl::PostStep(float dt) {
    if (orderDirty) {  // sorted once per step, not once per body added
        orderDirty = false;
        writeOrder = bodies;
        std::stable_sort(writeOrder.begin(), writeOrder.end(), [](Rigidbody2D* a, Rigidbody2D* b) {
            return Depth(a->transform()) < Depth(b->transform());
        });
    }
    // Writing a parent also moves its children. As they come later in this order, their own
    // bodies' poses overwrite that.
    for (Rigidbody2D* rb : writeOrder) {
        b2Body* b = rb->m_body;
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        if (rb->m_hasMoveTarget || rb->m_hasRotTarget) {
            if (b->GetType() == b2_kinematicBody) {
                // The velocity was meant for a single step; without the reset the body would drift
                // on past its target.
                if (rb->m_hasMoveTarget) b->SetLinearVelocity(b2Vec2_zero);
                if (rb->m_hasRotTarget) b->SetAngularVelocity(0.f);
            }
            rb->m_hasMoveTarget = rb->m_hasRotTarget = false;
        } else if (!b->IsAwake()) {
            continue;
        }
        WriteTransform(*rb);
    }
    // Joints over their limits break after the step.
    std::vector<Joint2D*> broken;
    const float invDt = 1.f / dt;
    for (Joint2D* j : joints) {
        if (!j->m_joint) continue;
        // An infinite limit cannot be exceeded, so the reaction is not even calculated for it.
        if ((std::isfinite(j->m_breakForce) && j->m_joint->GetReactionForce(invDt).Length() > j->m_breakForce) ||
            (std::isfinite(j->m_breakTorque) && std::fabs(j->m_joint->GetReactionTorque(invDt)) > j->m_breakTorque))
            broken.push_back(j);
    }
    for (Joint2D* j : broken) {
        DestroyJoint(*j);
        // Set before the handlers run; it keeps OnEnable from registering the joint again.
        j->m_broken = true;
        j->m_dirty = false;
        j->onJointBreak.Raise(*j);
        Object::Destroy(j);
    }
}

// ---------------------------------------------------------------------------------------------------
// Impl: contacts

bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    // Replaces Box2D's own category and mask bits, so the layer masks alone decide here. A layer
    // out of range has no mask and collides with everything.
    const Collider* a = ColliderOf(fa);
    const Collider* b = ColliderOf(fb);
    if (!a || !b) return false;
    int la = a->m_layerCache, lb = b->m_layerCache;
    if (la < 0 || la > 31 || lb < 0 || lb > 31) return true;
    return (layerMasks[la] & (1u << lb)) != 0;
}

glm::vec2 PhysicsWorld::Impl::VelocityAt(const Collider& c, b2Vec2 p) const {
    // Includes the part from rotation, so a spinning body has a different velocity at each contact
    // point.
    const b2Body* b = BodyOf(c);
    return b ? G(b->GetLinearVelocityFromWorldPoint(p)) : glm::vec2(0.f);
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    Collider* a = ColliderOf(contact->GetFixtureA());
    Collider* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b || a == b) return;
    PairKey key = KeyOf(*a, *b);
    Touch& t = touching[key];
    // Colliders made of several fixtures can have several contacts at once. The pair counts as
    // touching from the first to the last of them, and the snapshot is taken at the first.
    const bool first = t.contacts.empty();
    t.contacts.push_back(contact);
    if (!first) return;
    // Box2D chooses fixtures A and B by its own rules, so everything is stored relative to the
    // lower serial and flipped on delivery.
    t.lo = a->m_serial < b->m_serial ? a : b;
    t.hi = t.lo == a ? b : a;
    t.trigger = a->m_isTrigger || b->m_isTrigger;
    t.enterCount = 0;
    // Sensor contacts have no contact points, so there is nothing to record.
    if (t.trigger) return;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const int n = contact->GetManifold()->pointCount;
    const bool loIsA = t.lo == a;
    // Box2D's normal points from A to B; it is turned to point from lo to hi.
    t.enterNormal = loIsA ? G(wm.normal) : -G(wm.normal);
    b2Vec2 at = n > 0 ? wm.points[0] : BodyOf(*t.lo)->GetWorldCenter();
    t.enterRelVel = VelocityAt(*t.lo, at) - VelocityAt(*t.hi, at);
    for (int i = 0; i < n && i < 2; ++i) {
        t.enterPoints[i].point = G(wm.points[i]);
        t.enterPoints[i].separation = wm.separations[i];
    }
    t.enterCount = std::min(n, 2);
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    Collider* a = ColliderOf(contact->GetFixtureA());
    Collider* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b) return;
    auto it = touching.find(KeyOf(*a, *b));
    if (it == touching.end()) return;
    // Also reached outside a step, when fixtures are destroyed. The pair ends with its last
    // contact; reported is left alone until Dispatch compares the two.
    std::erase(it->second.contacts, contact);
    if (it->second.contacts.empty()) touching.erase(it);
}

Collision PhysicsWorld::Impl::MakeCollision(Kind k, Collider& me, Collider& other, bool meIsLo, const Touch* t) const {
    Collision col;
    col.collider = &other;
    col.object = &other.object();
    col.rigidbody = other.m_attached;
    col.thisCollider = &me;
    col.thisRigidbody = me.m_attached;
    // With a stored velocity of (0,-3), the lower collider gets (0,-3) and the higher one (0,3).
    // The normal points from the other collider toward the receiver on both sides.
    const float sign = meIsLo ? 1.f : -1.f;  // stored values are lo-relative
    // Enter uses the snapshot, because by now the step has already changed the velocities.
    if (k == Kind::Enter && t) {
        col.relativeVelocity = t->enterRelVel * sign;
        col.normal = -t->enterNormal * sign;
        col.contactCount = t->enterCount;
        for (int i = 0; i < t->enterCount; ++i) {
            col.contacts[i] = t->enterPoints[i];
            col.contacts[i].normal = col.normal;
        }
    } else if (k == Kind::Stay && t && !t->contacts.empty()) {
        // Only the first contact of the pair is described, with at most two points, even if more
        // pieces touch.
        b2Contact* c = t->contacts.front();
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        const int n = std::min(c->GetManifold()->pointCount, 2);
        const bool meIsA = ColliderOf(c->GetFixtureA()) == &me;
        col.normal = meIsA ? -G(wm.normal) : G(wm.normal);
        b2Vec2 at = n > 0 ? wm.points[0] : BodyOf(me)->GetWorldCenter();
        col.relativeVelocity = VelocityAt(me, at) - VelocityAt(other, at);
        col.contactCount = n;
        for (int i = 0; i < n; ++i) {
            col.contacts[i].point = G(wm.points[i]);
            col.contacts[i].separation = wm.separations[i];
            col.contacts[i].normal = col.normal;
        }
    } else {
        // On an exit, or when the touch is gone by now, there is no contact left to read; the
        // event carries only the difference of the linear velocities.
        const b2Body* mb = BodyOf(me);
        const b2Body* ob = BodyOf(other);
        glm::vec2 mv = mb ? G(mb->GetLinearVelocity()) : glm::vec2(0.f);
        glm::vec2 ov = ob ? G(ob->GetLinearVelocity()) : glm::vec2(0.f);
        col.relativeVelocity = mv - ov;
    }
    return col;
}

void PhysicsWorld::Impl::DeliverSide(Kind k, Collider& me, Collider& other, bool trigger, const Collision* col) {
    // The collider's own object, and the body's object when the collider sits on a child.
    // Components are only freed at the end of the frame, so indexing the live lists is safe even if
    // a handler adds components.
    Object* objects[2] = {&me.object(), nullptr};
    // Lets a script beside the rigidbody hear about colliders on child objects; the test avoids
    // delivering twice to the same object.
    if (me.m_attached && &me.m_attached->object() != &me.object()) objects[1] = &me.m_attached->object();
    for (Object* obj : objects) {
        if (!obj) continue;
        const auto& comps = obj->components();
        // The size is read on every pass, so components added by a handler are visited too.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* comp = comps[i].get();
            if (comp->IsDestroyed() || !comp->isActiveAndEnabled()) continue;
            if (trigger) {
                if (k == Kind::Enter) comp->OnTriggerEnter(other);
                else if (k == Kind::Stay) comp->OnTriggerStay(other);
                else comp->OnTriggerExit(other);
            } else {
                if (k == Kind::Enter) comp->OnCollisionEnter(*col);
                else if (k == Kind::Stay) comp->OnCollisionStay(*col);
                else comp->OnCollisionExit(*col);
            }
        }
    }
}

void PhysicsWorld::Impl::Deliver(Kind k, Collider* lo, Collider* hi, bool trigger, const Touch* t) {
    if (trigger) {
        DeliverSide(k, *lo, *hi, true, nullptr);
        // The first side's handlers may have unregistered either collider, in which case the
        // second side is not told.
        if (live.count(lo->m_serial) && live.count(hi->m_serial)) DeliverSide(k, *hi, *lo, true, nullptr);
        return;
    }
    // Both records are made before any handler runs, as a handler may change velocities or end the
    // touch that t points to.
    Collision a = MakeCollision(k, *lo, *hi, true, t);
    Collision b = MakeCollision(k, *hi, *lo, false, t);
    DeliverSide(k, *lo, *hi, false, &a);
    if (live.count(lo->m_serial) && live.count(hi->m_serial)) DeliverSide(k, *hi, *lo, false, &b);
}

void PhysicsWorld::Impl::Dispatch() {
    // Handlers may step nothing but may disable colliders, so the events are gathered first.
    std::vector<Ev> exits, enters, stays;
    // Borrows the vectors from the last step to reuse their memory; they go back at the end.
    exits.swap(evExits);
    enters.swap(evEnters);
    stays.swap(evStays);
    exits.clear();
    enters.clear();
    stays.clear();
    // Both maps are sorted by key and are walked side by side. With 1-2 and 1-3 touching and 1-3
    // and 2-4 reported, this gives an enter for 1-2, a stay for 1-3 and an exit for 2-4. A
    // collider rebuilt in between keeps its serial, so a pair that touches again by now is a stay.
    auto ti = touching.begin();
    auto ri = reported.begin();
    while (ti != touching.end() || ri != reported.end()) {
        if (ri == reported.end() || (ti != touching.end() && ti->first < ri->first)) {
            Reported r{ti->second.lo, ti->second.hi, ti->second.trigger};
            enters.push_back({Kind::Enter, ti->first, r});
            // The new entry goes in just before ri, so next() returns to the same reported pair.
            ri = std::next(reported.emplace_hint(ri, ti->first, r));
            ++ti;
        } else if (ti == touching.end() || ri->first < ti->first) {
            exits.push_back({Kind::Exit, ri->first, ri->second});
            ri = reported.erase(ri);
        } else if (ti->second.trigger != ri->second.trigger) {
            // A collider switched between trigger and solid: end the old kind, begin the new.
            exits.push_back({Kind::Exit, ri->first, ri->second});
            Reported r{ti->second.lo, ti->second.hi, ti->second.trigger};
            enters.push_back({Kind::Enter, ti->first, r});
            ri->second = r;
            ++ti;
            ++ri;
        } else {
            stays.push_back({Kind::Stay, ti->first, ri->second});
            ++ti;
            ++ri;
        }
    }
    auto alive = [&](const Ev& e) {
        // Serials are not reused, so a collider that was switched off and on again no longer
        // matches events gathered for its earlier registration.
        auto a = live.find(e.key.first), b = live.find(e.key.second);
        return a != live.end() && b != live.end() && a->second == e.r.lo && b->second == e.r.hi;
    };
    // Exits go out before enters and stays, so a pair that changed between trigger and solid ends
    // its old kind first.
    for (const Ev& e : exits)
        if (alive(e)) Deliver(Kind::Exit, e.r.lo, e.r.hi, e.r.trigger, nullptr);
    for (auto* list : {&enters, &stays})
        for (const Ev& e : *list) {
            // A handler may have switched a collider off (its exit is already delivered) or ended a pair.
            if (!alive(e) || !reported.count(e.key)) continue;
            // Looked up again for each event, because earlier handlers may have removed the entry.
            auto t = touching.find(e.key);
            Deliver(e.kind, e.r.lo, e.r.hi, e.r.trigger, t == touching.end() ? nullptr : &t->second);
        }
    evExits.swap(exits);
    evEnters.swap(enters);
    evStays.swap(stays);
}

}  // namespace eng

// Box2D times every step, island and sub-step with the wall clock to fill a profile (b2Profile)
// that the engine never reads. Without graphics those clock reads were about 6 % of a run. These
// definitions take the place of the library's own: its calls to them go through the dynamic
// linker (or, linked statically, its timer object is then never pulled in). The profile reads 0;
// nothing the simulation computes depends on it.
b2Timer::b2Timer() {}
// There is no start time to reset, as the reading below is constant.
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.f; }
