#include "tram/WaypointWalker.h"

#include "engine/time.h"
#include "engine/transform.h"

namespace Halvorn::Track {

using engine::Vector3;

void WaypointWalker::TakeControllers() {
    characterAnimator = GetComponent<engine::Animator>();
    character = GetComponent<engine::CharacterController>();
}

void WaypointWalker::WalkFrame() {
    if (!WalkOver()) patrol();
    // A looping walk wraps in the frame it passes its last waypoint, so it is
    // never over (unless there is nothing to walk).
    if (WalkOver() && loop) currentWaypoint = 0;
}

void WaypointWalker::patrol() {
    engine::GameObject* marker = waypoint[static_cast<size_t>(currentWaypoint)].get();
    Vector3 own = transform()->position();
    // A marker destroyed under the walk counts as reached, so the walk goes on.
    Vector3 target = marker ? marker->transform()->position() : own;
    target.y = own.y;
    Vector3 offset = target - own;
    const float now = engine::Time::time();
    if (engine::Vec3::Magnitude(offset) < 0.5f) {
        if (curTime == 0.0f) curTime = now;
        if (now - curTime >= pauseDuration) {
            curTime = 0.0f;
            ++currentWaypoint;
        }
        return;
    }
    const float dt = engine::Time::deltaTime();
    engine::Quaternion look = engine::Quat::LookRotation(offset);
    transform()->SetRotation(engine::Quat::Slerp(transform()->rotation(), look, dt * dampingLook));
    MoveBy(engine::Vec3::Normalized(offset) * patrolSpeed * dt);
}

void WaypointWalker::MoveBy(const Vector3& motion) {
    // Without a controller the passenger walks through everything.
    if (engine::CharacterController* c = character.get(); c && c->isActiveAndEnabled())
        c->Move(motion);
    else
        transform()->SetPosition(transform()->position() + motion);
}

void WaypointWalker::Fire(const char* trigger) {
    if (engine::Animator* a = characterAnimator.get()) a->SetTrigger(trigger);
}

}  // namespace Halvorn::Track
