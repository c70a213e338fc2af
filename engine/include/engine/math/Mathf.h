#pragma once
// Small scalar and 2D helpers shared by the engine and the game. Angles are in degrees unless a name
// says otherwise.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace eng::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 180.f / PI;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
inline float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }  // 0 counts as positive

// t is clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.f; }

// Moves current toward target by at most maxDelta (a negative maxDelta moves away).
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// t wrapped into [0, length).
inline float Repeat(float t, float length) {
    if (length == 0.f) return 0.f;
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}
// t bounced back and forth between 0 and length.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}
// Shortest signed difference from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1754944e-38f * 8.f);
}

// Critically damped spring toward target. `velocity` carries state between calls; smoothTime is roughly
// the time to reach the target; the speed is capped at maxSpeed. Never overshoots the target.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((originalTo - current > 0.f) == (out > originalTo)) {
        out = originalTo;
        velocity = dt > 0.f ? (out - originalTo) / dt : 0.f;
    }
    return out;
}
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    return SmoothDamp(current, target, velocity, smoothTime, Infinity, dt);
}

// Unsigned angle between two vectors in degrees; 0 when either is (nearly) zero.
inline float Angle(glm::vec2 a, glm::vec2 b) {
    float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.f;
    return std::acos(Clamp(glm::dot(a, b) / denom, -1.f, 1.f)) * Rad2Deg;
}
// Signed angle from a to b in degrees, counter-clockwise positive.
inline float SignedAngle(glm::vec2 a, glm::vec2 b) {
    float s = a.x * b.y - a.y * b.x;
    return Angle(a, b) * Sign(s);
}
// v rotated counter-clockwise by `degrees`.
inline glm::vec2 Rotate(glm::vec2 v, float degrees) {
    float c = std::cos(degrees * Deg2Rad), s = std::sin(degrees * Deg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace eng::Mathf
