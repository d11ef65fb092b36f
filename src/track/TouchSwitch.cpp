/*
 * Turns finger releases into junction switches. Update remembers where each finger went down, and
 * on release checks first that it hardly moved and then, through Hits, that the point lies on this
 * object.
 */
#include "track/TouchSwitch.h"

#include "track/TrackSwitcher.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/uisystem.h"
#include "engine/world.h"

namespace Halvorn::Track {

using namespace engine;

void TouchSwitch::Update() {
    auto& input = world().Get<Input>();
    for (const Touch& touch : input.touches()) {
        if (touch.phase == TouchPhase::Began) pressedAt_[touch.fingerId] = touch.position;
        if (touch.phase != TouchPhase::Ended) continue;
        auto pressed = pressedAt_.find(touch.fingerId);
        // A release whose press was not recorded is ignored, since there is no distance to
        // measure.
        if (pressed == pressedAt_.end()) continue;
        const bool tap = glm::distance(pressed->second, touch.position) <= kTapSlop;
        pressedAt_.erase(pressed);
        if (tap && switcher && Hits(touch.position)) switcher->Switch();
    }
    // Fingers that vanish without an Ended phase would otherwise leave their press positions
    // behind.
    if (input.touches().empty()) pressedAt_.clear();
}

bool TouchSwitch::Hits(const Vector2& screenPoint) const {
    if (!ui::UISystem::Of(world()).RaycastAll(screenPoint).empty()) return false;
    Camera* camera = Camera::main();
    auto& input = world().Get<Input>();
    // The size check also guards the divisions below, which turn pixels into fractions: 400 of 800
    // becomes 0.5.
    if (!camera || input.screenWidth() <= 0 || input.screenHeight() <= 0) return false;
    const float w = static_cast<float>(input.screenWidth()), h = static_cast<float>(input.screenHeight());
    const Vector3 direction = camera->ViewportPointToDirection({screenPoint.x / w, screenPoint.y / h}, w / h);
    RaycastHit hit;
    if (!Physics::Raycast(camera->transform()->position(), direction, hit, camera->farClipPlane)) return false;
    // The collider that was hit may sit on a child, so the search climbs the parents until it
    // meets this object.
    for (Transform* t = hit.transform(); t; t = t->parent())
        if (t == transform()) return true;
    return false;
}

}  // namespace Halvorn::Track

namespace {

using Halvorn::Track::TouchSwitch;

const auto touchSwitchRegistration =
    engine::RegisterComponent<TouchSwitch>("TouchSwitch").Field("switcher", &TouchSwitch::switcher);

}  // namespace
