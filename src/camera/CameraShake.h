#pragma once
// Shakes the camera around the world position it had when it started: a
// slow wide sway and a quick small tremble, each from its own noise on x and y.

#include "camera/Noise.h"
#include "engine/object.h"

#include <optional>

namespace Halvorn::Track {

class CameraShake : public engine::Behaviour {
public:
    float bigRadius = 3.0f;
    float bigSpeed = 0.5f;
    float smallRadius = 0.5f;
    float smallSpeed = 2.0f;
    engine::Vector3 initPos{0, 0, 0};

    void Start() override;
    void Update() override;

    std::optional<Noise> noiseBigX, noiseBigY, noiseSmallX, noiseSmallY;
};

}  // namespace Halvorn::Track
