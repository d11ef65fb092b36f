#include "tram/WheelRot.h"

#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void WheelRot::wheelRot() {
    baseNum += 1.0f;
    wheelSpeed = engine::Scalar::Clamp(wheelSpeed, -0.4f, 0.4f);
    TotalSpeed = maxSpeed * wheelSpeed;
    for (auto& w : wheels)
        if (w) w->transform()->SetRotation(engine::Quat::Euler(baseNum * TotalSpeed, 0.0f, 0.0f));
}

namespace {
const auto registration = engine::RegisterComponent<WheelRot>("WheelRot")
                              .Field("wheelSpeed", &WheelRot::wheelSpeed)
                              .Field("wheels", &WheelRot::wheels)
                              .Field("maxSpeed", &WheelRot::maxSpeed);
}

}  // namespace Halvorn::Track
