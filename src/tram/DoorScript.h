#pragma once
// A sliding door: opens along its local x to `xPos` in 0.5 s and closes back
// to where it stood at creation in 1 s, with the tram's door sounds.

#include "engine/object.h"

namespace Halvorn::Track {

class DoorScript : public engine::Behaviour {
public:
    engine::Vector3 pos{0, 0, 0};  // closed position relative to the parent, taken at creation
    float xPos = 0.0f;             // open position along the local x axis
    float yPos = 0.0f;
    float zPos = 0.0f;

    void Awake() override;
    void OpenDoor();
    void CloseDoor();
};

}  // namespace Halvorn::Track
