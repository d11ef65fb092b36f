/*
 * Forwards a click on its own object's button to the ad manager's ShowAchievements. Without a
 * button no listener is attached, and without a manager a click does nothing.
 */
#include "services/ShowAchHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void ShowAchHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &ShowAchHandler::Click);
}

void ShowAchHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->ShowAchievements();
}

namespace {
const auto registration = engine::RegisterComponent<ShowAchHandler>("ShowAchHandler");
}

}  // namespace Halvorn::Services
