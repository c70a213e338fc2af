#pragma once
// A keyed curve: keys (time, value, in-tangent, out-tangent) kept sorted by time and evaluated by cubic
// Hermite interpolation between neighbouring keys, the tangents scaled by the key interval. Before the
// first key and after the last the end value holds. An infinite tangent on either side of a segment
// makes it a step (the left key's value holds until the right key).
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace eng {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;   // slope arriving at this key (value units per time unit)
    float outTangent = 0.f;  // slope leaving this key
    bool operator==(const Keyframe&) const = default;
};

class KeyedCurve {
public:
    KeyedCurve() = default;
    // Keys are sorted by time; of several keys with the same time the first is kept.
    KeyedCurve(std::vector<Keyframe> keys);
    KeyedCurve(std::initializer_list<Keyframe> keys) : KeyedCurve(std::vector<Keyframe>(keys)) {}

    // Every key with both tangents 0: smoothstep between neighbouring values.
    static KeyedCurve Flat(const std::vector<std::pair<float, float>>& points);
    // Tangents from the neighbours (finite differences; one-sided at the ends).
    static KeyedCurve Smooth(const std::vector<std::pair<float, float>>& points);
    // A straight line from (t0, v0) to (t1, v1).
    static KeyedCurve Linear(float t0, float v0, float t1, float v1);
    // Flat ends: a smoothstep from (t0, v0) to (t1, v1).
    static KeyedCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Inserts in time order. Returns the key's index, or -1 (nothing added) when a key already has
    // exactly this time.
    int AddKey(const Keyframe& k);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.f, 0.f}); }
    // Replaces key i, keeping the order. Returns the key's new index, or -1 for a bad index or a time
    // already used by another key.
    int MoveKey(int index, const Keyframe& k);
    void RemoveKey(int index);
    void Clear() { m_keys.clear(); }
    // Recomputes key i's tangents from its neighbours (see Smooth).
    void SmoothTangents(int index);

    const std::vector<Keyframe>& keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }
    bool empty() const { return m_keys.empty(); }
    const Keyframe& operator[](int i) const { return m_keys[static_cast<std::size_t>(i)]; }
    float firstTime() const { return m_keys.empty() ? 0.f : m_keys.front().time; }
    float lastTime() const { return m_keys.empty() ? 0.f : m_keys.back().time; }

    // The curve's value at t; 0 for an empty curve.
    float Evaluate(float t) const;

    bool operator==(const KeyedCurve&) const = default;

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace eng
