/*
 * Maps a progress of 0..1 to an eased one. Evaluate settles both ends itself and sends most curves
 * to tweeny, run from 0 to 1. Back curves with an overshoot of their own, and the elastic ones in
 * every case, use the formulas here. Results may leave 0..1 between the ends.
 */
#include "engine/tween/Ease.h"

#include <tweeny/easing.h>

#include <cmath>

namespace eng::Easing {
namespace {

constexpr float kPi = 3.14159265358979323846f;
using E = tweeny::easing;

// kind 0 eases in, 1 out, anything else both; s sets how far the curve overshoots. With s = 2 at t
// = 0.5, kind 0 gives 0.25 * (1.5 - 2) = -0.125 and kind 1 gives 1.125.
float Back(float t, float s, int kind) {
    switch (kind) {
        case 0: return t * t * ((s + 1.f) * t - s);
        case 1: t -= 1.f; return t * t * ((s + 1.f) * t + s) + 1.f;
        default: {
            s *= 1.525f;
            // Each half runs over its own unit of time at half height, and both give 0.5 where
            // they meet.
            t *= 2.f;
            if (t < 1.f) return 0.5f * (t * t * ((s + 1.f) * t - s));
            t -= 2.f;
            return 0.5f * (t * t * ((s + 1.f) * t + s) + 2.f);
        }
    }
}

// The ends return exactly 0 and 1. A period of 0 or less picks a default, longer for the in-out
// kind because its time is stretched to -1..1.
float Elastic(float t, float a, float p, int kind) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    if (p <= 0.f) p = kind == 2 ? 0.45f : 0.3f;
    float s;
    // s shifts the sine so that the curve meets its end value exactly. asin needs 1 / a to be at
    // most 1, so smaller amplitudes are raised to 1, where the shift is a quarter period.
    if (a < 1.f) {
        a = 1.f;
        s = p / 4.f;
    } else {
        s = p / (2.f * kPi) * std::asin(1.f / a);
    }
    switch (kind) {
        case 0: t -= 1.f; return -(a * std::pow(2.f, 10.f * t) * std::sin((t - s) * (2.f * kPi) / p));
        case 1: return a * std::pow(2.f, -10.f * t) * std::sin((t - s) * (2.f * kPi) / p) + 1.f;
        default:
            t = t * 2.f - 1.f;
            if (t < 0.f) return -0.5f * (a * std::pow(2.f, 10.f * t) * std::sin((t - s) * (2.f * kPi) / p));
            return a * std::pow(2.f, -10.f * t) * std::sin((t - s) * (2.f * kPi) / p) * 0.5f + 1.f;
    }
}

}  // namespace

float Evaluate(Ease e, float t, float param, float period) {
    if (t <= 0.f) return e == Ease::Custom ? t : 0.f;
    if (t >= 1.f) return 1.f;
    // A negative param means none was given.
    const bool customBack = param >= 0.f && param != DefaultOvershoot;
    // A period alone also counts as custom and may pass on a negative param; Elastic raises that
    // to 1, the same amplitude as the default branch.
    const bool customElastic = (param >= 0.f && param != DefaultAmplitude) || period > 0.f;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.f, 1.f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.f, 1.f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.f, 1.f);
        case Ease::InQuad: return E::quadraticIn.run(t, 0.f, 1.f);
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.f, 1.f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.f, 1.f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.f, 1.f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.f, 1.f);
        case Ease::InQuart: return E::quarticIn.run(t, 0.f, 1.f);
        case Ease::OutQuart: return E::quarticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuart: return E::quarticInOut.run(t, 0.f, 1.f);
        case Ease::InQuint: return E::quinticIn.run(t, 0.f, 1.f);
        case Ease::OutQuint: return E::quinticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuint: return E::quinticInOut.run(t, 0.f, 1.f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.f, 1.f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.f, 1.f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.f, 1.f);
        case Ease::InCirc: return E::circularIn.run(t, 0.f, 1.f);
        case Ease::OutCirc: return E::circularOut.run(t, 0.f, 1.f);
        case Ease::InOutCirc: return E::circularInOut.run(t, 0.f, 1.f);
        case Ease::InBack: return customBack ? Back(t, param, 0) : E::backIn.run(t, 0.f, 1.f);
        case Ease::OutBack: return customBack ? Back(t, param, 1) : E::backOut.run(t, 0.f, 1.f);
        case Ease::InOutBack: return customBack ? Back(t, param, 2) : E::backInOut.run(t, 0.f, 1.f);
        case Ease::InBounce: return E::bounceIn.run(t, 0.f, 1.f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.f, 1.f);
        case Ease::InOutBounce: return E::bounceInOut.run(t, 0.f, 1.f);
        case Ease::InElastic: return Elastic(t, customElastic ? param : 1.f, period, 0);
        case Ease::OutElastic: return Elastic(t, customElastic ? param : 1.f, period, 1);
        case Ease::InOutElastic: return Elastic(t, customElastic ? param : 1.f, period, 2);
        // Linear here, since a keyed curve is evaluated by Core::Eased before it gets this far.
        case Ease::Custom: return t;
    }
    return t;
}

}  // namespace eng::Easing
