/*
 * Pushes one chosen body on each frame in which it is close enough, and does nothing while no body
 * is set.
 */
#include "track/ReverseForce.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void ReverseForce::Update() {
    engine::Rigidbody* body = thingToReverse.get();
    if (!body) return;
    // The comparison is strict, so the default distance of 0 never triggers.
    if (engine::Vec3::Distance(body->transform()->position(), transform()->position()) < triggerDistance)
        body->AddForce(force);
}

namespace {
const auto registration = engine::RegisterComponent<ReverseForce>("ReverseForce")
                              .Field("thingToReverse", &ReverseForce::thingToReverse)
                              .Field("triggerDistance", &ReverseForce::triggerDistance)
                              .Field("force", &ReverseForce::force);
}

}  // namespace Halvorn::Track
