/*
 * Checks the curve and the scalar math helpers against values worked out by hand, so that a change
 * in a formula shows up as a wrong number. The curve tests go from evaluation between keys to the
 * edges, then to editing keys and to the ready-made builders. Each test makes its own curve and
 * shares nothing with the others. The damping test at the end is different: it feeds each result
 * and velocity into the next step and checks the path as a whole.
 */
#include <gtest/gtest.h>

#include <engine/math/KeyedCurve.h>
#include <engine/math/Mathf.h>

#include <cmath>
#include <limits>

using namespace eng;

TEST(KeyedCurve, HermiteValuesMatchHandComputedTable) {
    // Keys (0, 0, out 2) and (2, 1, in -1): interval 2, so tangents scale by 2.
    // v(s) = h00*0 + h10*2*2 + h01*1 + h11*2*(-1) with s = t / 2.
    KeyedCurve c{{0.f, 0.f, 0.f, 2.f}, {2.f, 1.f, -1.f, 0.f}, {3.f, 4.f, 0.f, 0.f}};
    struct Row { float t, v; };
    const Row rows[] = {
        {0.f, 0.f},
        // s = .25: h10 = .140625, h01 = .15625, h11 = -.046875 -> .5625 + .15625 + .09375
        {0.5f, 0.8125f},
        // s = .5: h10 = .125, h01 = .5, h11 = -.125 -> .5 + .5 + .25
        {1.f, 1.25f},
        // s = .75: h10 = .046875, h01 = .84375, h11 = -.140625 -> .1875 + .84375 + .28125
        {1.5f, 1.3125f},
        {2.f, 1.f},
        // second segment, both tangents 0: smoothstep from 1 to 4; s = .5 -> 2.5
        {2.5f, 2.5f},
        // s = .25: 3s^2 - 2s^3 = .15625 -> 1 + 3 * .15625
        {2.25f, 1.46875f},
        {3.f, 4.f},
    };
    for (const Row& r : rows) EXPECT_NEAR(c.Evaluate(r.t), r.v, 1e-5f) << "t=" << r.t;
}

TEST(KeyedCurve, EndsHoldOutsideTheKeys) {
    KeyedCurve c{{1.f, 5.f, 3.f, 3.f}, {2.f, 7.f, 9.f, 9.f}};
    EXPECT_FLOAT_EQ(c.Evaluate(-100.f), 5.f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 5.f);
    EXPECT_FLOAT_EQ(c.Evaluate(2.01f), 7.f);
    EXPECT_FLOAT_EQ(c.Evaluate(1e9f), 7.f);
    // NaN compares false with every time, so it can't be placed between keys; it must still give a
    // defined result, the first key's value.
    EXPECT_FLOAT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 5.f);
    // An empty curve gives 0, and a single key holds its value at every time.
    EXPECT_FLOAT_EQ(KeyedCurve{}.Evaluate(0.5f), 0.f);
    EXPECT_FLOAT_EQ(KeyedCurve({{0.f, 3.f}}).Evaluate(10.f), 3.f);
}

TEST(KeyedCurve, KeysStaySortedAndDuplicateTimesAreRefused) {
    KeyedCurve c;
    // AddKey returns the index at which the key lands. Time 2 goes in alone at 0, time 0 goes in
    // front of it at 0, and time 1 lands between them at 1. The second key at time 1 is refused
    // with -1 and the value 9 stays.
    EXPECT_EQ(c.AddKey(2.f, 1.f), 0);
    EXPECT_EQ(c.AddKey(0.f, 0.f), 0);
    EXPECT_EQ(c.AddKey(1.f, 9.f), 1);
    EXPECT_EQ(c.AddKey(1.f, 3.f), -1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_FLOAT_EQ(c[1].value, 9.f);
    // Moving a key can change its index: times 0, 1, 2 become 1, 2, 5, so the moved key is now at
    // 2. The next move would put time 1 on the existing 2 and is refused.
    EXPECT_EQ(c.MoveKey(0, {5.f, 2.f, 0.f, 0.f}), 2);
    EXPECT_FLOAT_EQ(c.lastTime(), 5.f);
    EXPECT_EQ(c.MoveKey(0, {2.f, 0.f, 0.f, 0.f}), -1);  // time taken
    c.RemoveKey(7);                                        // ignored
    EXPECT_EQ(c.length(), 3);
}

TEST(KeyedCurve, Builders) {
    KeyedCurve flat = KeyedCurve::Flat({{0.f, 0.f}, {1.f, 2.f}});
    // Flat keys have zero tangents, so the curve eases: at 0.25, 3s^2 - 2s^3 = 0.1875 - 0.03125 =
    // 0.15625 of the rise of 2.
    EXPECT_NEAR(flat.Evaluate(0.25f), 2.f * 0.15625f, 1e-6f);
    KeyedCurve lin = KeyedCurve::Linear(0.f, 1.f, 4.f, 3.f);
    // The line goes from 1 at time 0 to 3 at time 4, a slope of 2 / 4 = 0.5.
    for (float t : {0.f, 1.f, 2.5f, 4.f}) EXPECT_NEAR(lin.Evaluate(t), 1.f + t * 0.5f, 1e-5f);
    // Smooth tangents reproduce a straight line through collinear points exactly.
    KeyedCurve sm = KeyedCurve::Smooth({{0.f, 0.f}, {1.f, 1.f}, {3.f, 3.f}});
    EXPECT_NEAR(sm.Evaluate(2.f), 2.f, 1e-5f);
    EXPECT_FLOAT_EQ(sm[1].inTangent, 1.f);
    // An infinite tangent makes a step.
    KeyedCurve step{{0.f, 1.f, 0.f, std::numeric_limits<float>::infinity()}, {1.f, 2.f, 0.f, 0.f}};
    // The value of the left key holds right up to the next key, without a NaN from the infinite
    // tangent.
    EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1.f);
}

