#pragma once
// On a coupling object: tells the log and the trace when its joint gives way,
// so that a broken train is seen from outside the level as well.

#include "engine/object.h"

namespace Halvorn::Track {

class CouplingReport : public engine::Behaviour {
public:
    void OnJointBreak(float breakForce) override;
};

}  // namespace Halvorn::Track
