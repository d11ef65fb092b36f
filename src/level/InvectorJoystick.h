#pragma once
// The driver stick: a knob on the HUD that the player drags sideways to choose
// the branch at the next junction. It springs back when let go, publishes its
// deflection as two virtual input axes (right and up positive, -1 .. 1), and
// throws the junction that the throttle controller's currentTrackToSwitch
// names: pushed right to position 1, left to position 0. Pushing right at the
// first junction also ends the switch help.

#include "level/AxisOption.h"

#include "engine/input.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <memory>
#include <string>

namespace Halvorn::Track {

class InvectorJoystick : public engine::Behaviour,
                         public engine::ui::PointerDownHandler,
                         public engine::ui::PointerUpHandler,
                         public engine::ui::DragHandler {
public:
    // Beyond this local x (HUD units, relative to the knob's parent) a push throws a junction.
    static constexpr float kSwitchThreshold = 100.0f;
    // The least travel in HUD units: a HUD page narrower than the screen's
    // pixels (a portrait or 4:3 window) must still let the knob pass the threshold.
    static constexpr float kLeastTravel = 1.28f * kSwitchThreshold;

    // Level data gives it as a fraction of the screen width; from creation on
    // it is the knob's travel in pixels, at least kLeastTravel HUD units.
    float MovementRange = 100;
    AxisOption axesToUse = AxisOption::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    engine::Vector3 m_StartPos{0, 0, 0};
    bool m_UseX = false;
    bool m_UseY = false;
    std::shared_ptr<engine::VirtualAxis> m_HorizontalVirtualAxis;
    std::shared_ptr<engine::VirtualAxis> m_VerticalVirtualAxis;
    float localValueX = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnDrag(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
    void OnPointerDown(const engine::ui::PointerEventData&) override {}

    // The knob at `screenPoint` as a drag would put it, limited to the travel.
    void MoveKnobTowards(const engine::Vector2& screenPoint);
    // The knob back at rest.
    void Release();
    // After the window changed size: the rest place and the travel in pixels
    // worked out again for the new layout (the knob's place in the HUD stays).
    void FollowScreen();

private:
    void TakeScreen();
    void CreateVirtualAxes();
    void RemoveVirtualAxes();
    void UpdateVirtualAxes(const engine::Vector3& knob);
    void ChooseJunction();

    float rangeOfWidth_ = 0;           // the level data's fraction of the screen width
    engine::Vector3 restLocal_{0, 0, 0};  // the rest place in the parent's HUD units
    engine::Vector2 screen_{0, 0};     // the screen the pixel values were taken for
};

}  // namespace Halvorn::Track
