#include "tram/WheelRot.h"

#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

namespace {
// Quat::Euler(degrees, 0, 0) without its two turns by zero: those are the
// identity to the bit, so the product, and the rotation, are the same.
engine::Quaternion PitchOnly(float degrees) {
    return engine::Quat::identity * engine::Quat::AngleAxis(degrees, engine::Vec3::right) * engine::Quat::identity;
}
}  // namespace

void WheelRot::wheelRot() {
    baseNum += 1.0f;
    wheelSpeed = engine::Scalar::Clamp(wheelSpeed, -0.4f, 0.4f);
    TotalSpeed = maxSpeed * wheelSpeed;
    // Relative to the parent: a rotation set in world space would hold the
    // discs square to the world while the car turns under them in a bend.
    const engine::Quaternion spin = PitchOnly(baseNum * TotalSpeed);
    for (auto& w : wheels)
        if (w) w->transform()->SetLocalRotation(spin);
}

namespace {
const auto registration = engine::RegisterComponent<WheelRot>("WheelRot")
                              .Field("wheelSpeed", &WheelRot::wheelSpeed)
                              .Field("wheels", &WheelRot::wheels)
                              .Field("maxSpeed", &WheelRot::maxSpeed);
}

}  // namespace Halvorn::Track
