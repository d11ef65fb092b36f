/*
 * Feeds a parsed script into the input and UI services, frame by frame. Each BeginFrame lifts the
 * keys pressed in the frame before, plays one queued touch step and then runs every action that
 * has come due. Taps, sliders and drags go to the UI at once, while a look only queues steps for
 * the frames that follow.
 */
#include "tramline/InputReplay.h"

#include "engine/input.h"
#include "engine/log.h"
#include "engine/uisystem.h"

#include <algorithm>

namespace tramline {

InputReplay::InputReplay(InputScript script) : actions_(std::move(script.actions)) {
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const InputAction& a, const InputAction& b) { return a.time < b.time; });
    // Lines that failed to parse are only logged; the good ones are still played.
    for (const std::string& e : script.errors) engine::Log::Error("input script {}", e);
}

void InputReplay::BeginFrame(engine::World& world) {
    auto& input = world.Get<engine::Input>();
    // Done before new actions run, so a key pressed again in this frame goes up and then down.
    for (engine::KeyCode key : keysDown_) input.FeedKey(key, false);
    keysDown_.clear();
    // A finger moves once a frame, as a device samples it.
    if (!lookSteps_.empty()) {
        const TouchStep step = lookSteps_.front();
        lookSteps_.pop_front();
        input.FeedTouch(kLookFinger, step.phase, step.position);
    }
    // An action at time T acts in the first frame that reaches T.
    const double now = world.clock().unscaledTime;
    while (next_ < actions_.size() && actions_[next_].time <= now + 1e-9) Run(world, actions_[next_++]);
}

void InputReplay::Run(engine::World& world, const InputAction& a) {
    if (a.action == "key") {
        const engine::KeyCode key = ScriptKey(a.object);
        world.Get<engine::Input>().FeedKey(key, true);
        keysDown_.push_back(key);
        return;
    }
    if (a.action == "look") return Look(world, a);
    auto& ui = engine::ui::UISystem::Of(world);
    // Looked up first so that the log can tell a missing object from one that refused the action.
    if (!ui.FindElement(a.object)) {
        engine::Log::Error("input script line {}: no UI object named '{}' at {:.3f} s", a.line, a.object, a.time);
        return;
    }
    bool ok = true;
    if (a.action == "slider")
        ok = ui.SetSliderByDrag(a.object, static_cast<float>(a.a));
    else if (a.action == "tap")
        ok = ui.Tap(a.object);
    else if (a.action == "drag")
        ok = ui.Drag(a.object, static_cast<float>(a.a), static_cast<float>(a.b));
    else if (a.action == "release")
        ok = ui.Release(a.object);
    if (!ok) engine::Log::Error("input script line {}: '{}' could not act on '{}'", a.line, a.action, a.object);
}

// From the middle of the screen, where the HUD leaves the view free; a drag
// still queued from an earlier line is finished first.
void InputReplay::Look(engine::World& world, const InputAction& a) {
    auto& input = world.Get<engine::Input>();
    const engine::Vector2 from{input.screenWidth() / 2.0f, input.screenHeight() / 2.0f};
    const engine::Vector2 by{static_cast<float>(a.a), static_cast<float>(a.b)};
    // One look takes ten frames: the touch, eight moves and the lift. With a DX of 80 the moves
    // stand at 10, 20 and so on up to 80 from the middle.
    lookSteps_.push_back({engine::TouchPhase::Began, from});
    for (int i = 1; i <= kLookFrames; ++i)
        lookSteps_.push_back({engine::TouchPhase::Moved, from + by * (static_cast<float>(i) / kLookFrames)});
    lookSteps_.push_back({engine::TouchPhase::Ended, from + by});
}

}  // namespace tramline
