/*
 * Turns a drag on the HUD knob into an offset from its rest place, held within the travel. A drag
 * and a release take the same path: bring the pixel values up to date, place the knob, publish its
 * deflection to the virtual axes, then test its local x against the junction threshold. The rest
 * place and travel are cached in pixels for one screen size, so these steps begin with
 * FollowScreen. Awake has to run before OnEnable, because the flags it sets decide which axes are
 * created.
 */
#include "level/InvectorJoystick.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/UiController.h"
#include "track/SpeedControl.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

using engine::Vector3;

void InvectorJoystick::Awake() {
    // Saved before TakeScreen overwrites MovementRange with pixels; without the copy, a later
    // resize would multiply a pixel value by the width again.
    rangeOfWidth_ = MovementRange;
    restLocal_ = transform()->localPosition();
    TakeScreen();
    localValueX = transform()->localPosition().x;
    m_UseX = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyHorizontal;
    m_UseY = axesToUse == AxisOption::Both || axesToUse == AxisOption::OnlyVertical;
}

void InvectorJoystick::TakeScreen() {
    const auto& input = world().Get<engine::Input>();
    screen_ = {static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
    engine::Transform* parent = transform()->parent();
    // The rest place is stored in the parent's units and converted afresh here, so it follows the
    // parent when a new layout moves or scales it.
    m_StartPos = parent ? parent->TransformPoint(restLocal_) : restLocal_;
    auto* rect = GetComponent<engine::ui::UIRect>();
    engine::ui::Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    const float pixelsPerUnit = canvas ? canvas->scaleFactor() : 1.0f;
    // With a fraction of 0.1 and a canvas scale of 1, a 1920 pixel screen gives max(192, 128) =
    // 192 pixels; an 800 pixel one gives max(80, 128) = 128, still beyond the threshold of 100.
    MovementRange = std::max(rangeOfWidth_ * screen_.x, kLeastTravel * pixelsPerUnit);
}

void InvectorJoystick::FollowScreen() {
    const auto& input = world().Get<engine::Input>();
    if (screen_.x != static_cast<float>(input.screenWidth()) || screen_.y != static_cast<float>(input.screenHeight()))
        TakeScreen();
}

// The axes are registered whenever the stick is enabled, not only when it is
// created: the HUD is hidden during every station stop, and a stick that lost
// its axes then would publish nothing for the rest of the level.
void InvectorJoystick::OnEnable() { CreateVirtualAxes(); }

void InvectorJoystick::OnDisable() {
    // A finger still on the knob when the HUD hides never sends its release.
    FollowScreen();
    // The knob is put back without UpdateVirtualAxes, so hiding the HUD publishes no deflection
    // and throws no junction.
    transform()->SetPosition(m_StartPos);
    RemoveVirtualAxes();
}

void InvectorJoystick::CreateVirtualAxes() {
    auto& input = world().Get<engine::Input>();
    // An axis already held is kept, so a second call does not register it again.
    if (m_UseX && !m_HorizontalVirtualAxis) m_HorizontalVirtualAxis = input.CreateVirtualAxis(horizontalAxisName);
    if (m_UseY && !m_VerticalVirtualAxis) m_VerticalVirtualAxis = input.CreateVirtualAxis(verticalAxisName);
}

void InvectorJoystick::RemoveVirtualAxes() {
    auto& input = world().Get<engine::Input>();
    if (m_HorizontalVirtualAxis) input.UnRegisterVirtualAxis(horizontalAxisName);
    if (m_VerticalVirtualAxis) input.UnRegisterVirtualAxis(verticalAxisName);
    m_HorizontalVirtualAxis.reset();
    m_VerticalVirtualAxis.reset();
}

void InvectorJoystick::OnDrag(const engine::ui::PointerEventData& e) { MoveKnobTowards(e.position); }

void InvectorJoystick::OnPointerUp(const engine::ui::PointerEventData&) { Release(); }

void InvectorJoystick::MoveKnobTowards(const engine::Vector2& screenPoint) {
    FollowScreen();
    Vector3 offset{0, 0, 0};
    // Fractions of a pixel are cut towards zero: 12.7 becomes 12 and -12.7 becomes -12. An axis
    // not in use keeps offset 0, which holds the knob on its line.
    if (m_UseX) offset.x = std::trunc(screenPoint.x - m_StartPos.x);
    if (m_UseY) offset.y = std::trunc(screenPoint.y - m_StartPos.y);
    const float length = engine::Vec3::Magnitude(offset);
    // Shortens the offset without turning it: with a travel of 100, (300, 400) has length 500 and
    // becomes (60, 80).
    if (length > MovementRange && length > 0) offset = offset * (MovementRange / length);
    const Vector3 knob = m_StartPos + offset;
    transform()->SetPosition(knob);
    UpdateVirtualAxes(knob);
}

void InvectorJoystick::Release() {
    FollowScreen();
    transform()->SetPosition(m_StartPos);
    UpdateVirtualAxes(m_StartPos);
}

void InvectorJoystick::UpdateVirtualAxes(const Vector3& knob) {
    // The two sign changes make right and up positive. With a travel of 100, a knob 50 pixels to
    // the right gives delta.x = -0.5 and publishes 0.5; 50 pixels up gives delta.y = 0.5 after the
    // flip.
    Vector3 delta = m_StartPos - knob;
    delta.y = -delta.y;
    if (MovementRange != 0) delta = delta * (1.0f / MovementRange);
    if (m_UseX && m_HorizontalVirtualAxis) m_HorizontalVirtualAxis->Update(-delta.x);
    if (m_UseY && m_VerticalVirtualAxis) m_VerticalVirtualAxis->Update(delta.y);
    ChooseJunction();
}

// Compares the local x, not pixels, so the threshold means the same at any window size. It runs on
// each drag event, so a knob held past the threshold and still moving repeats the switch calls.
// With no controller the push changes nothing.
void InvectorJoystick::ChooseJunction() {
    SpeedControl* control = UiController::Control();
    const float x = transform()->localPosition().x;
    if (x > kSwitchThreshold) {
        engine::Log::Info("taking right");
        if (control && control->currentTrackToSwitch == 1) {
            GameManager* gm = GameManager::_instance;
            if (gm && gm->firstSwitchHelp) {
                gm->EndSwitchHelp();
                control->SwitchTrack1();
            }
            control->SwitchTrack1();
        }
        if (control && control->currentTrackToSwitch == 2) control->SwitchSecondTrack1();
    } else if (x < -kSwitchThreshold) {
        engine::Log::Info("taking left");
        if (control && control->currentTrackToSwitch == 1) control->SwitchTrack0();
        if (control && control->currentTrackToSwitch == 2) control->SwitchSecondTrack0();
    } else {
        engine::Log::Info("going straight");
    }
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::InvectorJoystick;

const auto registration = engine::RegisterComponent<InvectorJoystick>("InvectorJoystick")
    .Field("MovementRange", &InvectorJoystick::MovementRange)
    .Field("axesToUse", &InvectorJoystick::axesToUse)
    .Field("horizontalAxisName", &InvectorJoystick::horizontalAxisName)
    .Field("verticalAxisName", &InvectorJoystick::verticalAxisName);

}  // namespace
