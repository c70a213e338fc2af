// The seedable source every random choice goes through.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "core/Random.h"

namespace {

TEST(Random, SameSeedReplaysTheSameSequence) {
    Random a(2024), b(2024), c(2025);
    std::vector<std::uint64_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto v = a.Next();
        first.push_back(v);
        EXPECT_EQ(v, b.Next());
        // The compound assignment does not short-circuit, so c advances in every round and stays
        // in step with a and b.
        differs |= v != c.Next();
    }
    EXPECT_TRUE(differs);
    a.Seed(2024);
    for (auto v : first) EXPECT_EQ(a.Next(), v);
    EXPECT_EQ(a.seed(), 2024u);
}

TEST(Random, SequenceIsFixedAcrossBuilds) {
    // Replays (--seed) depend on this exact stream; a change of generator must be deliberate.
    Random zero(0);
    EXPECT_EQ(zero.Next(), 0x99EC5F36CB75F2B4ull);
}

TEST(Random, IntegerRangeExcludesTheMaximumAndCoversEveryValue) {
    Random r(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
    }
    // The values -3 to 3, seven in all, since 4 is excluded. An empty or reversed range, as in the
    // next two checks, returns its minimum.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    for (int i = 0; i < 100; ++i) {
        // The width of this range is 2^32 - 1, which does not fit a signed int.
        const int v = r.Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
    }
}

TEST(Random, FloatDrawsStayInsideAndAverageToTheMiddle) {
    Random r(11);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float v = r.Value01();
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        sum += v;
        const float w = r.Range(-2.f, 3.f);
        ASSERT_GE(w, -2.f);
        ASSERT_LE(w, 3.f);
    }
    // The mean of 20000 uniform draws has a standard deviation of about 0.002, so 0.01 leaves
    // ample room.
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

}  // namespace
