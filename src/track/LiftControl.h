#pragma once
// A lift between two levels of a line: a lifter cart riding vertical track
// carries a lifted piece between a feed-in piece at the bottom and a feed-out
// piece at the top, relinking the pieces at each end. It runs an endless loop
// of states; each state is a timed sequence that names its successor.

#include "engine/math.h"
#include "engine/object.h"
#include "engine/sequence.h"

#include <functional>
#include <string>
#include <vector>

namespace Halvorn::Track {

class Track;
class TrackCart;

class LiftControl : public engine::Behaviour {
public:
    engine::Ref<Track> feedInTrack;
    engine::Ref<Track> feedOutTrack;
    engine::Ref<Track> liftedTrack;
    engine::Ref<TrackCart> lifterCart;
    engine::Ref<TrackCart> passengerCart;
    float liftSpeed = 2.0f;
    std::function<engine::Sequence()> stateAction;

    // Drive and brakes of `track` both at |speed|, towards the sign of speed
    // (0 holds carts still).
    static void SetTrackSpeed(Track* track, float speed);
    void SetLifterToMove(float deltaHeight);
    void SetLiferSpeed(float speed);
    // The pieces the lifter cart rides: its own, then along NextTrack, then along PrevTrack.
    const std::vector<Track*>& lifterTracks();
    // The name of the state running now, for logs and tests.
    const std::string& stateName() const { return stateName_; }

    engine::Sequence TravelToBottom();
    engine::Sequence TravelToTop();
    engine::Sequence TravelToX(engine::Vector3 position);
    engine::Sequence WaitForCart();
    engine::Sequence WaitForCartToLeave();

    void Start() override;

private:
    engine::Sequence RunLogic();
    void Next(engine::Sequence (LiftControl::*state)(), std::string name);
    void Unlink();

    std::vector<engine::Ref<Track>> lifterTracks_;
    std::vector<Track*> lifterTrackPointers_;
    bool lifterTracksFound_ = false;
    std::string stateName_;
};

}  // namespace Halvorn::Track
