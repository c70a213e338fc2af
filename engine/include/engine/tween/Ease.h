#pragma once
// Easing functions over normalised time: f(0) = 0, f(1) = 1 (Back and Elastic overshoot in between).
namespace eng {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
    Custom,  // a keyed curve given with SetEase(curve)
};

namespace Easing {
inline constexpr float DefaultOvershoot = 1.70158f;  // Back
inline constexpr float DefaultAmplitude = 1.f;       // Elastic
inline constexpr float DefaultPeriod = 0.f;          // Elastic: 0 picks 0.3 (0.45 for InOut)
// `param` is the overshoot for Back and the amplitude for Elastic; ignored by the others.
float Evaluate(Ease e, float t, float param = -1.f, float period = DefaultPeriod);
}  // namespace Easing

}  // namespace eng
