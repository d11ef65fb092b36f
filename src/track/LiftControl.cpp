/*
 * Runs the lift as a coroutine loop: each state moves or waits, then stores its successor through
 * Next, and RunLogic starts that one on its next pass. The cycle is TravelToBottom, WaitForCart,
 * TravelToTop, WaitForCartToLeave and round again. The lifted piece is moved indirectly, by
 * setting drive and brakes on the pieces under the lifter cart. Links are cut before each journey
 * and made again on arrival. The passenger cart is remembered from its arrival at the bottom until
 * it leaves at the top.
 */
#include "track/LiftControl.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "track/SpeedAndForce.h"
#include "track/Track.h"
#include "track/TrackCart.h"

#include <cmath>
#include <set>

namespace Halvorn::Track {

using engine::Sequence;
using engine::Vector3;

void LiftControl::SetTrackSpeed(Track* track, float speed) {
    if (!track) return;
    if (!track->acceleration) track->acceleration = std::make_shared<SpeedAndForce>();
    if (!track->brakes) track->brakes = std::make_shared<SpeedAndForce>();
    // Speed 0 falls under Backward, but with a target of 0 for drive and brakes alike; -2 gives
    // Backward with a target of 2.
    track->acceleration->direction = speed > 0 ? ActDirection::Forward : ActDirection::Backward;
    track->acceleration->maxForce = 1000;
    track->acceleration->targetSpeed = std::fabs(speed);
    track->brakes->direction = ActDirection::Both;
    track->brakes->maxForce = 1000;
    track->brakes->targetSpeed = std::fabs(speed);
}

const std::vector<Track*>& LiftControl::lifterTracks() {
    // The search is tried again on each call until the lifter cart is on a track; after that the
    // list is kept, and pieces linked later are not added.
    if (!lifterTracksFound_ && lifterCart && lifterCart->CurrentTrack()) {
        lifterTracksFound_ = true;
        Track* own = lifterCart->CurrentTrack();
        std::set<Track*> seen{own};
        lifterTracks_.emplace_back(own);
        // A closed loop of lifter track ends where it began.
        for (Track* t = own->NextTrack(); t && seen.insert(t).second; t = t->NextTrack()) lifterTracks_.emplace_back(t);
        // In a closed loop the forward walk has already seen the previous piece, so this walk adds
        // nothing.
        for (Track* t = own->PrevTrack(); t && seen.insert(t).second; t = t->PrevTrack()) lifterTracks_.emplace_back(t);
    }
    // Rebuilt on each call to leave out references that have become null, so the returned list
    // holds only until the next call.
    lifterTrackPointers_.clear();
    for (auto& t : lifterTracks_)
        if (t) lifterTrackPointers_.push_back(t.get());
    return lifterTrackPointers_;
}

void LiftControl::SetLiferSpeed(float speed) {
    for (Track* t : lifterTracks()) SetTrackSpeed(t, speed);
}

void LiftControl::SetLifterToMove(float deltaHeight) {
    float s = liftSpeed;
    // Slows down in two steps near the target: with liftSpeed 2, a gap of 0.6 gives 1 and a gap of
    // 0.2 gives 0.5. A positive gap drives Forward, so the lifter track has to run upwards.
    if (std::fabs(deltaHeight) < 1) s *= 0.5f;
    if (std::fabs(deltaHeight) < 0.25f) s *= 0.5f;
    SetLiferSpeed(deltaHeight < 0 ? -s : s);
}

void LiftControl::Start() {
    // Every state relinks all four pieces, so a lift short of one cannot run.
    std::string missing;
    if (!feedInTrack) missing += " feedInTrack";
    if (!feedOutTrack) missing += " feedOutTrack";
    if (!liftedTrack) missing += " liftedTrack";
    if (!lifterCart) missing += " lifterCart";
    if (!missing.empty()) {
        engine::Log::Error("LiftControl on {}: missing{}; the lift stays still", name(), missing);
        SetEnabled(false);
        return;
    }
    // The first state must be set before RunLogic starts, which would otherwise call an empty
    // function.
    Next(&LiftControl::TravelToBottom, "TravelToBottom");
    SetTrackSpeed(feedInTrack.get(), 0);
    StartSequence(RunLogic());
}

// Only stores the state; its name and trace note appear when RunLogic calls it, not when it is
// chosen.
void LiftControl::Next(Sequence (LiftControl::*state)(), std::string name) {
    stateAction = [this, state, name] {
        stateName_ = name;
        engine::Trace::Note(world(), "lift state", name);
        return (this->*state)();
    };
}

Sequence LiftControl::RunLogic() {
    for (;;) {
        // The copy keeps the running function alive while the state replaces stateAction through
        // Next.
        auto state = stateAction;
        co_await state();
    }
}

// Clears the joints at both levels from both sides, so it works wherever the lifted piece stands.
// It needs all three pieces, which Start checks.
void LiftControl::Unlink() {
    feedInTrack->SetNextTrack(nullptr);
    feedOutTrack->SetPrevTrack(nullptr);
    liftedTrack->SetNextTrack(nullptr);
    liftedTrack->SetPrevTrack(nullptr);
}

Sequence LiftControl::TravelToX(Vector3 position) {
    engine::Log::Info("Travelling to ({:.2f}, {:.2f}, {:.2f})", position.x, position.y, position.z);
    Unlink();
    // Only the height counts, measured at the start of the lifted piece.
    const float target = position.y;
    for (;;) {
        const float current = liftedTrack->TrackAbsoluteStart().position.y;
        SetLifterToMove(target - current);
        co_await engine::NextFrame();
        // Tests the gap measured before the frame passed, so even a lift already in place is
        // driven for one frame. It stops within 0.1 of the target.
        if (std::fabs(target - current) <= 0.1f) break;
    }
    engine::Log::Info("Tracks aligned");
    SetLiferSpeed(0);
}

Sequence LiftControl::TravelToBottom() {
    co_await TravelToX(feedInTrack->TrackAbsoluteEnd().position);
    // The feed-in piece starts moving carts only once the link is there to receive them.
    feedInTrack->Link(LinkSide::End, liftedTrack.get(), LinkSide::Start);
    SetTrackSpeed(feedInTrack.get(), liftSpeed);
    Next(&LiftControl::WaitForCart, "WaitForCart");
}

Sequence LiftControl::WaitForCart() {
    passengerCart.Reset();
    SetTrackSpeed(liftedTrack.get(), liftSpeed);
    engine::Log::Info("Waiting for cart");
    // The listener just records the cart, and the sequence notices it on a later frame. It is
    // removed after that, so that later rounds do not pile up listeners.
    auto id = liftedTrack->onCartEnter.AddListener([this](TrackCart* cart) {
        engine::Log::Info("Cart arrived, waiting for centering");
        passengerCart = cart;
    });
    while (!passengerCart) co_await engine::NextFrame();
    liftedTrack->onCartEnter.RemoveListener(id);
    for (;;) {
        const Vector3 at = passengerCart ? passengerCart->transform()->position() : Vector3(0);
        const float toStart = engine::Vec3::Distance(at, liftedTrack->TrackAbsoluteStart().position);
        const float toEnd = engine::Vec3::Distance(at, liftedTrack->TrackAbsoluteEnd().position);
        // Waits while the cart is nearer the start: distances of 3.1 and 2.9 to start and end let
        // it stop.
        if (!(toStart < toEnd)) break;
        co_await engine::NextFrame();
    }
    // Holds the passenger on the lifted piece and following carts on the feed-in piece before the
    // links are cut.
    SetTrackSpeed(liftedTrack.get(), 0);
    SetTrackSpeed(feedInTrack.get(), 0);
    engine::Log::Info("Cart in place");
    Next(&LiftControl::TravelToTop, "TravelToTop");
}

Sequence LiftControl::TravelToTop() {
    // The start of the lifted piece is brought to this height although its end is joined, so the
    // ends meet only if the piece is level.
    co_await TravelToX(feedOutTrack->TrackAbsoluteStart().position);
    feedOutTrack->Link(LinkSide::Start, liftedTrack.get(), LinkSide::End);
    Next(&LiftControl::WaitForCartToLeave, "WaitForCartToLeave");
}

Sequence LiftControl::WaitForCartToLeave() {
    SetTrackSpeed(liftedTrack.get(), liftSpeed);
    engine::Log::Info("Waiting for cart to leave");
    auto id = liftedTrack->onCartLeave.AddListener([this](TrackCart* cart) {
        // Other carts leaving the piece do not end the wait.
        if (cart == passengerCart.get()) passengerCart.Reset();
    });
    while (passengerCart) co_await engine::NextFrame();
    liftedTrack->onCartLeave.RemoveListener(id);
    SetTrackSpeed(liftedTrack.get(), 0);
    engine::Log::Info("Cart is gone");
    Next(&LiftControl::TravelToBottom, "TravelToBottom");
}

namespace {
const auto registration = engine::RegisterComponent<LiftControl>("LiftControl")
                              .Field("feedInTrack", &LiftControl::feedInTrack)
                              .Field("feedOutTrack", &LiftControl::feedOutTrack)
                              .Field("liftedTrack", &LiftControl::liftedTrack)
                              .Field("lifterCart", &LiftControl::lifterCart)
                              .Field("liftSpeed", &LiftControl::liftSpeed);
}

}  // namespace Halvorn::Track
