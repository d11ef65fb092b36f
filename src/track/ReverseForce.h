#pragma once
// A push at one spot: while a body is nearer than `triggerDistance` to this
// object, `force` (world space) acts on it, once per frame.

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Rigidbody;
}

namespace Halvorn::Track {

class ReverseForce : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> thingToReverse;
    float triggerDistance = 0.0f;
    engine::Vector3 force{0, 0, 0};

    void Update() override;
};

}  // namespace Halvorn::Track
