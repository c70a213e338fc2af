// The ground's outline, walls and mesh, checked on small tracks.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include <engine/math/KeyedCurve.h>
#include <engine/render/Mesh.h>

#include "core/Random.h"
#include "track/terrain/EnviroGround.h"

namespace {

// Builds outlines, walls and meshes from short curves and compares them with numbers worked out by
// hand. Shape fills in the shared scales; an outline made from it with a seeded Random feeds the
// mesh samples, and those feed the mesh, so the last test follows the whole path. The shape holds
// a pointer to the curve, which must therefore outlive it. With io set, the start zone grows from
// 50 to 100 and the width from 0 to 5.
GroundShape Shape(const eng::KeyedCurve& c, int n = 40, bool io = false) {
    GroundShape s;
    s.curve = &c;
    s.nbSubDiv = n;
    s.xOffset = 7.f;
    s.yOffset = 2.f;
    s.xScale = 200.f;
    s.yScale = 10.f;
    s.ioMode = io;
    s.startZone = io ? 100.f : 50.f;
    s.width = io ? 5.f : 0.f;
    return s;
}

// The curve's heights start at 0.5 * 10 + 2 = 7, yet the lowest value is reported as 0, so a track
// wholly above zero still closes at -2. Points 0 to 40 are the top and 41 to 81 the bottom.
TEST(GroundOutline, PositiveTrackClosesTwoUnitsBelowZero) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.5f}, {0.5f, 2.f}, {1.f, 1.f}});
    Random rng(1);
    const GroundOutline o = BuildGroundOutline(Shape(c), rng);
    ASSERT_EQ(o.points.size(), 2u * 40 + 2);  // 2N + 2
    EXPECT_FLOAT_EQ(o.lowest, 0.f);
    for (std::size_t i = 41; i < o.points.size(); ++i) EXPECT_FLOAT_EQ(o.points[i].y, -2.f) << i;
    // The bottom runs back from the end to the start under the same x values.
    EXPECT_FLOAT_EQ(o.points[41].x, o.points[40].x);
    EXPECT_FLOAT_EQ(o.points.back().x, o.points[0].x);
}

TEST(GroundOutline, NegativeTrackClosesBelowItsLowestPoint) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {0.5f, -3.f}, {1.f, 0.f}});
    Random rng(1);
    GroundShape s = Shape(c);
    // Variation is switched off because the dip at 0.5 falls on sample 20, one of those that may
    // be shifted, and the lowest point is compared with an exact -28.
    s.randomVariationScale = 0.f;
    const GroundOutline o = BuildGroundOutline(s, rng);
    EXPECT_FLOAT_EQ(o.lowest, -3.f * 10.f + 2.f);
    EXPECT_FLOAT_EQ(o.points[45].y, o.lowest - 2.f);
}

TEST(GroundOutline, IOModeAddsTheStartZoneFloorAndItsClosingCorner) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 1.f}, {1.f, 1.f}});
    Random rng(1);
    const GroundShape s = Shape(c, 40, true);
    const GroundOutline o = BuildGroundOutline(s, rng);
    ASSERT_EQ(o.points.size(), 2u * 40 + 6);
    const float h0 = 1.f * 10.f + 2.f;
    // Start-zone x values leave xOffset out: the floor runs from -50 to -42.5 although the track
    // starts at 7. Its height is 25 below the first curve height, 12 - 25 = -13.
    EXPECT_EQ(o.points[0], glm::vec2(50.f - 100.f, h0 - 25.f));
    EXPECT_EQ(o.points[1], glm::vec2(57.5f - 100.f, h0 - 25.f));
    EXPECT_EQ(o.firstCurvePoint, 2);
    const float close = o.lowest + s.yOffset - 27.f;
    EXPECT_EQ(o.points[o.points.size() - 2], glm::vec2(57.5f - 100.f, close));
    EXPECT_EQ(o.points.back(), glm::vec2(50.f - 100.f, close));
}

