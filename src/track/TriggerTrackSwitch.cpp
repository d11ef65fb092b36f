/*
 * Compares the cart's current piece with the trigger piece once a frame, then places, links and
 * switches itself off, so one enabling does the work at most once.
 */
#include "track/TriggerTrackSwitch.h"

#include "track/Track.h"
#include "track/TrackCart.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

void TriggerTrackSwitch::Update() {
    TrackCart* cart = triggerCart.get();
    if (!cart || !triggerTrack || cart->CurrentTrack() != triggerTrack.get()) return;
    Track* moved = switched.get();
    Track* onto = switchedTo.get();
    // With either piece unset nothing is moved or linked, yet the component still disables itself.
    if (moved && onto) {
        // Placed before it is linked, so the two starts already meet when the link is made.
        moved->SetTrackAbsoluteStart(onto->TrackAbsoluteStart().AboutFaced());
        // Link drops the link back from whatever `moved` started from before.
        moved->Link(LinkSide::Start, onto, LinkSide::Start);
    }
    SetEnabled(false);
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::TriggerTrackSwitch;

const auto triggerTrackSwitchRegistration = engine::RegisterComponent<TriggerTrackSwitch>("TriggerTrackSwitch")
    .Field("triggerCart", &TriggerTrackSwitch::triggerCart)
    .Field("triggerTrack", &TriggerTrackSwitch::triggerTrack)
    .Field("switched", &TriggerTrackSwitch::switched)
    .Field("switchedTo", &TriggerTrackSwitch::switchedTo);

}  // namespace
