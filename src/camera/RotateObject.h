#pragma once
// A constant spin about the object's own up axis, for display objects such
// as the tram on the garage's turntable.

#include "engine/object.h"

namespace Halvorn::Track {

class RotateObject : public engine::Behaviour {
public:
    float speed = 10.0f;  // degrees per second

    void Update() override;
};

}  // namespace Halvorn::Track
