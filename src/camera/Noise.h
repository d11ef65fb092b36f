#pragma once
// A smooth random signal: a point that drifts diagonally through a field of
// two-dimensional gradient noise. Not a scene component.

#include "engine/math.h"

namespace Halvorn::Track {

class Noise {
public:
    // A generator with a random seed from the world's generator.
    explicit Noise(float speed);
    Noise(engine::Vector2 seed, float speed) : seed(seed), speed(speed) {}

    // Advances by the frame time and returns a value in about -1 .. 1.
    float Update();
    // The same step for a given time, for callers outside a frame.
    float Advance(float seconds);

    // Gradient noise with values in 0 .. 1, continuous in both coordinates.
    static float Perlin(float x, float y);

    engine::Vector2 seed{0, 0};
    float speed = 0.0f;
};

}  // namespace Halvorn::Track