TEST(Mathf, Helpers) {
    struct Row { float got, want; const char* what; };
    const Row rows[] = {
        {Mathf::Lerp(2.f, 4.f, 0.25f), 2.5f, "Lerp"},
        {Mathf::Lerp(2.f, 4.f, 3.f), 4.f, "Lerp clamps"},
        {Mathf::InverseLerp(2.f, 4.f, 3.5f), 0.75f, "InverseLerp"},
        {Mathf::InverseLerp(2.f, 2.f, 3.5f), 0.f, "InverseLerp empty range"},
        {Mathf::Clamp01(-3.f), 0.f, "Clamp01"},
        {Mathf::MoveTowards(1.f, 5.f, 1.5f), 2.5f, "MoveTowards"},
        {Mathf::MoveTowards(1.f, 1.2f, 1.5f), 1.2f, "MoveTowards arrives"},
        {Mathf::Repeat(-1.f, 3.f), 2.f, "Repeat negative"},
        {Mathf::Repeat(7.5f, 3.f), 1.5f, "Repeat"},
        {Mathf::PingPong(4.f, 3.f), 2.f, "PingPong"},
        {Mathf::PingPong(7.f, 3.f), 1.f, "PingPong second bounce"},
        {Mathf::DeltaAngle(350.f, 10.f), 20.f, "DeltaAngle wraps"},
        {Mathf::DeltaAngle(10.f, 350.f), -20.f, "DeltaAngle back"},
        {Mathf::DeltaAngle(0.f, 540.f), 180.f, "DeltaAngle half turn"},
        {Mathf::Angle({1.f, 0.f}, {0.f, 3.f}), 90.f, "Angle"},
        {Mathf::Angle({0.f, 0.f}, {0.f, 3.f}), 0.f, "Angle of a zero vector"},
        {Mathf::SignedAngle({1.f, 0.f}, {0.f, -1.f}), -90.f, "SignedAngle"},
    };
    // The periodic rows follow from the remainder: PingPong(7, 3) has a period of 6, so 7 counts
    // as 1, and a turn of 540 degrees is 540 - 360 = 180.
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.want, 1e-4f) << r.what;
}

TEST(Mathf, SmoothDampApproachesWithoutOvershoot) {
    float v = 0.f, x = 0.f, vel = 0.f;
    for (int i = 0; i < 120; ++i) {
        // vel is updated by the call and must be kept from step to step; starting it at 0 each
        // time would lose the motion built up so far.
        x = Mathf::SmoothDamp(x, 1.f, vel, 0.3f, 1.f / 60.f);
        EXPECT_LE(x, 1.f);
        EXPECT_GE(x, v);  // monotone
        v = x;
    }
    EXPECT_NEAR(x, 1.f, 1e-3f);
    // Speed limit: never faster than maxSpeed.
    float y = 0.f, yv = 0.f;
    // Sixty steps of 1/60 make one second, so with a limit of 2 units a second y can't pass 2,
    // although the target is 100.
    for (int i = 0; i < 60; ++i) y = Mathf::SmoothDamp(y, 100.f, yv, 0.1f, 2.f, 1.f / 60.f);
    EXPECT_LE(y, 2.f + 1e-3f);
}
