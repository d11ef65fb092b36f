/*
 * Lets keyboard and gamepad work the same on-screen controls as touch. Each frame Update reduces
 * the held inputs to one direction and moves the joystick's knob with it, using pushing_, the
 * direction of the frame before, to notice a release. The camera and pause keys then call the
 * UiController on the same object.
 */
#include "level/HudKeys.h"

#include "engine/input.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "level/InvectorJoystick.h"
#include "level/UiController.h"

namespace Halvorn::Track {

using engine::KeyCode;

int HudKeys::PushDirection() const {
    const auto& input = world().Get<engine::Input>();
    const float stick = input.GetAxisRaw("Gamepad LeftX");
    const bool right = input.GetKey(KeyCode::RightArrow) || input.GetKey(KeyCode::GamepadRightShoulder) ||
                       input.GetKey(KeyCode::GamepadDPadRight) || stick > stickDeadZone;
    const bool left = input.GetKey(KeyCode::LeftArrow) || input.GetKey(KeyCode::GamepadLeftShoulder) ||
                      input.GetKey(KeyCode::GamepadDPadLeft) || stick < -stickDeadZone;
    // Left and right held together cancel out to 0, just like neither.
    return right == left ? 0 : (right ? 1 : -1);
}

void HudKeys::PushStick(int direction) {
    auto* stick = gameObject()->GetComponentInChildren<InvectorJoystick>();
    if (!stick || !stick->isActiveAndEnabled()) return;
    if (direction == 0) {
        stick->Release();
        return;
    }
    stick->FollowScreen();
    const engine::Vector3& rest = stick->m_StartPos;
    // Aims a full MovementRange from rest: with rest.x 200 and a range of 100, left gives 100 and
    // right 300.
    stick->MoveKnobTowards({rest.x + static_cast<float>(direction) * stick->MovementRange, rest.y});
}

void HudKeys::Update() {
    const auto& input = world().Get<engine::Input>();
    const int direction = PushDirection();
    // Held keys push again every frame, as a finger held past the threshold does.
    if (direction != 0 || pushing_ != 0) PushStick(direction);
    // Kept for the next frame, so letting go calls Release once and idle frames leave the stick to
    // touch.
    pushing_ = direction;

    auto* hud = GetComponent<UiController>();
    if (!hud) return;
    if (input.GetKeyDown(KeyCode::C) || input.GetKeyDown(KeyCode::GamepadY)) hud->ChangeCam();
    if (input.GetKeyDown(KeyCode::P) || input.GetKeyDown(KeyCode::Escape) || input.GetKeyDown(KeyCode::GamepadStart))
        hud->_PauseGame();
}

}  // namespace Halvorn::Track

namespace {
const auto registration = engine::RegisterComponent<Halvorn::Track::HudKeys>("HudKeys")
                              .Field("stickDeadZone", &Halvorn::Track::HudKeys::stickDeadZone);
}
