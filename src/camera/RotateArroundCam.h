#pragma once
// An orbit camera: turns about the vertical world axis through its target.

#include "engine/object.h"

namespace engine {
class Transform;
}

namespace Halvorn::Track {

class RotateArroundCam : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float speed = 0.0f;  // degrees per second

    void Update() override;
};

}  // namespace Halvorn::Track
