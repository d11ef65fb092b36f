/*
 * Runs a visit as a chain of sequences, each starting the next and then ending: wait for a listed
 * cart, brake it, hold it for loading, drive it off, wait again. The steps share currentCart and
 * holdCart: VerifyCart clears the first once the cart is off the piece, and Send clears the second
 * to take over from a running step. Alongside the chain, FixedUpdate resizes the stopping brakes
 * while they are installed and a platform stop is set.
 */
#include "track/Station.h"

#include "track/Track.h"
#include "track/TrackCart.h"

#include "engine/trace.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"

#include <algorithm>
#include <limits>

namespace Halvorn::Track {

using engine::Sequence;

void Station::Start() {
    track = GetComponent<Track>();
    if (!track) {
        engine::Log::Error("Station on {} has no track piece on its object", name());
        return;
    }
    // Level data may give null settings; they act as inactive ones.
    if (!startingForce) startingForce = std::make_shared<SpeedAndForce>();
    if (!stoppingForce) stoppingForce = std::make_shared<SpeedAndForce>();
    // FixedUpdate overwrites maxForce, so the loaded value is kept before the first step can
    // change it.
    holdForce_ = stoppingForce->maxForce;
    StartSequence(WaitForCart());
}

void Station::FixedUpdate() {
    TrackCart* lead = stopCart.get();
    // The pointer comparison limits this to the time the piece holds this very stoppingForce; a
    // departing train is left alone.
    if (!lead || stopAt <= 0 || !track || track->brakes != stoppingForce) return;
    // The throttle writes its target into whatever brakes the piece holds; a
    // platform stop is the station's own, so the target stays 0.
    stoppingForce->targetSpeed = 0;
    stoppingForce->maxForce = lead->CurrentTrack() == track.get() ? PlatformBrakeForce(*lead) : holdForce_;
}

float Station::PlatformBrakeForce(TrackCart& lead) const {
    const float speed = engine::Vec3::Magnitude(lead.GetVelocityOnTrack());
    if (speed < 0.1f) return holdForce_;
    const float remaining = stopAt - lead.DistanceIntoPiece();
    const float dt = engine::Time::fixedDeltaTime();
    // Fast: down to walking pace where the approach begins; then to rest at the stop.
    float deceleration;
    // Stopping from v over distance d takes v * v / (2 * d). With the default approach values,
    // speed 5.5 and 5.5 m left give (30.25 - 2.25) / (2 * 4) = 3.5; speed 1.5 and 1.5 m left give
    // 2.25 / 3 = 0.75. At or past the stop no distance is left to divide by, so the speed is to go
    // within one physics step.
    if (remaining > approachDistance && speed > approachSpeed)
        deceleration = (speed * speed - approachSpeed * approachSpeed) / (2 * (remaining - approachDistance));
    else if (remaining > 0.05f)
        deceleration = speed * speed / (2 * remaining);
    else
        deceleration = speed / dt;
    float mass = 0, pushing = 0;
    int braked = 0;
    const auto& carts = train.empty() ? cartsToStop : train;
    for (const auto& ref : carts) {
        TrackCart* cart = ref.get();
        if (!cart) continue;
        if (auto* body = cart->GetComponent<engine::Rigidbody>()) mass += body->mass;
        Track* piece = cart->CurrentTrack();
        if (piece == track.get()) ++braked;
        else if (piece && piece->acceleration && piece->acceleration->targetSpeed > 0)
            pushing += piece->acceleration->maxForce;
    }
    if (braked == 0) return holdForce_;
    // The carts on this piece must slow the whole train and also cancel the drive of those still
    // on other pieces. Mass 6, deceleration 3.5, a push of 3 and two braked carts give (21 + 3) /
    // 2 = 12 each.
    return (mass * deceleration + pushing) / static_cast<float>(braked);
}

void Station::Note(const char* event, TrackCart* cart) const {
    engine::Trace::Note(world(), event, cart ? std::string_view(cart->name()) : std::string_view());
}

void Station::Send() {
    // With the hold cleared, a running StopTheCart or WaitForLoading ends without starting a
    // follow-up, which leaves the visit to StartTheCart.
    holdCart = false;
    Note("station departure", currentCart.get());
    onCartLeaving.Invoke(currentCart.get());
    StartSequence(StartTheCart());
}

bool Station::VerifyCart() {
    TrackCart* cart = currentCart.get();
    if (cart && cart->CurrentTrack() == track.get()) return true;
    // The cart is forgotten before the event is raised, so listeners already find the station
    // without one; they get it as the argument.
    currentCart.Reset();
    Note("station left", cart);
    onCartLeft.Invoke(cart);
    return false;
}

void Station::InstallOnPiece(SpeedAndForcePtr acceleration, SpeedAndForcePtr brakes) {
    track->acceleration = std::move(acceleration);
    track->brakes = std::move(brakes);
}

TrackCart* Station::FindArrivingCart() const {
    for (const auto& cart : cartsToStop)
        if (cart && cart->CurrentTrack() == track.get()) return cart.get();
    return nullptr;
}

Sequence Station::WaitForCart() {
    // The new drive has a maxForce of 0, so nothing pushes against the stopping brakes. The first
    // check comes before any wait, so a cart already on the piece is served at once.
    InstallOnPiece(std::make_shared<SpeedAndForce>(), stoppingForce);
    while (!currentCart) {
        if (TrackCart* cart = FindArrivingCart()) {
            currentCart = cart;
            holdCart = true;
            Note("station arriving", cart);
            onCartArriving.Invoke(cart);
            StartSequence(StopTheCart());
            co_return;
        }
        co_await fixedWait;
    }
}

Sequence Station::StopTheCart() {
    TrackCart* cart = currentCart.get();
    engine::Ref<engine::Rigidbody> body = cart->cartRB ? cart->cartRB.get() : cart->GetComponent<engine::Rigidbody>();
    auto stillMoving = [&] {
        // A cart without a body counts as standing and goes straight on to loading.
        const float speed = body ? engine::Vec3::Magnitude(body->velocity()) : 0.0f;
        return speed - speedTolerance > stoppingForce->targetSpeed;
    };
    while (VerifyCart() && stillMoving() && holdCart) co_await fixedWait;
    // A cleared hold means Send took over while the cart was braking.
    if (!holdCart) co_return;
    if (currentCart) StartSequence(WaitForLoading());
    else StartSequence(WaitForCart());
}

Sequence Station::WaitForLoading() {
    Note("station arrived", currentCart.get());
    onCartArrived.Invoke(currentCart.get());
    // With a start of +inf the elapsed time is -inf, which stays below any wait, so only Send or
    // the cart leaving ends the loop. A waitTime of 0 gives 0 < 0 and sends the cart at once.
    waitStartTime = waitTime < 0 ? std::numeric_limits<float>::infinity() : engine::Time::fixedTime();
    const float wait = std::max(waitTime, 0.0f);
    while (VerifyCart() && engine::Time::fixedTime() - waitStartTime < wait && holdCart) co_await fixedWait;
    if (!holdCart) co_return;
    if (currentCart) Send();
    else StartSequence(WaitForCart());
}

Sequence Station::StartTheCart() {
    InstallOnPiece(startingForce, std::make_shared<SpeedAndForce>());
    while (VerifyCart()) co_await fixedWait;
    StartSequence(WaitForCart());
}

namespace {

const auto stationRegistration = engine::RegisterComponent<Station>("Station")
    .Field("waitTime", &Station::waitTime)
    .Field("cartsToStop", &Station::cartsToStop)
    .Field("startingForce", &Station::startingForce)
    .Field("stoppingForce", &Station::stoppingForce)
    .Field("speedTolerance", &Station::speedTolerance)
    .Field("stopCart", &Station::stopCart)
    .Field("stopAt", &Station::stopAt)
    .Field("train", &Station::train)
    .Field("approachSpeed", &Station::approachSpeed)
    .Field("approachDistance", &Station::approachDistance);

}  // namespace

}  // namespace Halvorn::Track
