/*
 * Evaluates a curve through keyed points, each with a time, a value and an incoming and outgoing
 * slope. AddKey keeps the keys sorted by time and refuses duplicates; Evaluate and SmoothTangents
 * depend on both. Outside the keyed range the curve holds its first or last value, and an empty
 * curve is 0.
 */
#include "engine/math/KeyedCurve.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Input may be in any order; of keys with equal times the first one wins.
KeyedCurve::KeyedCurve(std::vector<Keyframe> keys) {
    m_keys.reserve(keys.size());
    for (const Keyframe& k : keys) AddKey(k);
}

KeyedCurve KeyedCurve::Flat(const std::vector<std::pair<float, float>>& points) {
    KeyedCurve c;
    for (auto [t, v] : points) c.AddKey(t, v);
    return c;
}

KeyedCurve KeyedCurve::Smooth(const std::vector<std::pair<float, float>>& points) {
    KeyedCurve c = Flat(points);
    for (int i = 0; i < c.length(); ++i) c.SmoothTangents(i);
    return c;
}

KeyedCurve KeyedCurve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return KeyedCurve{{t0, v0, 0.f, slope}, {t1, v1, slope, 0.f}};
}

// Zero slopes at both ends give 3s² - 2s³: a quarter of the way in time is about 0.16 of the way
// in value.
KeyedCurve KeyedCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return KeyedCurve{{t0, v0, 0.f, 0.f}, {t1, v1, 0.f, 0.f}};
}

// Returns the index of the new key, or -1 if a key already has exactly this time.
int KeyedCurve::AddKey(const Keyframe& k) {
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), k.time,
                               [](const Keyframe& a, float t) { return a.time < t; });
    if (it != m_keys.end() && it->time == k.time) return -1;
    it = m_keys.insert(it, k);
    return static_cast<int>(it - m_keys.begin());
}

int KeyedCurve::MoveKey(int index, const Keyframe& k) {
    if (index < 0 || index >= length()) return -1;
    // Checked before the erase, so a refused move leaves the curve untouched. The key may get a
    // new index when it passes others.
    for (int i = 0; i < length(); ++i)
        if (i != index && m_keys[static_cast<size_t>(i)].time == k.time) return -1;
    m_keys.erase(m_keys.begin() + index);
    return AddKey(k);
}

void KeyedCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    m_keys.erase(m_keys.begin() + index);
}

void KeyedCurve::SmoothTangents(int index) {
    if (index < 0 || index >= length()) return;
    Keyframe& k = m_keys[static_cast<size_t>(index)];
    if (length() < 2) { k.inTangent = k.outTangent = 0.f; return; }
    const Keyframe& prev = m_keys[static_cast<size_t>(std::max(index - 1, 0))];
    const Keyframe& next = m_keys[static_cast<size_t>(std::min(index + 1, length() - 1))];
    // Slope between the two neighbours; an end key stands in for its missing one. For (0, 0), (1,
    // 2), (3, 3) the middle key gets 3 / 3 = 1 and the first gets 2.
    float slope = (next.value - prev.value) / (next.time - prev.time);
    k.inTangent = k.outTangent = slope;
}

float KeyedCurve::Evaluate(float t) const {
    if (m_keys.empty()) return 0.f;
    if (!(t > m_keys.front().time)) return m_keys.front().value;  // also catches NaN
    if (t >= m_keys.back().time) return m_keys.back().value;
    // The checks above leave t strictly between the first and last time, so both it and it - 1 are
    // valid keys.
    auto it = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                               [](float x, const Keyframe& a) { return x < a.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    // An infinite slope marks a step: the earlier value holds until the next key.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    float dt = k1.time - k0.time;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. s runs from 0 to 1 while slopes are per unit of time, hence the
    // factor dt: from (0, 0) to (2, 2) with both slopes 1, t = 1 gives 0.25 + 1 - 0.25 = 1.
    float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    float h10 = s3 - 2.f * s2 + s;
    float h01 = -2.f * s3 + 3.f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace eng
