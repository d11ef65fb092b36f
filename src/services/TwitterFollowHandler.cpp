/*
 * Forwards a click on its own object's button to the ad manager's TwitterFollow, together with the
 * configured RewardCoins. Without a button no listener is attached, and without a manager a click
 * does nothing.
 */
#include "services/TwitterFollowHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void TwitterFollowHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &TwitterFollowHandler::Click);
}

void TwitterFollowHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->TwitterFollow(RewardCoins);
}

namespace {
const auto registration = engine::RegisterComponent<TwitterFollowHandler>("TwitterFollowHandler").Field("RewardCoins", &TwitterFollowHandler::RewardCoins);
}

}  // namespace Halvorn::Services
