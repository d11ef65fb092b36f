#include "tram/WheelRot.h"

#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void WheelRot::wheelRot() {
    baseNum += 1.0f;
    wheelSpeed = engine::Scalar::Clamp(wheelSpeed, -0.4f, 0.4f);
    TotalSpeed = maxSpeed * wheelSpeed;
    // Every wheel gets the same world rotation, and a tram's wheels share one
    // parent: the angle and the parent's inverse are worked out once, not per
    // wheel. Setting a wheel never moves its parent, so the cached inverse
    // stays valid for the rest of the loop.
    const engine::Quaternion spin = engine::Quat::Euler(baseNum * TotalSpeed, 0.0f, 0.0f);
    engine::Transform* lastParent = nullptr;
    engine::Quaternion local = spin;
    for (auto& w : wheels) {
        if (!w) continue;
        engine::Transform* t = w->transform();
        engine::Transform* parent = t->parent();
        if (!parent) {
            t->SetLocalRotation(spin);
            if (t == lastParent) lastParent = nullptr;
            continue;
        }
        if (parent != lastParent) {
            local = engine::Quat::Inverse(parent->rotation()) * spin;
            lastParent = parent;
        }
        t->SetLocalRotation(local);
        if (t == lastParent) lastParent = nullptr;
    }
}

namespace {
const auto registration = engine::RegisterComponent<WheelRot>("WheelRot")
                              .Field("wheelSpeed", &WheelRot::wheelSpeed)
                              .Field("wheels", &WheelRot::wheels)
                              .Field("maxSpeed", &WheelRot::maxSpeed);
}

}  // namespace Halvorn::Track
