// The tire outline the renderer extrudes and the tire deformer probes by angle.
#include <gtest/gtest.h>

#include <cmath>

#include "core/catalog/UnlockableContent.h"

namespace {

// Checks the outline BuildWheelOutline returns for a smooth wheel and for a lugged one: vertex
// count, distance from the centre and winding. Area is the shoelace sum, whose sign gives the
// winding: positive means counter-clockwise.
float Area(const std::vector<glm::vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& u = p[i];
        const auto& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

TEST(WheelOutline, SlickIsARegularPolygonOnTheUnitCircle) {
    WheelModelDatas w;
    w.sides = 12;
    w.treadCount = 0;
    const auto pts = BuildWheelOutline(w);
    ASSERT_EQ(pts.size(), 12u);
    for (const auto& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), 1.f, 1e-5f);
    EXPECT_NEAR(pts[0].x, 0.f, 1e-6f);
    EXPECT_NEAR(pts[0].y, 1.f, 1e-6f);
    EXPECT_GT(Area(pts), 0.f) << "counter-clockwise";
}

TEST(WheelOutline, LugsAlternateBetweenGrooveAndTread) {
    WheelModelDatas w;
    w.treadCount = 10;
    w.treadDepth = 0.2f;
    const auto pts = BuildWheelOutline(w);
    ASSERT_EQ(pts.size(), 30u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const float r = std::hypot(pts[i].x, pts[i].y);
        // Each of the 10 lugs takes three vertices, one in the groove at 1 - 0.2 = 0.8 and two on
        // the unit circle, hence 30 points.
        EXPECT_NEAR(r, i % 3 == 0 ? 0.8f : 1.f, 1e-5f) << i;
    }
    EXPECT_GT(Area(pts), 0.f);
}

}  // namespace
