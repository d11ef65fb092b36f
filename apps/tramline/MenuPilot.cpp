/*
 * Plays through the menu by tapping one button at a time, chosen from the page that is open. The
 * caller runs Step repeatedly; it notes when the page changed, waits until the menu accepts clicks
 * and both delays have passed, then taps by element name. Step also returns true while it waits or
 * when there is no menu, and false only when the level page offers no open level.
 */
#include "tramline/MenuPilot.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/transform.h"
#include "engine/uisystem.h"
#include "menu/MainMenu.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"
#include "menu/TramSelection.h"

#include <fmt/format.h>

namespace tramline {

using Halvorn::Track::MainMenu;

namespace {
// A player needs a moment between two presses, and a page its entrance.
constexpr double kActionGap = 0.25;
// Counted in unscaled seconds from the look that noticed the new page: noticed at 10.0, the first
// tap comes at 11.3 at the earliest, and further taps on that page are held apart by kActionGap.
constexpr double kPageSettle = 1.3;
}  // namespace

bool MenuPilot::Step(engine::World& world) {
    MainMenu* menu = MainMenu::_instance;
    if (!menu) return true;
    const double now = world.clock().unscaledTime;
    int page = menu->OpenPage();
    if (page != lastPage_) {
        lastPage_ = page;
        pageSince_ = now;
    }
    if (!MainMenu::canClick || now - pageSince_ < kPageSettle || now - lastActionAt_ < kActionGap) return true;
    switch (page) {
    case MainMenu::MenuPage:
        Tap(world, "playButton");
        break;
    case MainMenu::TramSelectionPage: {
        // Keep the player's tram: step to the one chosen last, then drive it.
        auto* garage = Halvorn::Track::TramSelection::_instance;
        int wanted = engine::Preferences::GetInt(Halvorn::Track::PrefKeys::CurrentTram);
        // Steps forward only, one tram per tap: from 0 with 2 wanted it taps next twice, then
        // continue. The tramCount check stops at the last tram if the saved number is too high.
        if (garage && garage->indx < wanted && garage->indx + 1 < garage->tramCount())
            Tap(world, "nextTramBtn");
        else
            Tap(world, "continueBtn");
        break;
    }
    case MainMenu::LevelSelectionPage: {
        std::string button = NewestOpenLevelButton(world);
        if (button.empty()) {
            engine::Log::Error("autopilot: no open level to play");
            return false;
        }
        Tap(world, button);
        break;
    }
    case MainMenu::LevelCompletePage:
        Tap(world, "nextBtn");
        break;
    case MainMenu::LevelFailedPage:
        Tap(world, "retry");
        break;
    default:
        Tap(world, "backToMenu");
        break;
    }
    return true;
}

std::string MenuPilot::NewestOpenLevelButton(engine::World& world) const {
    auto& ui = engine::ui::UISystem::Of(world);
    for (int n = Halvorn::Track::SceneNames::LevelCount; n >= Halvorn::Track::SceneNames::FirstLevel; --n) {
        std::string name = fmt::format("Level{}Btn", n);
        engine::GameObject* button = ui.FindElement(name);
        if (!button) continue;
        engine::Transform* lock = button->transform()->Find("Lock");
        // A level is open when its button has no Lock child or the lock is not visible. Counting
        // down makes the first match the newest.
        if (!lock || !engine::ui::UISystem::IsVisible(*lock->gameObject())) return name;
    }
    return {};
}

void MenuPilot::Tap(engine::World& world, const std::string& element) {
    engine::Log::Info("autopilot: tap {}", element);
    lastActionAt_ = world.clock().unscaledTime;
    engine::ui::UISystem::Of(world).Tap(element);
}

}  // namespace tramline
