/*
 * Holds an object's local position, rotation and scale, and derives world values from them through
 * the parent chain. World matrix and rotation are cached: InvalidateTree marks a subtree dirty,
 * and Refresh recomputes on demand, parents first. The inverse matrix has its own stale flag and
 * is computed only when asked for. The caches are changed inside const methods without locking, so
 * even plain reads from several threads can collide.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/Object.h"

namespace eng {

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(m_localRot)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(glm::quat(glm::radians(d))); }

// Stops at children that are already dirty. This relies on a rule: below a dirty transform
// everything is dirty too, because Refresh cleans the ancestors before the transform itself.
// Clearing the flag in any other order would leave stale matrices further down.
void Transform::InvalidateTree() {
    m_worldDirty = true;
    for (Transform* c : m_children)
        if (!c->m_worldDirty) c->InvalidateTree();
}

// Same arithmetic as composing up the chain on every call, so cached and fresh results are equal.
void Transform::Refresh() const {
    if (!m_worldDirty) return;
    if (m_parent) {
        m_parent->Refresh();
        m_world = m_parent->m_world * localMatrix();
        m_worldRot = m_parent->m_worldRot * m_localRot;
    } else {
        m_world = localMatrix();
        m_worldRot = m_localRot;
    }
    m_worldDirty = false;
    // The inverse belongs to the old matrix now; WorldInverse recomputes it on its next call.
    m_worldInverseStale = true;
}

// Translation times rotation times scale, so a point is scaled first and moved last: with scale 2
// and position (1, 0, 0), the point (1, 0, 0) lands on (3, 0, 0).
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.f), m_localPos);
    m *= glm::mat4_cast(m_localRot);
    return glm::scale(m, m_localScale);
}

glm::mat4 Transform::localToWorld() const {
    Refresh();
    return m_world;
}
const glm::mat4& Transform::WorldInverse() const {
    Refresh();
    if (m_worldInverseStale) {  // children placed in world space ask for it again and again
        m_worldInverse = glm::inverse(m_world);
        m_worldInverseStale = false;
    }
    return m_worldInverse;
}
glm::mat4 Transform::worldToLocal() const { return WorldInverse(); }

namespace {
// The point (p, 1) through m, in glm's own order of operations (the same result bit for bit) but
// inlined and without the w row: world positions are asked for many times a frame.
inline glm::vec3 ApplyToPoint(const glm::mat4& m, const glm::vec3& p) {
    const glm::vec3 a = glm::vec3(m[0]) * p.x + glm::vec3(m[1]) * p.y;
    const glm::vec3 b = glm::vec3(m[2]) * p.z + glm::vec3(m[3]) * 1.f;
    return a + b;
}
}  // namespace

// Needs only the parent's matrix, so this transform's own cache may stay dirty.
glm::vec3 Transform::position() const {
    if (!m_parent) return m_localPos;
    m_parent->Refresh();
    return ApplyToPoint(m_parent->m_world, m_localPos);
}
void Transform::SetPosition(const glm::vec3& world) {
    if (!m_parent) {
        SetLocalPosition(world);
        return;
    }
    SetLocalPosition(ApplyToPoint(m_parent->WorldInverse(), world));
}
glm::quat Transform::rotation() const {
    Refresh();
    return m_worldRot;
}
void Transform::SetRotation(const glm::quat& world) {
    // World rotation is parent times local, so local is the parent's inverse times world, in that
    // order.
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * world : world);
}
glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(glm::quat(glm::radians(d))); }
// Multiplies the scales per axis and ignores rotation, so under a rotated parent with uneven scale
// the result is only approximate.
glm::vec3 Transform::lossyScale() const { return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale; }

glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    Refresh();
    return ApplyToPoint(m_world, p);
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return ApplyToPoint(WorldInverse(), p);
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

// Multiplying on the right turns about the transform's own axes, not the parent's.
void Transform::Rotate(const glm::vec3& e) { SetLocalRotation(m_localRot * glm::quat(glm::radians(e))); }

void Transform::DetachChild(Transform* c) { std::erase(m_children, c); }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    for (Transform* p = parent; p; p = p->m_parent)
        if (p == this) return;  // would make a cycle
    // World values must be read before relinking; afterwards they would be computed through the
    // new parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    if (m_parent) m_parent->DetachChild(this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // Needed even when the local values stay as they are: the cached matrices still come from the
    // old parent.
    InvalidateTree();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides the parent's scale out: world scale 6 under a parent of scale 2 gives local 3.
        // On an axis where the parent's scale is zero the world scale is used as it is, avoiding a
        // division by zero.
        glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.f);
        SetLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    m_object->OnParentChanged();
}

// Looks at direct children only and returns the first match in list order, or null.
Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : m_children)
        if (c->object().name() == childName) return c;
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

}  // namespace eng
