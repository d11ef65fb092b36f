#include "tramline/Autopilot.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "engine/uisystem.h"
#include "level/GameManager.h"
#include "engine/prefs.h"
#include "menu/MainMenu.h"
#include "menu/PrefKeys.h"
#include "menu/TramSelection.h"
#include "menu/SceneNames.h"

#include <fmt/format.h>

#include <cmath>

namespace tramline {

using Halvorn::Track::GameManager;
using Halvorn::Track::MainMenu;
namespace SceneNames = Halvorn::Track::SceneNames;

namespace {
// A player needs a moment between two moves, and a page its entrance.
constexpr double kActionGap = 0.25;
constexpr double kPageSettle = 1.3;
}  // namespace

void Autopilot::BeginFrame(engine::World& world) {
    if (result_) return;
    const std::string& scene = world.scenes().GetActiveScene()->name;
    const bool sceneChanged = scene != lastScene_;
    const bool leftLevel = SceneNames::LevelNumber(lastScene_) > 0 && sceneChanged;
    lastScene_ = scene;
    if (leftLevel && (GameManager::outcome.completed() || GameManager::outcome.failed())) {
        const auto& o = GameManager::outcome;
        engine::Log::Info("autopilot: level {} {}{}", o.level, o.completed() ? "completed" : "failed",
                          o.failed() ? " (" + o.reason + ")" : fmt::format(" with {:.0f} s left", o.timeLeft));
        OnLevelEnded(o.completed());
        if (result_) return;
    }
    if (sceneChanged && SceneNames::LevelNumber(scene) > 0)
        engine::Log::Info("autopilot: driving {} with tram {}", scene,
                          engine::Preferences::GetInt(Halvorn::Track::PrefKeys::CurrentTram));
    if (SceneNames::LevelNumber(scene) > 0) Drive(world);
    else if (scene == SceneNames::Menu) UseMenu(world);
}

void Autopilot::OnLevelEnded(bool completed) {
    if (!completed) {
        result_ = false;
        return;
    }
    ++completed_;
    if (singleLevel || (levels > 0 && completed_ >= levels)) result_ = true;
}

void Autopilot::Drive(engine::World& world) {
    auto& ui = engine::ui::UISystem::Of(world);
    engine::GameObject* sliderObject = ui.FindElement("Verticle Slider");
    auto* slider = sliderObject ? sliderObject->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider || !slider->isActiveAndEnabled() || !slider->interactable) return;
    if (world.clock().unscaledTime - lastActionAt_ < kActionGap) return;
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

void Autopilot::UseMenu(engine::World& world) {
    MainMenu* menu = MainMenu::_instance;
    if (!menu) return;
    const double now = world.clock().unscaledTime;
    int page = menu->OpenPage();
    if (page != lastPage_) {
        lastPage_ = page;
        pageSince_ = now;
    }
    if (!MainMenu::canClick || now - pageSince_ < kPageSettle || now - lastActionAt_ < kActionGap) return;
    switch (page) {
    case MainMenu::MenuPage: Tap(world, "playButton"); break;
    case MainMenu::TramSelectionPage: {
        // Keep the player's tram: step to the one chosen last, then drive it.
        auto* garage = Halvorn::Track::TramSelection::_instance;
        int wanted = engine::Preferences::GetInt(Halvorn::Track::PrefKeys::CurrentTram);
        if (garage && garage->indx < wanted && garage->indx + 1 < garage->tramCount()) Tap(world, "nextTramBtn");
        else Tap(world, "continueBtn");
        break;
    }
    case MainMenu::LevelSelectionPage: {
        std::string button = NewestOpenLevelButton(world);
        if (button.empty()) {
            engine::Log::Error("autopilot: no open level to play");
            result_ = false;
        } else {
            Tap(world, button);
        }
        break;
    }
    case MainMenu::LevelCompletePage: Tap(world, "nextBtn"); break;
    case MainMenu::LevelFailedPage: Tap(world, "retry"); break;
    default: Tap(world, "backToMenu"); break;
    }
}

std::string Autopilot::NewestOpenLevelButton(engine::World& world) const {
    auto& ui = engine::ui::UISystem::Of(world);
    for (int n = SceneNames::LevelCount; n >= SceneNames::FirstLevel; --n) {
        std::string name = fmt::format("Level{}Btn", n);
        engine::GameObject* button = ui.FindElement(name);
        if (!button) continue;
        engine::Transform* lock = button->transform()->Find("Lock");
        if (!lock || !engine::ui::UISystem::IsVisible(*lock->gameObject())) return name;
    }
    return {};
}

bool Autopilot::Tap(engine::World& world, const std::string& element) {
    engine::Log::Info("autopilot: tap {}", element);
    lastActionAt_ = world.clock().unscaledTime;
    return engine::ui::UISystem::Of(world).Tap(element);
}

void Autopilot::Act(engine::World& world, const char* element, float value) {
    engine::Log::Info("autopilot: {} to {}", element, value);
    engine::ui::UISystem::Of(world).SetSliderByDrag(element, value);
    lastActionAt_ = world.clock().unscaledTime;
}

}  // namespace tramline
