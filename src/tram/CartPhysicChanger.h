#pragma once
// A trigger volume that sets the strength of the tram's couplings: the value
// becomes both the break force and the break torque.

#include "engine/object.h"

namespace Halvorn::Track {

class CartPhysicChanger : public engine::Behaviour {
public:
    int breakTorque = 0;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace Halvorn::Track
