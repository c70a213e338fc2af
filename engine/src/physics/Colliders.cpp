/*
 * Connects collider components to the Box2D world. A collider registers with the current
 * PhysicsWorld when enabled and unregisters when disabled or destroyed; m_world is set only in
 * between. Each subclass describes its outline in local space through CollectShapes, offset
 * included. Setters that alter the outline or the trigger flag do not touch fixtures but mark the
 * collider dirty, and queries that depend on current physics state call Flush first.
 */
#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/physics/PolygonDecomposition.h"
#include "physics/PhysicsImpl.h"

namespace eng {

using namespace physics_detail;

Collider::Collider() = default;

Collider::~Collider() {
    if (m_world) m_world->impl().Unregister(*this, false);
}

void Collider::OnEnable() {
    if (m_world) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Register(*this);
}

void Collider::OnDisable() {
    if (m_world) m_world->impl().Unregister(*this, true);
}

// Only sets flags, so several setters in a row cost one pending update. A collider outside a world
// has nothing to update, and its new values are read when shapes are next collected.
void Collider::MarkShapeDirty() {
    if (m_world) {
        m_dirty = true;
        m_world->impl().MarkDirty();
    }
}

void Collider::Refresh() { MarkShapeDirty(); }

void Collider::SetOffset(glm::vec2 o) {
    if (o == m_offset) return;
    m_offset = o;
    MarkShapeDirty();
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    MarkShapeDirty();
}

// Goes straight to ApplyMaterial instead of marking the shape dirty, since the outline is
// unchanged.
void Collider::SetMaterial(const PhysicsMaterial2D& m) {
    m_material = m;
    m_hasMaterial = true;
    if (m_world) m_world->impl().ApplyMaterial(*this);
}

void Collider::ClearMaterial() {
    m_hasMaterial = false;
    if (m_world) m_world->impl().ApplyMaterial(*this);
}

// The collider's own material wins, then that of the attached body, then the defaults.
PhysicsMaterial2D Collider::material() const {
    if (m_hasMaterial) return m_material;
    if (m_attached && m_attached->material()) return *m_attached->material();
    return {};
}

Rigidbody2D* Collider::attachedRigidbody() const {
    // A pending change can alter which body the collider belongs to, so it is applied before
    // reading.
    if (m_world) m_world->impl().Flush();
    return m_attached;
}

// Computed from the shapes and the transform, not from fixtures, so it also works on a collider
// that is in no world.
Bounds2D Collider::bounds() const {
    ShapeList shapes;
    CollectShapes(shapes);
    const glm::mat4 l2w = transform().localToWorld();
    // Starts as an inverted box: the first point added sets both corners, and if there is none lo
    // stays above hi, which is tested below.
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    auto add = [&](glm::vec2 v) {
        glm::vec4 w = l2w * glm::vec4(v.x, v.y, 0.f, 1.f);
        lo = glm::min(lo, glm::vec2(w.x, w.y));
        hi = glm::max(hi, glm::vec2(w.x, w.y));
    };
    for (auto& p : shapes.polygons) for (glm::vec2 v : p) add(v);
    for (auto& ch : shapes.chains) for (glm::vec2 v : ch.points) add(v);
    // A circle stays a circle, so it takes the larger of the two axis scales: radius 1 under scale
    // (2, 3) gives 3.
    const float scale = std::max(glm::length(glm::vec2(l2w[0][0], l2w[0][1])), glm::length(glm::vec2(l2w[1][0], l2w[1][1])));
    for (auto& c : shapes.circles) {
        glm::vec4 w = l2w * glm::vec4(c.centre.x, c.centre.y, 0.f, 1.f);
        float r = c.radius * scale;
        lo = glm::min(lo, glm::vec2(w.x - r, w.y - r));
        hi = glm::max(hi, glm::vec2(w.x + r, w.y + r));
    }
    // No shapes at all: an empty box at the object's position instead of infinities.
    if (lo.x > hi.x) {
        glm::vec3 p = transform().position();
        return {{p.x, p.y}, {0.f, 0.f}};
    }
    // Centre and half size, not minimum and maximum.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool Collider::OverlapPoint(glm::vec2 p) const {
    if (m_world) m_world->impl().Flush();
    // Asks the live fixtures, so a collider without any contains no point.
    for (b2Fixture* f : m_fixtures)
        if (f->TestPoint(B2(p))) return true;
    return false;
}

bool Collider::IsTouching(const Collider& other) const {
    if (!m_world || other.m_world != m_world) return false;
    return m_world->impl().touching.count(PhysicsWorld::Impl::KeyOf(*this, other)) != 0;
}

bool Collider::IsTouchingLayers(LayerMask mask) const {
    if (!m_world) return false;
    for (auto& [key, t] : m_world->impl().touching) {
        // A pair is stored once, so this collider can be on either side; null means the pair does
        // not involve it.
        const Collider* other = t.lo == this ? t.hi : t.hi == this ? t.lo : nullptr;
        if (other && (mask & Physics2D::MaskOf(other->object().layer()))) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

void BoxCollider2D::SetSize(glm::vec2 s) {
    // A negative size means the same as a positive one, and the comparison below must see it that
    // way.
    s = glm::abs(s);
    if (s == m_size) return;
    m_size = s;
    MarkShapeDirty();
}

void BoxCollider2D::CollectShapes(ShapeList& out) const {
    // Corners run counter-clockwise from the lower left: size (2, 1) with offset (1, 0) gives (0,
    // -0.5), (2, -0.5), (2, 0.5), (0, 0.5).
    glm::vec2 h = m_size * 0.5f, o = offset();
    out.polygons.push_back({o + glm::vec2(-h.x, -h.y), o + glm::vec2(h.x, -h.y), o + glm::vec2(h.x, h.y),
                            o + glm::vec2(-h.x, h.y)});
}

void CircleCollider2D::SetRadius(float r) {
    r = std::fabs(r);
    if (r == m_radius) return;
    m_radius = r;
    MarkShapeDirty();
}

void CircleCollider2D::CollectShapes(ShapeList& out) const {
    out.circles.push_back({offset(), m_radius});
}

// ---------------------------------------------------------------------------------------------------

PolygonCollider2D::PolygonCollider2D() {
    // A fresh polygon is a unit square until given points.
    m_paths.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
}

void PolygonCollider2D::SetPathCount(int n) {
    n = std::max(0, n);
    // Growing adds empty paths, which pieces() skips until they get points.
    m_paths.resize(static_cast<size_t>(n));
    m_piecesValid = false;
    MarkShapeDirty();
}

const std::vector<glm::vec2>& PolygonCollider2D::GetPath(int i) const {
    // Gives an index out of range something to refer to, as the method returns a reference.
    static const std::vector<glm::vec2> none;
    return i >= 0 && i < pathCount() ? m_paths[static_cast<size_t>(i)] : none;
}

void PolygonCollider2D::SetPath(int i, std::vector<glm::vec2> points) {
    if (i < 0) return;
    // Setting a path past the end creates the ones between as empty paths.
    if (i >= pathCount()) m_paths.resize(static_cast<size_t>(i) + 1);
    m_paths[static_cast<size_t>(i)] = std::move(points);
    m_piecesValid = false;
    MarkShapeDirty();
}

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
    m_paths.clear();
    m_paths.push_back(std::move(points));
    m_piecesValid = false;
    MarkShapeDirty();
}

// Splits the paths into polygons small enough for Box2D and caches the result. Every method that
// changes m_paths must clear m_piecesValid, or the old outline stays in use. The offset is left
// out, so moving the collider does not repeat the split.
const std::vector<std::vector<glm::vec2>>& PolygonCollider2D::pieces() const {
    if (!m_piecesValid) {
        m_pieces.clear();
        for (size_t i = 0; i < m_paths.size(); ++i) {
            // Fewer than three points enclose no area.
            if (m_paths[i].size() < 3) continue;
            if (!geom::Decompose(m_paths[i], m_pieces, b2_maxPolygonVertices))
                LogWarning("Physics2D: path ", i, " of the polygon collider on '", object().name(),
                           "' is not a simple polygon; only part of it collides");
        }
        m_piecesValid = true;
    }
    return m_pieces;
}

void PolygonCollider2D::CollectShapes(ShapeList& out) const {
    const glm::vec2 o = offset();
    for (const auto& piece : pieces()) {
        // Shifts a copy; the cached pieces must stay free of the offset or it would add up with
        // each call.
        out.polygons.push_back(piece);
        for (glm::vec2& v : out.polygons.back()) v += o;
    }
}

// ---------------------------------------------------------------------------------------------------

void EdgeCollider2D::SetPoints(std::vector<glm::vec2> points) {
    m_points = std::move(points);
    MarkShapeDirty();
}

void EdgeCollider2D::SetOneSided(bool on) {
    if (on == m_oneSided) return;
    m_oneSided = on;
    MarkShapeDirty();
}

void EdgeCollider2D::SetLoop(bool on) {
    if (on == m_loop) return;
    m_loop = on;
    MarkShapeDirty();
}

void EdgeCollider2D::CollectShapes(ShapeList& out) const {
    // Copies the points for the same reason: the offset goes onto the copy, and m_points keeps
    // what the caller set.
    ShapeList::Chain ch{m_points, m_loop, m_oneSided};
    for (glm::vec2& v : ch.points) v += offset();
    out.chains.push_back(std::move(ch));
}

}  // namespace eng
