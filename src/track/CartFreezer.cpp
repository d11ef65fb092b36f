/*
 * Holds the listed carts kinematic from Start and compares unlockCar's current piece with
 * unlockPoint on each update. On a match it frees the carts and disables itself, so the release
 * happens once.
 */
#include "track/CartFreezer.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "track/Track.h"
#include "track/TrackCart.h"

namespace Halvorn::Track {

void CartFreezer::SetFrozen(bool frozen) {
    for (auto& cart : cartsToFreeze)
        if (cart)
            if (auto* body = cart->GetComponent<engine::Rigidbody>()) {
                body->isKinematic = frozen;
                // A body held still for long has gone to sleep.
                if (!frozen) body->WakeUp();
            }
}

void CartFreezer::Start() { SetFrozen(true); }

void CartFreezer::Update() {
    // If either reference is missing the test cannot pass, and the carts stay held.
    if (!unlockCar || !unlockPoint || unlockCar->CurrentTrack() != unlockPoint.get()) return;
    SetFrozen(false);
    engine::Trace::Note(world(), "carts released", unlockCar->name());
    // Ends the polling; otherwise the carts would be released again on each update.
    SetEnabled(false);
}

namespace {
const auto registration = engine::RegisterComponent<CartFreezer>("CartFreezer")
                              .Field("cartsToFreeze", &CartFreezer::cartsToFreeze)
                              .Field("unlockCar", &CartFreezer::unlockCar)
                              .Field("unlockPoint", &CartFreezer::unlockPoint);
}

}  // namespace Halvorn::Track
