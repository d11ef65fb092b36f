#pragma once
// Spins the tram's wheels by a fixed angle per frame (counted in frames, not
// seconds, and independent of the tram's speed). Each wheel turns about its
// own axle, the x axis of its parent, so in a bend the discs stay square to
// the bogie that carries them.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class WheelRot : public engine::Behaviour {
public:
    float wheelSpeed = 0.1f;
    std::vector<engine::Ref<engine::GameObject>> wheels;
    float TotalSpeed = 0.0f;
    float maxSpeed = 50.0f;
    float baseNum = 1.0f;

    void Update() override { wheelRot(); }
    void wheelRot();
};

}  // namespace Halvorn::Track
