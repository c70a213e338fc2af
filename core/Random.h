#pragma once
// The game's one seedable source of random numbers. Every random choice of the game (terrain
// variation, opponent draws, bonus cards, catalog picks, cohorts) goes through Random::Shared(), so
// one seed (the --seed flag, or a test) replays a whole run. The generator is our own
// (xoshiro256**, seeded through splitmix64) and so are the range mappings: the same seed gives the
// same numbers on every platform and standard library.
#include <cstdint>

class Random {
public:
    Random();                                  // seeded from the clock and the address space
    explicit Random(std::uint64_t seed) { Seed(seed); }

    // The process-wide source.
    static Random& Shared();

    void Seed(std::uint64_t seed);
    std::uint64_t seed() const { return m_seed; }

    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive]; both ends can be drawn.
    float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1], both ends possible.
    float Value01();
    // Raw 64 random bits.
    std::uint64_t Next();

private:
    std::uint64_t m_state[4] = {};
    std::uint64_t m_seed = 0;
};
