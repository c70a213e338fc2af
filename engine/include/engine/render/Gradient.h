#pragma once
// Value-over-time helpers for effects: a colour gradient and a piecewise-linear curve, both over 0..1.
#include <vector>

#include "engine/render/Color.h"

namespace eng {

// Colour keys and alpha keys, each sorted by time and interpolated linearly; ends are held.
class Gradient {
public:
    struct ColorKey { float time; Color color; };  // alpha of `color` is ignored
    struct AlphaKey { float time; float alpha; };

    Gradient() = default;
    Gradient(Color from, Color to);  // two keys, alpha included
    static Gradient Constant(Color c) { return Gradient(c, c); }

    void SetKeys(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas);
    const std::vector<ColorKey>& colorKeys() const { return m_colors; }
    const std::vector<AlphaKey>& alphaKeys() const { return m_alphas; }
    Color Evaluate(float t) const;

private:
    std::vector<ColorKey> m_colors{{0.f, Colors::White}};
    std::vector<AlphaKey> m_alphas{{0.f, 1.f}};
};

// Keys (time, value) sorted by time, linear in between, ends held. Empty = constant 1.
class LineCurve {
public:
    struct Key { float time; float value; };
    LineCurve() = default;
    LineCurve(std::vector<Key> keys);
    static LineCurve Constant(float v) { return LineCurve({{0.f, v}}); }
    static LineCurve Linear(float from, float to) { return LineCurve({{0.f, from}, {1.f, to}}); }
    float Evaluate(float t) const;
    const std::vector<Key>& keys() const { return m_keys; }

private:
    std::vector<Key> m_keys;
};

// A value drawn uniformly between two bounds (equal bounds = constant).
struct FloatRange {
    float min = 0.f, max = 0.f;
    FloatRange() = default;
    FloatRange(float v) : min(v), max(v) {}
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
};
struct ColorRange {
    Color min = Colors::White, max = Colors::White;  // a random blend of the two
    ColorRange() = default;
    ColorRange(Color c) : min(c), max(c) {}
    ColorRange(Color a, Color b) : min(a), max(b) {}
};

}  // namespace eng
