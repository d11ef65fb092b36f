#pragma once
// A passenger walking a hand-placed list of waypoints at a steady pace: the
// walk step the boarding and the alighting passengers share.

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/physics.h"

#include <vector>

namespace Halvorn::Track {

class WaypointWalker : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> waypoint;
    float patrolSpeed = 3.0f;
    bool loop = true;
    float dampingLook = 6.0f;
    float pauseDuration = 0.0f;
    float curTime = 0.0f;  // arrival time at the current waypoint; 0 while not arrived
    int currentWaypoint = 0;
    engine::Ref<engine::CharacterController> character;
    engine::Ref<engine::Animator> characterAnimator;
    bool isMoving = false;

    bool WalkOver() const { return currentWaypoint >= static_cast<int>(waypoint.size()); }

protected:
    // Takes the object's own controllers.
    void TakeControllers();
    // One frame of walking towards the current waypoint, horizontally.
    void patrol();
    // The walk part of every frame: a step, or back to the first waypoint.
    void WalkFrame();
    void Fire(const char* trigger);

private:
    void MoveBy(const engine::Vector3& motion);
};

}  // namespace Halvorn::Track
