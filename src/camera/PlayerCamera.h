#pragma once
// A camera that keeps its own x and y and slides along the world z axis with
// the player, in front of it or behind it, turning with the player's rotation.

#include "engine/object.h"

namespace Halvorn::Track {

class PlayerCamera : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Player;
    float distance = 0.0f;
    float damping = 0.0f;
    bool isFront = true;
    bool isBack = false;

    engine::Vector3 fromPos{0, 0, 0}, toPos{0, 0, 0};
    engine::Quaternion fromRot{1, 0, 0, 0}, toRot{1, 0, 0, 0};

    void Update() override;

private:
    void Step(float zOffset, float rollOffset, float k);
};

}  // namespace Halvorn::Track
