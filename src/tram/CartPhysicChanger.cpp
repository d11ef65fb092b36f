/*
 * Picks out entering objects by name and writes one configured number into both limits of the
 * fixed joint found there.
 */
#include "tram/CartPhysicChanger.h"

#include "engine/physics.h"
#include "engine/serialize.h"

namespace Halvorn::Track {

void CartPhysicChanger::OnTriggerEnter(engine::Collider* other) {
    // The name must match exactly; a match without a fixed joint is passed over below.
    if (!other || other->gameObject()->name != "joint") return;
    if (auto* joint = other->gameObject()->GetComponent<engine::FixedJoint>()) {
        joint->breakTorque = static_cast<float>(breakTorque);
        joint->breakForce = static_cast<float>(breakTorque);
    }
}

namespace {
const auto registration =
    engine::RegisterComponent<CartPhysicChanger>("CartPhysicChanger").Field("breakTorque", &CartPhysicChanger::breakTorque);
}

}  // namespace Halvorn::Track
