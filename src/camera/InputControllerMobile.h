#pragma once
// Feeds the drag of the aim area to the RotationController on the same
// object. Of the areas only aim and shoot are read; the others are scene data.

#include "camera/TouchScreenVal.h"
#include "engine/object.h"

namespace Halvorn::Track {

class RotationController;

class InputControllerMobile : public engine::Behaviour {
public:
    engine::Ref<RotationController> RController;
    TouchScreenVal touchAim, touchShoot, touchZoom, touchJump, touchSwitch;
    float TouchSensMult = 0.05f;

    void Awake() override;
    void Start() override;
    void Update() override;
    // The interface pass: keeps the aim area placed and lets go of lifted fingers.
    void LateUpdate() override;
};

}  // namespace Halvorn::Track
