/*
 * Turns an Escape press into a back button's name by way of MainMenu::OpenPage and BackButtonOf,
 * and passes it to the CanvasEvents component on the same object, so the two must sit together.
 */
#include "menu/MenuBackKey.h"

#include "engine/input.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/CanvasEvents.h"
#include "menu/MainMenu.h"

namespace Halvorn::Track {

std::string MenuBackKey::BackButtonOf(int page) {
    switch (page) {
    case MainMenu::LevelSelectionPage:
        return "tramSelectionBtn";
    case MainMenu::TramSelectionPage:
        return "tsBackBtn";
    case MainMenu::LevelCompletePage:
    case MainMenu::LevelFailedPage:
    case MainMenu::SettingsPage:
        return "backToMenu";
    // The menu page and -1 for no open page end here, and LateUpdate then does nothing.
    default:
        return {};
    }
}

void MenuBackKey::LateUpdate() {
    if (!world().Get<engine::Input>().GetKeyDown(engine::KeyCode::Escape) || !MainMenu::_instance) return;
    std::string button = BackButtonOf(MainMenu::_instance->OpenPage());
    if (button.empty()) return;
    if (auto* router = GetComponent<CanvasEvents>()) router->CheckButtonEvent(button);
}

namespace {
const auto registration = engine::RegisterComponent<MenuBackKey>("MenuBackKey");
}  // namespace

}  // namespace Halvorn::Track
