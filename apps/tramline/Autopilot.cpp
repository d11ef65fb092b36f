#include "tramline/Autopilot.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "engine/prefs.h"
#include "level/GameManager.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"

#include <fmt/format.h>

#include <cmath>

namespace tramline {

using Halvorn::Track::GameManager;
namespace SceneNames = Halvorn::Track::SceneNames;

bool Autopilot::InLevel(engine::World& world) {
    const std::string scene = world.scenes().GetActiveScene()->name;
    const bool entered = scene != levelScene_;
    const bool leftLevel = entered && SceneNames::LevelNumber(levelScene_) > 0;
    levelScene_ = scene;
    const auto& o = GameManager::outcome;
    if (leftLevel && (o.completed() || o.failed())) {
        engine::Log::Info("autopilot: level {} {}{}", o.level, o.completed() ? "completed" : "failed",
                          o.failed() ? " (" + o.reason + ")" : fmt::format(" with {:.0f} s left", o.timeLeft));
        ++played_;
        if (o.failed()) result_ = false;
        else if (singleLevel || (levels > 0 && played_ >= levels)) result_ = true;
        if (result_) return false;
    }
    if (SceneNames::LevelNumber(scene) > 0) {
        if (entered)
            engine::Log::Info("autopilot: driving {} with tram {}", scene,
                              engine::Preferences::GetInt(Halvorn::Track::PrefKeys::CurrentTram));
        return true;
    }
    if (scene == SceneNames::Menu && !menu_.Step(world)) result_ = false;
    return false;
}

void Autopilot::BeginFrame(engine::World& world) {
    if (result_) return;
    if (!InLevel(world)) return;
    auto& ui = engine::ui::UISystem::Of(world);
    engine::GameObject* sliderObject = ui.FindElement("Verticle Slider");
    auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider || !slider->isActiveAndEnabled() || !slider->interactable) return;
    // A player needs a moment between two moves of the same finger.
    if (world.clock().unscaledTime - lastActionAt_ < 0.25) return;
    float middle = (slider->minValue + slider->maxValue) * 0.5f;
    if (ui.IsVisible("HandAccel")) {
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
