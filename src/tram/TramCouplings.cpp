/*
 * Copies this tram's strength onto matching joints once, at start.
 */
#include "tram/TramCouplings.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Track {

void TramCouplings::Start() {
    // The search covers the whole world, so joints outside this tram's own hierarchy are changed
    // too.
    for (auto* joint : world().FindObjectsOfType<engine::FixedJoint>()) {
        if (joint->gameObject()->name != "joint") continue;
        joint->breakTorque = strength;
        joint->breakForce = strength;
    }
}

namespace {
const auto registration = engine::RegisterComponent<TramCouplings>("TramCouplings").Field("strength", &TramCouplings::strength);
}

}  // namespace Halvorn::Track
