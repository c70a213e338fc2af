/*
 * Each draw goes through Next, which advances four 64-bit state words; the range functions only
 * map its bits. The results therefore depend on the seed and on the order of all draws before. The
 * state changes without a lock, so an instance must not be used by two threads at once.
 */
#include "core/Random.h"

#include <chrono>

namespace {

// Advances x, so successive calls differ. The mix is one-to-one, so at most one of the four state
// words can be zero; an all-zero state would make Next return 0 for ever.
std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie in 1..63, as a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random() {
    const auto now = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    Seed(now ^ reinterpret_cast<std::uintptr_t>(this));
}

Random& Random::Shared() {
    static Random instance;
    return instance;
}

void Random::Seed(std::uint64_t seed) {
    m_seed = seed;
    std::uint64_t x = seed;
    for (auto& s : m_state) s = SplitMix64(x);
}

std::uint64_t Random::Next() {
    const std::uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the difference of two ints can overflow an int.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely (no modulo bias).
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t v;
    // With a span of 10, UINT64_MAX ends in 5, so the limit ends in 0 and the top six values are
    // drawn again. One call can thus use up several numbers of the sequence.
    do v = Next(); while (v >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(v % span));
}

float Random::Value01() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 can come out, each step exactly representable.
    constexpr std::uint64_t kMax = (1u << 24) - 1;
    return static_cast<float>(Next() >> 40) / static_cast<float>(kMax);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value01();
}
