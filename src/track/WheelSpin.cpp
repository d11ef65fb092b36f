/*
 * Start looks up the parent cart once, and Update turns the cart's speed along the track into an
 * angle added to the wheel's rotation. Without a cart, or while it is on no piece, the wheel stays
 * as it is.
 */
#include "track/WheelSpin.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "track/TrackCart.h"

namespace Halvorn::Track {

float WheelSpin::TurnDegrees(float speed, float seconds, float radius) {
    // Distance over circumference: 2 m/s for 0.1 s at radius 0.25 is 0.2 / 1.571 of a turn, about
    // 46 degrees. The radius must not be zero.
    return speed * seconds / (radius * 2 * engine::Scalar::PI) * 360.0f;
}

void WheelSpin::Start() {
    cart = GetComponentInParent<TrackCart>();
    if (!cart) {
        engine::Log::Warning("No parent TrackCart, cannot spin wheels");
        return;
    }
    rb = cart->GetComponent<engine::Rigidbody>();
}

void WheelSpin::Update() {
    TrackCart* c = cart.get();
    if (!c || !c->CurrentTrack()) return;
    engine::Transform* cartTransform = c->transform();
    // Signed, so a cart rolling backwards turns its wheels backwards.
    const float s = engine::Vec3::Dot(c->GetVelocityOnTrack(), cartTransform->forward());
    const float angle = TurnDegrees(s, engine::Time::deltaTime(), wheelRadius);
    transform()->SetRotation(engine::Quat::AngleAxis(angle, cartTransform->right()) * transform()->rotation());
}

namespace {
const auto registration = engine::RegisterComponent<WheelSpin>("WheelSpin").Field("wheelRadius", &WheelSpin::wheelRadius);
}

}  // namespace Halvorn::Track
