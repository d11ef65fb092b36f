#include "camera/Noise.h"

#include "engine/random.h"
#include "engine/time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Halvorn::Track {

namespace {

// A fixed shuffle of 0..255 (doubled to skip a wrap), made once from a small
// linear congruential generator, so the field is the same on every run.
const std::array<std::uint8_t, 512>& Permutation() {
    static const std::array<std::uint8_t, 512> table = [] {
        std::array<std::uint8_t, 256> p{};
        for (int i = 0; i < 256; ++i) p[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
        std::uint32_t state = 0x2545F491u;
        for (int i = 255; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            std::swap(p[static_cast<size_t>(i)], p[(state >> 8) % static_cast<std::uint32_t>(i + 1)]);
        }
        std::array<std::uint8_t, 512> doubled{};
        for (size_t i = 0; i < 512; ++i) doubled[i] = p[i & 255];
        return doubled;
    }();
    return table;
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Dot product of the offset with one of eight unit-ish gradient directions.
float Gradient(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

}  // namespace

Noise::Noise(float speed) : speed(speed) {
    auto& random = engine::Random::Current();
    float r1 = random.value();
    float r2 = random.value();
    seed = {r1, r2};
}

float Noise::Update() { return Advance(engine::Time::deltaTime()); }

float Noise::Advance(float seconds) {
    seed = seed + engine::Vector2{1, 1} * (speed * seconds);
    return 2.0f * Perlin(seed.x, seed.y) - 1.0f;
}

float Noise::Perlin(float x, float y) {
    const auto& p = Permutation();
    float fx = std::floor(x), fy = std::floor(y);
    int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
    float dx = x - fx, dy = y - fy;
    float u = Fade(dx), v = Fade(dy);
    auto at = [&](int i, int j) { return p[static_cast<size_t>(p[static_cast<size_t>(xi + i)] + yi + j)]; };
    float a = std::lerp(Gradient(at(0, 0), dx, dy), Gradient(at(1, 0), dx - 1, dy), u);
    float b = std::lerp(Gradient(at(0, 1), dx, dy - 1), Gradient(at(1, 1), dx - 1, dy - 1), u);
    // The raw value lies within -1 .. 1 for these gradients; map it to 0 .. 1.
    return std::clamp((std::lerp(a, b, v) + 1.0f) * 0.5f, 0.0f, 1.0f);
}

}  // namespace Halvorn::Track
