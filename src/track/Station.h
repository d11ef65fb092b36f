#pragma once
// A stop on a track piece: it brakes the first listed cart that rolls onto its
// piece to a standstill, holds it for a loading time, drives it off and then
// waits for the next one. It acts only by swapping the piece's drive and brake
// settings, and tells listeners about each visit through four events.

#include "track/SpeedAndForce.h"
#include "track/TrackCartEvent.h"

#include "engine/object.h"
#include "engine/sequence.h"

#include <memory>
#include <vector>

namespace Halvorn::Track {

class Track;
class TrackCart;

class Station : public engine::Behaviour {
public:
    // Seconds a stopped cart is held; negative holds it until Send.
    float waitTime = 5;
    // Only these carts are stopped; any other cart just meets the stopping brakes.
    std::vector<engine::Ref<TrackCart>> cartsToStop;
    // Installed as the piece's drive to send a cart off.
    SpeedAndForcePtr startingForce = std::make_shared<SpeedAndForce>(SpeedAndForce{10, 5, ActDirection::Forward});
    // Installed as the piece's brakes while the station waits for a cart.
    SpeedAndForcePtr stoppingForce = std::make_shared<SpeedAndForce>(SpeedAndForce{0, 10, ActDirection::Both});
    // A cart counts as stopped at a speed of at most stoppingForce's target plus this.
    float speedTolerance = 0.01f;

    // Platform stop: when set, the stopping brakes are sized every physics step
    // so that `stopCart` comes to rest `stopAt` metres into the piece from
    // whatever speed it arrives at, the last `approachDistance` metres at
    // walking pace. `train` are the carts whose mass is braked (coupled to it).
    engine::Ref<TrackCart> stopCart;
    float stopAt = 0;
    std::vector<engine::Ref<TrackCart>> train;
    float approachSpeed = 1.5f;
    float approachDistance = 1.5f;

    TrackCartEvent onCartArriving;  // a listed cart is on the piece and is being braked
    TrackCartEvent onCartArrived;   // it has stopped; loading begins
    TrackCartEvent onCartLeaving;   // it is sent off
    TrackCartEvent onCartLeft;      // it is off the piece (the cart may be none)

    engine::Ref<Track> track;
    engine::Ref<TrackCart> currentCart;
    // Physics time at which loading began; +inf while holding until Send.
    float waitStartTime = 0;
    // The cart must stay; cleared by Send.
    bool holdCart = false;
    engine::NextPhysicsStep fixedWait;

    // Releases the held cart now, also while it is still being braked (it then skips loading).
    void Send();
    // True while the served cart is still on the station's piece; otherwise forgets
    // it, raises onCartLeft with it and returns false.
    bool VerifyCart();

    void Start() override;
    void FixedUpdate() override;

private:
    // The brake force per braked cart that brings the stop cart to rest at the platform.
    float PlatformBrakeForce(TrackCart& lead) const;
    // The stopping brakes' force as the level data gave it: the hold once the train stands.
    float holdForce_ = 0;

    // A trace row for each step of a visit, named by the event and the cart.
    void Note(const char* event, TrackCart* cart) const;
    engine::Sequence WaitForCart();
    engine::Sequence StopTheCart();
    engine::Sequence WaitForLoading();
    engine::Sequence StartTheCart();

    TrackCart* FindArrivingCart() const;
    // The drive and brake settings the piece applies from now on.
    void InstallOnPiece(SpeedAndForcePtr acceleration, SpeedAndForcePtr brakes);
};

}  // namespace Halvorn::Track
