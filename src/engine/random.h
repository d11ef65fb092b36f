#pragma once
// The game's random numbers: one seeded generator per world, so that a
// headless run with a given seed repeats to the bit.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { InitState(seed); }
    void InitState(std::uint64_t seed) { engine_.seed(seed); seed_ = seed; }
    std::uint64_t seed() const { return seed_; }

    // An integer in [min, max); min when the range is empty.
    int Range(int min, int max);
    // A float in [min, max], both ends included.
    float Range(float min, float max);
    // A float in [0, 1].
    float value() { return Range(0.0f, 1.0f); }

    // The generator of the current world.
    static Random& Current();

private:
    std::mt19937_64 engine_;
    std::uint64_t seed_ = 1;
};

}  // namespace engine
