#include "camera/PlayerCamera.h"

#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace Halvorn::Track {

void PlayerCamera::Update() {
    if (!Player) return;
    const float k = engine::Time::deltaTime() * damping;
    // Behind first, so that with both flags the front step has the last word.
    if (isBack) Step(-distance, -distance, k);
    if (isFront) Step(0.0f, 0.0f, k);
}

// The back step also takes `distance` off the roll, as degrees; level data
// tuned with that tilt, so it stays.
void PlayerCamera::Step(float zOffset, float rollOffset, float k) {
    engine::Transform* self = transform();
    engine::Transform* player = Player->transform();
    fromPos = self->position();
    toPos = {fromPos.x, fromPos.y, player->position().z + zOffset};
    self->SetPosition(engine::Vec3::Lerp(fromPos, toPos, k));
    engine::Vector3 own = self->eulerAngles();
    fromRot = player->rotation();
    toRot = engine::Quat::Euler(own.x, own.y, player->eulerAngles().z + rollOffset);
    self->SetRotation(engine::Quat::Lerp(fromRot, toRot, k));
}

namespace {
const auto registration = engine::RegisterComponent<PlayerCamera>("PlayerCamera")
                              .Field("Player", &PlayerCamera::Player)
                              .Field("distance", &PlayerCamera::distance)
                              .Field("damping", &PlayerCamera::damping)
                              .Field("isFront", &PlayerCamera::isFront)
                              .Field("isBack", &PlayerCamera::isBack);
}

}  // namespace Halvorn::Track
