#include "engine/random.h"

#include "engine/world.h"

namespace engine {

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine_);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Both ends included: draw on a closed grid of 2^24 steps.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    float t = static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

Random& Random::Current() { return World::Current()->random(); }

}  // namespace engine