TEST(GroundWalls, IOModeMovesTheLeftWallAndStretchesTheCeiling) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {1.f, 0.f}});
    const auto plain = BuildWalls(Shape(c));
    const auto io = BuildWalls(Shape(c, 40, true));
    // Ceiling (X, Y) over the track; walls (X, 3Y) on either side.
    EXPECT_EQ(plain[0].size, glm::vec2(200.f, 10.f));
    // Worked out as edges, the ceiling spans x 7 to 207 and y 14.5 to 24.5. The left wall ends at
    // x 7 and the right one begins at 207, both from y 2 to 32, so the walls meet the ends of the
    // track.
    EXPECT_EQ(plain[0].center, glm::vec2(7.f + 100.f, 2.f + 17.5f));
    EXPECT_EQ(plain[1].size, glm::vec2(200.f, 30.f));
    EXPECT_EQ(plain[1].center, glm::vec2(7.f - 100.f, 2.f + 15.f));
    EXPECT_EQ(plain[2].center, glm::vec2(7.f + 300.f, 2.f + 15.f));
    // L = 100: 50 more to the left, 25 lower.
    EXPECT_EQ(io[0].size, glm::vec2(250.f, 10.f));
    // The right edge stays at 82 + 125 = 207 while the left one moves to -43, where the shifted
    // left wall now ends. That wall keeps its top at 32 and reaches down to -23.
    EXPECT_EQ(io[0].center, glm::vec2(7.f + 100.f - 25.f, 2.f + 17.5f));
    EXPECT_EQ(io[1].size, glm::vec2(200.f, 55.f));
    EXPECT_EQ(io[1].center, glm::vec2(7.f - 100.f - 50.f, 2.f + 15.f - 12.5f));
    EXPECT_EQ(io[2].center, plain[2].center);
    EXPECT_EQ(io[2].size, plain[2].size);
}

TEST(GroundOutline, VariationOnlyOnEveryFifthSampleAwayFromTheEnds) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {1.f, 0.f}});
    GroundShape s = Shape(c, 40);
    s.randomVariationScale = 1.f;
    Random rng(99);
    const GroundOutline o = BuildGroundOutline(s, rng);
    for (int j = 0; j <= 40; ++j) {
        const float dy = o.points[static_cast<std::size_t>(j)].y - s.Height(static_cast<float>(j) / 40.f);
        // With N = 40 this allows samples 10, 15, 20, 25 and 30; the first and last quarter keep
        // the curve's exact height.
        const bool allowed = j >= 10 && j % 5 == 0 && j <= 30;
        if (allowed) EXPECT_NE(dy, 0.f) << j;
        else EXPECT_EQ(dy, 0.f) << j;
        EXPECT_LE(std::fabs(dy), 1.f);
    }
    // One draw per sample, used or not: the generator is N + 1 draws further on.
    Random replay(99);
    for (int j = 0; j <= 40; ++j) replay.Range(-1.f, 1.f);
    EXPECT_EQ(rng.Next(), replay.Next());
}

// Samples are placed at j / N, so N = 0 must be caught before that; the mesh sampler in turn must
// accept the empty outline.
TEST(GroundOutline, NoSubdivisionsGiveNothingRatherThanADivisionByZero) {
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {1.f, 0.f}});
    Random rng(1);
    EXPECT_TRUE(BuildGroundOutline(Shape(c, 0), rng).points.empty());
    EXPECT_TRUE(GroundMeshSamples(BuildGroundOutline(Shape(c, 0), rng), Shape(c, 0), 50.f, 50.f).empty());
}

struct MeshCase {
    const char* name;
    bool io;
    std::size_t samples;  // lead-in + (IO floor) + N + 1 curve points + tail
};

class GroundMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(GroundMesh, DrawsEveryCurvePointInFiveWoundStrips) {
    const MeshCase mc = GetParam();
    const eng::KeyedCurve c = eng::KeyedCurve::Flat({{0.f, 0.f}, {0.5f, 1.f}, {1.f, 0.3f}});
    const GroundShape s = Shape(c, 40, mc.io);
    Random rng(5);
    const GroundOutline o = BuildGroundOutline(s, rng);
    const auto samples = GroundMeshSamples(o, s, s.startZone, 50.f);
    ASSERT_EQ(samples.size(), mc.samples);
    EXPECT_EQ(samples.front(), glm::vec2(s.xOffset - s.startZone, o.points[0].y));
    EXPECT_EQ(samples.back(), glm::vec2(s.xOffset + s.xScale + 50.f, o.points[static_cast<std::size_t>(o.firstCurvePoint + 40)].y));
    // The drawn top and the collider agree at every curve point, the finish included.
    for (int j = 0; j <= 40; ++j)
        EXPECT_EQ(samples[static_cast<std::size_t>(1 + o.firstCurvePoint + j)], o.points[static_cast<std::size_t>(o.firstCurvePoint + j)]);

    const auto mesh = BuildEnviroMesh(samples, s.width, "Enviro");
    EXPECT_EQ(mesh->name, "Enviro");
    ASSERT_EQ(mesh->subMeshCount(), 5);
    // Every sample gives two vertices per strip, and each strip has its own block: 43 samples make
    // n = 86, 430 vertices in all and 42 quads of 6 indices per strip.
    const std::size_t n = samples.size() * 2;
    ASSERT_EQ(mesh->vertices().size(), 5 * n);
    ASSERT_EQ(mesh->uvs().size(), 5 * n);
    for (int sm = 0; sm < 5; ++sm) {
        const auto& tris = mesh->triangles(sm);
        EXPECT_EQ(tris.size(), (n / 2 - 1) * 6) << sm;
        for (auto i : tris) {
            EXPECT_GE(i, sm * n);
            EXPECT_LT(i, (sm + 1) * n);
        }
    }
    const auto& v = mesh->vertices();
    // Top strip: faces up (winding A); front face strip: faces the camera on -z (winding B).
    auto normalOf = [&](int sm) {
        const auto& t = mesh->triangles(sm);
        // The test looks at the first triangle of a strip; swapping two of its indices would flip
        // the sign of the cross product.
        return glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]);
    };
    EXPECT_GT(normalOf(0).y, 0.f);
    EXPECT_LT(normalOf(3).z, 0.f);
    EXPECT_LT(normalOf(4).z, 0.f);
    EXPECT_LT(normalOf(1).z, 0.f);
    EXPECT_GT(normalOf(2).y, 0.f);
    // Depths of the strips.
    EXPECT_FLOAT_EQ(v[0].z, -1.6f);
    EXPECT_FLOAT_EQ(v[1].z, s.width + 1.6f);
    EXPECT_FLOAT_EQ(v[4 * n + 1].y, v[4 * n].y - 20.f);
    EXPECT_FLOAT_EQ(v[4 * n + 1].z, -10.6f);
    // Texture coordinates span each strip exactly.
    for (int sm = 0; sm < 5; ++sm) {
        float umin = 1.f, umax = 0.f, vmin = 1.f, vmax = 0.f;
        for (std::size_t i = sm * n; i < (sm + 1) * n; ++i) {
            umin = std::min(umin, mesh->uvs()[i].x); umax = std::max(umax, mesh->uvs()[i].x);
            vmin = std::min(vmin, mesh->uvs()[i].y); vmax = std::max(vmax, mesh->uvs()[i].y);
        }
        EXPECT_FLOAT_EQ(umin, 0.f); EXPECT_FLOAT_EQ(umax, 1.f);
        EXPECT_FLOAT_EQ(vmin, 0.f); EXPECT_FLOAT_EQ(vmax, 1.f);
    }
}

// 43 is one lead-in, 41 curve points and one tail; IO mode adds the two floor points for 45.
INSTANTIATE_TEST_SUITE_P(Modes, GroundMesh,
                         ::testing::Values(MeshCase{"Single", false, 40 + 3}, MeshCase{"IO", true, 40 + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
