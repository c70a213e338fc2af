#pragma once
// A ribbon left behind a moving object: a point is recorded whenever the object has moved at least
// minVertexDistance from the last one, each point lives `time` seconds of game time, and the ribbon
// faces the camera. Width and colour run from the head (0, newest) to the tail (1, oldest).
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace eng {

class TrailRenderer : public Component {
public:
    float time = 1.f;               // seconds a point lives
    float minVertexDistance = 0.1f;
    bool emitting = true;
    float widthMultiplier = 1.f;
    LineCurve widthCurve;           // over head..tail, times widthMultiplier (empty = 1)
    Gradient colorGradient;         // over head..tail
    std::shared_ptr<Texture> texture;
    BlendMode blend = BlendMode::Alpha;
    int sortingOrder = 0;

    void SetWidths(float start, float end) { widthMultiplier = 1.f; widthCurve = LineCurve::Linear(start, end); }
    float startWidth() const { return widthMultiplier * widthCurve.Evaluate(0.f); }
    float endWidth() const { return widthMultiplier * widthCurve.Evaluate(1.f); }
    void SetColors(Color start, Color end) { colorGradient = Gradient(start, end); }
    Color startColor() const { return colorGradient.Evaluate(0.f); }
    Color endColor() const { return colorGradient.Evaluate(1.f); }

    void Clear();
    // Recorded points (the live head at the object is drawn in addition while emitting).
    int positionCount() const { return static_cast<int>(m_points.size()); }
    glm::vec3 GetPosition(int i) const { return m_points.at(static_cast<size_t>(i)).pos; }

    // Drops expired points and records a new one if the object moved far enough; LateUpdate calls
    // it with the game clock.
    void Sample(double now);
    struct Point { glm::vec3 pos; double born; };
    const std::vector<Point>& points() const { return m_points; }
    double lastSampleTime() const { return m_now; }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    std::vector<Point> m_points;  // oldest first
    double m_now = 0.0;
};

}  // namespace eng
