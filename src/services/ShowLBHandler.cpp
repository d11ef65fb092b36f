/*
 * Forwards a click on its own object's button to the ad manager's ShowLeaderBoards. Without a
 * button no listener is attached, and without a manager a click does nothing.
 */
#include "services/ShowLBHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void ShowLBHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &ShowLBHandler::Click);
}

void ShowLBHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->ShowLeaderBoards();
}

namespace {
const auto registration = engine::RegisterComponent<ShowLBHandler>("ShowLBHandler");
}

}  // namespace Halvorn::Services
