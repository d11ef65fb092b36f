#pragma once
// Sits on a tram: when the level starts with this tram, the train's couplings
// (the fixed joints of the objects named "joint") take its strength as break
// force and break torque. A "cartPhysicChanger" met later overrides it.

#include "engine/object.h"

namespace Halvorn::Track {

class TramCouplings : public engine::Behaviour {
public:
    float strength = 1.0e7f;

    void Start() override;
};

}  // namespace Halvorn::Track
