#include "tramline/Autopilot.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/transform.h"
#include "engine/uisystem.h"
#include "level/AiTramAnimation.h"
#include "menu/MainMenu.h"
#include "menu/SceneNames.h"

#include <cmath>

namespace tramline {

using Halvorn::Track::MainMenu;

namespace {

// An AI tram in sight that is still moving: a driver waits for it to pass.
bool AiTramOnItsWay(engine::World& world) {
    engine::GameObject* lead = world.Find("Cart1");
    if (!lead) return false;
    for (auto* ai : world.FindObjectsOfType<Halvorn::Track::AiTramAnimation>())
        if (ai->speed > 0 &&
            engine::Vec3::Distance(ai->transform()->position(), lead->transform()->position()) < Autopilot::kAiTramSight)
            return true;
    return false;
}

}  // namespace

void Autopilot::BeginFrame(engine::World& world) {
    if (result_) return;
    const std::string& scene = world.scenes().GetActiveScene()->name;
    if (levelScene_.empty()) levelScene_ = scene;
    if (scene == Halvorn::Track::SceneNames::Menu) {
        result_ = MainMenu::fromLevelComplete && !MainMenu::fromLevelFailed;
        engine::Log::Info("autopilot: level {}", *result_ ? "completed" : "failed");
        return;
    }
    auto& ui = engine::ui::UISystem::Of(world);
    engine::GameObject* sliderObject = ui.FindElement("Verticle Slider");
    auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider || !slider->isActiveAndEnabled() || !slider->interactable) return;
    // A player needs a moment between two moves of the same finger.
    if (world.clock().unscaledTime - lastActionAt_ < 0.25) return;
    float middle = (slider->minValue + slider->maxValue) * 0.5f;
    if (AiTramOnItsWay(world)) {
        if (slider->value() != slider->minValue) Act(world, "Verticle Slider", slider->minValue);
    } else if (ui.IsVisible("HandAccel")) {
        if (slider->value() != middle) Act(world, "Verticle Slider", middle);
    } else if (ui.IsVisible("HandStop")) {
        if (slider->value() != slider->minValue) Act(world, "Verticle Slider", slider->minValue);
    } else if (ui.IsVisible("TimerText") && slider->value() < cruise * 0.5f) {
        // Driving with the throttle down: after a station stop, or at the start
        // of a level without help hands.
        Act(world, "Verticle Slider", std::min(cruise, slider->maxValue));
    }
}

void Autopilot::Act(engine::World& world, const char* element, float value) {
    engine::Log::Info("autopilot: {} to {}", element, value);
    engine::ui::UISystem::Of(world).SetSliderByDrag(element, value);
    lastActionAt_ = world.clock().unscaledTime;
}

}  // namespace tramline
