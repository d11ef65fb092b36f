#include "tramline/Autopilot.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "menu/MainMenu.h"
#include "menu/SceneNames.h"

#include <cmath>

namespace tramline {

using Halvorn::Track::MainMenu;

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
    if (CloseAdsAndPopUps(world, ui)) return;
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

bool Autopilot::CloseAdsAndPopUps(engine::World& world, engine::ui::UISystem& ui) {
    // A full-screen ad covers the HUD: wait for its close button, as a player does.
    const bool adUp = ui.IsVisible("HouseAdPicture");
    const char* close = adUp && ui.IsVisible("HouseAdClose")          ? "HouseAdClose"
                        : !adUp && ui.IsVisible("CoinsAddedClose") ? "CoinsAddedClose"
                                                                   : nullptr;
    if (close && world.clock().unscaledTime - lastActionAt_ >= 0.25) {
        engine::Log::Info("autopilot: tap {}", close);
        ui.Tap(close);
        lastActionAt_ = world.clock().unscaledTime;
    }
    return adUp || close;
}

void Autopilot::Act(engine::World& world, const char* element, float value) {
    engine::Log::Info("autopilot: {} to {}", element, value);
    engine::ui::UISystem::Of(world).SetSliderByDrag(element, value);
    lastActionAt_ = world.clock().unscaledTime;
}

}  // namespace tramline
