/*
 * Scales the orbit angle by frame time, so the rate holds at any frame rate: speed 90 over 0.02 s
 * turns 1.8 degrees. Without a target it stays put.
 */
#include "camera/RotateArroundCam.h"

#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void RotateArroundCam::Update() {
    if (!target) return;
    transform()->RotateAround(target->position(), engine::Vec3::up, speed * engine::Time::deltaTime());
}

namespace {
const auto registration = engine::RegisterComponent<RotateArroundCam>("RotateArroundCam")
                              .Field("target", &RotateArroundCam::target)
                              .Field("speed", &RotateArroundCam::speed);
}

}  // namespace Halvorn::Track
