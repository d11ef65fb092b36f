/*
 * Turns by speed times frame time, so the default 10 degrees per second makes a full turn in 36
 * seconds.
 */
#include "camera/RotateObject.h"

#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void RotateObject::Update() { transform()->Rotate(engine::Vec3::up, speed * engine::Time::deltaTime()); }

namespace {
const auto registration = engine::RegisterComponent<RotateObject>("RotateObject").Field("speed", &RotateObject::speed);
}

}  // namespace Halvorn::Track
