#pragma once
// Turns a wheel about its cart's right axis as fast as the cart rolls along
// its track.

#include "engine/object.h"

namespace engine {
class Rigidbody;
}

namespace Halvorn::Track {

class TrackCart;

class WheelSpin : public engine::Behaviour {
public:
    float wheelRadius = 0.25f;
    engine::Ref<TrackCart> cart;
    engine::Ref<engine::Rigidbody> rb;

    void Start() override;
    void Update() override;
    // Degrees a wheel of `radius` turns rolling at `speed` for `seconds`.
    static float TurnDegrees(float speed, float seconds, float radius);
};

}  // namespace Halvorn::Track
