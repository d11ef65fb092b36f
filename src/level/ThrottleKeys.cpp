/*
 * Moves the throttle slider at a steady rate while one arrow key is held, and pins it to the
 * middle of its range when a step would reach or cross it. heldAtMiddle_ then blocks movement
 * until a frame in which both keys are up.
 */
#include "level/ThrottleKeys.h"

#include "engine/input.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/ui.h"
#include "menu/SceneVocabulary.h"

namespace Halvorn::Track {

void ThrottleKeys::Update() {
    auto& input = world().Get<engine::Input>();
    bool up = input.GetKey(engine::KeyCode::UpArrow), down = input.GetKey(engine::KeyCode::DownArrow);
    if (!up && !down) {
        heldAtMiddle_ = false;
        return;
    }
    if (up == down || heldAtMiddle_) return;
    engine::GameObject* g = engine::GameObject::Find(SceneVocabulary::ThrottleSlider);
    auto* slider = g ? g->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider || !slider->isActiveAndEnabled() || !slider->interactable) return;
    // The player acts in real time, also while the game's time stands still.
    float step = unitsPerSecond * engine::Time::unscaledDeltaTime() * (up ? 1.0f : -1.0f);
    float middle = (slider->minValue + slider->maxValue) * 0.5f;
    float from = slider->value(), to = slider->ClampValue(from + step);
    // With a range of 0 to 100, a step from 49.5 to 50.5 is cut to 50. A press that starts at
    // exactly 50 meets neither condition and moves away freely.
    if ((from < middle && to >= middle) || (from > middle && to <= middle)) {
        to = middle;
        heldAtMiddle_ = true;
    }
    slider->SetValue(to);
}

namespace {
const auto registration =
    engine::RegisterComponent<ThrottleKeys>("ThrottleKeys").Field("unitsPerSecond", &ThrottleKeys::unitsPerSecond);
}

}  // namespace Halvorn::Track
