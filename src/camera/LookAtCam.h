#pragma once
// Keeps the camera looking at the tram model; the failure paths enable it on
// the level camera so that it watches the crash.

#include "engine/object.h"

namespace engine {
class Transform;
}

namespace Halvorn::Track {

class LookAtCam : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;

    void Start() override;
    // After tweens and the touch-look rotation, so the crash stays in view.
    void LateUpdate() override;
};

}  // namespace Halvorn::Track
