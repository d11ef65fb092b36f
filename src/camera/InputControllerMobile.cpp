/*
 * Reads the touch areas in Update and hands the scaled aim drag to the controller found in Awake;
 * LateUpdate then releases lifted fingers. Without a controller the areas are still read, so their
 * tracking goes on.
 */
#include "camera/InputControllerMobile.h"

#include "camera/RotationController.h"
#include "engine/device.h"
#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Track {

void InputControllerMobile::Awake() { RController = GetComponent<RotationController>(); }

void InputControllerMobile::Start() { world().Get<engine::Device>().SetTargetFrameRate(60); }

void InputControllerMobile::Update() {
    engine::Vector2 d = touchAim.OnDragDirectionMultiTouch(true);
    // Run for its side effect: it keeps that area's finger tracking current.
    touchShoot.OnDragDirectionMultiTouch(true);
    // Area y grows downwards, so it is negated to make an upward drag raise the vertical angle. At
    // the default factor a drag of (20, 10) becomes (1, -0.5).
    if (RController) RController->Aim(engine::Vector2{d.x, -d.y} * TouchSensMult);
}

void InputControllerMobile::LateUpdate() { touchAim.Draw(); }

namespace {
const auto registration = engine::RegisterComponent<InputControllerMobile>("InputControllerMobile")
                              .Field("touchAim", &InputControllerMobile::touchAim)
                              .Field("touchShoot", &InputControllerMobile::touchShoot)
                              .Field("touchZoom", &InputControllerMobile::touchZoom)
                              .Field("touchJump", &InputControllerMobile::touchJump)
                              .Field("touchSwitch", &InputControllerMobile::touchSwitch)
                              .Field("TouchSensMult", &InputControllerMobile::TouchSensMult);
}

}  // namespace Halvorn::Track
