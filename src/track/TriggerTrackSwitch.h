#pragma once
// Relinks two pieces once, as soon as a given cart rides a given piece:
// `switched` is turned to meet `switchedTo` start to start, facing away from
// it, and the two are linked at their starts. A cart crossing that joint has
// its cartReversed flipped. The component then disables itself.

#include "engine/object.h"

namespace Halvorn::Track {

class Track;
class TrackCart;

class TriggerTrackSwitch : public engine::Behaviour {
public:
    engine::Ref<TrackCart> triggerCart;
    engine::Ref<Track> triggerTrack;
    engine::Ref<Track> switched;
    engine::Ref<Track> switchedTo;

    void Update() override;
};

}  // namespace Halvorn::Track
