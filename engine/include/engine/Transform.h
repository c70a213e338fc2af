#pragma once
// Position, rotation and scale of an object relative to its parent, in 3D (the race is drawn in
// perspective; the physics plane is x/y with rotation about z).
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : m_object(&owner) {}

    Object& object() const { return *m_object; }

    const glm::vec3& localPosition() const { return m_localPos; }
    void SetLocalPosition(const glm::vec3& p) { m_localPos = p; Invalidate(); }
    const glm::quat& localRotation() const { return m_localRot; }
    void SetLocalRotation(const glm::quat& q) { m_localRot = q; Invalidate(); }
    const glm::vec3& localScale() const { return m_localScale; }
    void SetLocalScale(const glm::vec3& s) { m_localScale = s; Invalidate(); }
    glm::vec3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;  // degrees, world
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::vec3 right() const;    // world +x of this transform
    glm::vec3 up() const;       // world +y
    glm::vec3 forward() const;  // world +z

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;  // rotation only
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const glm::vec3& localEulerDegrees);

    Transform* parent() const { return m_parent; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int i) const { return m_children.at(static_cast<size_t>(i)); }
    Transform* Find(std::string_view childName) const;  // direct children by object name
    Transform* root();

private:
    friend class Object;
    friend class Engine;
    void DetachChild(Transform* c);
    // The world matrix and rotation are kept until this transform or an ancestor changes. A dirty
    // transform's descendants are all dirty, so marking stops at the first one already marked.
    void Invalidate() {
        if (!m_worldDirty) InvalidateTree();
    }
    void InvalidateTree();
    void Refresh() const;
    const glm::mat4& WorldInverse() const;  // of the fresh world matrix, made once per change

    Object* m_object;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    glm::vec3 m_localPos{0.f};
    glm::quat m_localRot{1.f, 0.f, 0.f, 0.f};
    glm::vec3 m_localScale{1.f};
    mutable glm::mat4 m_world{1.f};
    mutable glm::quat m_worldRot{1.f, 0.f, 0.f, 0.f};
    mutable bool m_worldDirty = true;
    mutable glm::mat4 m_worldInverse{1.f};  // of m_world, made on demand
    mutable bool m_worldInverseStale = true;
};

}  // namespace eng
