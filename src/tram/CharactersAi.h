#pragma once
// A boarding passenger: walks its waypoints into the tram once enabled, then
// settles into its seat pose and plays an idle animation. Touching the tram's
// body volume makes the passenger ride with the tram from then on.

#include "tram/WaypointWalker.h"

namespace Halvorn::Track {

class CharactersAi : public WaypointWalker {
public:
    float currentRotationAngle = 0.0f;  // heading about the vertical, relative to the parent, once seated
    bool setToSeatPositionValues = false;
    engine::Vector3 seatPosition{0, 0, 0};  // relative to the parent
    int randomNum = 0;                      // the idle animation, fixed per passenger

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void WalkCharacter();
    void StartAnimation();
    // The idle trigger that `randomNum` chooses.
    static const char* IdleTrigger(int randomNum);

private:
    // The seat heading as a rotation, worked out again only when the angle changes.
    const engine::Quaternion& SeatRotation();
    bool seatRotationKnown_ = false;
    float seatRotationAngle_ = 0.0f;
    engine::Quaternion seatRotation_{1, 0, 0, 0};
};

}  // namespace Halvorn::Track
