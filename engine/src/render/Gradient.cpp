/*
 * Evaluates keyed colour ramps and number curves. Keys are sorted by time when they are set, and
 * the shared Sample helper relies on that order: it clamps outside the first and last key and
 * blends linearly between neighbours. Colour and alpha have separate key lists, joined again in
 * Gradient::Evaluate.
 */
#include "engine/render/Gradient.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace eng {

Gradient::Gradient(Color from, Color to) {
    m_colors = {{0.f, from}, {1.f, to}};
    m_alphas = {{0.f, from.a}, {1.f, to.a}};
}

void Gradient::SetKeys(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas) {
    // Sample reads front() and back(), so neither list may be empty.
    if (colors.empty()) colors.push_back({0.f, Colors::White});
    if (alphas.empty()) alphas.push_back({0.f, 1.f});
    // A stable sort keeps the given order of keys with equal times, which makes a hard step
    // possible.
    std::stable_sort(colors.begin(), colors.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphas.begin(), alphas.end(), [](auto& a, auto& b) { return a.time < b.time; });
    m_colors = std::move(colors);
    m_alphas = std::move(alphas);
}

namespace {
template <class K, class V, class Get>
V Sample(const std::vector<K>& keys, float t, Get get) {
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            // Keys 1 at time 0 and 3 at time 0.5, sampled at 0.25, give f 0.5 and the value 2.
            const float f = span > 0.f ? (t - keys[i - 1].time) / span : 1.f;
            return glm::mix(get(keys[i - 1]), get(keys[i]), f);
        }
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
    const glm::vec3 rgb = Sample<ColorKey, glm::vec3>(m_colors, t, [](const ColorKey& k) { return glm::vec3(k.color); });
    const float a = Sample<AlphaKey, float>(m_alphas, t, [](const AlphaKey& k) { return k.alpha; });
    return {rgb, a};
}

LineCurve::LineCurve(std::vector<Key> keys) : m_keys(std::move(keys)) {
    std::stable_sort(m_keys.begin(), m_keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

float LineCurve::Evaluate(float t) const {
    if (m_keys.empty()) return 1.f;
    return Sample<Key, float>(m_keys, t, [](const Key& k) { return k.value; });
}

}  // namespace eng
