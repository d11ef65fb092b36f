/*
 * Turns touches inside a screen rectangle into a drag per frame. Initial places the rectangle,
 * OnDragDirectionMultiTouch claims a finger when it goes down and measures from a moving or fixed
 * anchor, and Update releases it. Read the drag before Draw in a frame, so a lifting finger's last
 * movement still counts. Without a current world, placing and dragging do nothing.
 */
#include "camera/TouchScreenVal.h"

#include "engine/input.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/uisystem.h"

namespace Halvorn::Track {

using engine::Vector2;

TouchScreenVal::TouchScreenVal() { Initial(); }

TouchScreenVal::TouchScreenVal(TouchPosition position, engine::Rect buttonArea)
    : Position(position), ButtonArea(buttonArea) {
    Initial();
}

void TouchScreenVal::Initial() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    auto& input = world->Get<engine::Input>();
    Initial(input.screenWidth(), input.screenHeight());
}

void TouchScreenVal::Initial(int width, int height) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float halfW = static_cast<float>(width / 2), halfH = static_cast<float>(height / 2);
    const engine::Rect& b = ButtonArea;
    // For the pixel anchors x and y are offsets from the anchored spot: with W 1000, width 200 and
    // x -20, the right-hand area starts at 780 and the centred one at 380.
    const float leftX = b.x, centreX = b.x + halfW - b.width / 2, rightX = W - b.width + b.x;
    const float topY = b.y, middleY = b.y + halfH - b.height / 2, bottomY = H - b.height + b.y;
    // MyPoint1 reads its fields as fractions instead: on a 1000-wide screen a width of 0.2 gives
    // 200 pixels. MiddleLeft ignores ButtonArea and takes 80% of each side from the top left
    // corner, 800 x 400 on a 1000 x 500 screen.
    switch (Position) {
        case TouchPosition::Top: AreaTouch = {centreX, topY, b.width, b.height}; break;
        case TouchPosition::Middle: AreaTouch = {centreX, middleY, b.width, b.height}; break;
        case TouchPosition::Bottom: AreaTouch = {centreX, bottomY, b.width, b.height}; break;
        case TouchPosition::TopLeft: AreaTouch = {leftX, topY, b.width, b.height}; break;
        case TouchPosition::TopRight: AreaTouch = {rightX, topY, b.width, b.height}; break;
        case TouchPosition::MiddleLeft: AreaTouch = {0, 0, 0.8f * W, 0.8f * H}; break;
        case TouchPosition::MiddleRight: AreaTouch = {rightX, middleY, b.width, b.height}; break;
        case TouchPosition::BottomLeft: AreaTouch = {leftX, bottomY, b.width, b.height}; break;
        case TouchPosition::BottomRight: AreaTouch = {rightX, bottomY, b.width, b.height}; break;
        // Both sides scale by the width, so a square stays square on any screen.
        case TouchPosition::MyPoint1: AreaTouch = {valx * W, valy * H, b.width * W, b.height * W}; break;
        // Neither computes a place, so AreaTouch keeps its earlier value.
        case TouchPosition::MyPoint2:
        case TouchPosition::MyPoint3: break;
    }
    buttonPositionInitial = AreaTouch.center();
}

void TouchScreenVal::Update() {
    engine::World* world = engine::World::Current();
    if (!world) return;
    for (const engine::Touch& t : world->Get<engine::Input>().touches())
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
            // Any lifted finger clears the press, but the id is dropped only for the tracked
            // finger. If that one is still down, its next sample inside the area sets IsPressed
            // again.
            IsPressed = false;
            if (t.fingerId == tempFingerId) tempFingerId = kNoFinger;
        }
    Initial();
}

void TouchScreenVal::Draw() {
    Update();
    Vector2 centre = AreaTouch.center();
    buttonPositionInitial += (centre - buttonPositionInitial) * (3.0f * engine::Time::deltaTime());
}

Vector2 TouchScreenVal::OnDragDirectionMultiTouch(bool fixdrag) {
    buttonPosition = buttonPositionInitial;
    Vector2 result{0, 0};
    engine::World* world = engine::World::Current();
    if (!world) return result;
    auto& input = world->Get<engine::Input>();
    const float H = static_cast<float>(input.screenHeight());
    for (const engine::Touch& t : input.touches()) {
        // Touch positions have y upwards, so it is flipped to match the area: at height 1080, 1000
        // becomes 80.
        Vector2 q{t.position.x, H - t.position.y};
        // A tracked finger outside the area yields no drag but keeps its id and anchor, so on
        // coming back it reports the whole distance from that anchor.
        if (!AreaTouch.Contains(q)) continue;
        if (t.phase == engine::TouchPhase::Began) {
            if (IsPressed) continue;
            // A press on a button or slider belongs to the interface, not to looking.
            if (!engine::ui::UISystem::Of(*world).RaycastAll(t.position).empty()) continue;
            tempFingerId = t.fingerId;
            // Both points start at the touch, so the view does not jump on the first frame.
            controllerPositionTemp = controllerPositionNext = q;
            buttonPosition = q;
            IsPressed = true;
        } else if (t.fingerId == tempFingerId) {
            controllerPositionNext = q;
            result = controllerPositionNext - controllerPositionTemp;
            // With the anchor at 0 and the finger at 40, the drag is 40 and the anchor moves to
            // 20; a resting finger then yields 20 and 10. Without fixdrag the anchor stays, and
            // the result is the total distance since the press.
            if (fixdrag) controllerPositionTemp = (controllerPositionTemp + controllerPositionNext) * 0.5f;
            buttonPosition = controllerPositionNext;
            IsPressed = true;
        }
    }
    return result;
}

}  // namespace Halvorn::Track

namespace engine {

// Stops at the first bad or unknown key and names it in the error; fields read before it are
// already written to out. Absent keys keep their values.
std::string FieldCodec<Halvorn::Track::TouchScreenVal>::Read(const Json& j, Halvorn::Track::TouchScreenVal& out,
                                                             LoadContext& ctx) {
    if (!j.is_object()) return "expected an object with Position, ButtonArea, valx, valy";
    for (const auto& [key, value] : j.items()) {
        std::string e;
        if (key == "Position") {
            e = FieldCodec<Halvorn::Track::TouchPosition>::Read(value, out.Position, ctx);
        } else if (key == "ButtonArea") {
            Vector4 r{0, 0, 0, 0};
            e = FieldCodec<Vector4>::Read(value, r, ctx);
            out.ButtonArea = {r.x, r.y, r.z, r.w};
        } else if (key == "valx") {
            e = FieldCodec<float>::Read(value, out.valx, ctx);
        } else if (key == "valy") {
            e = FieldCodec<float>::Read(value, out.valy, ctx);
        } else {
            e = "unknown field";
        }
        if (!e.empty()) return key + ": " + e;
    }
    // Placement depends on several fields and keys may come in any order, so it waits until all
    // are read.
    out.Initial();
    return {};
}

}  // namespace engine
