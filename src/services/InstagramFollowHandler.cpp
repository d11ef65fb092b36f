/*
 * Forwards a click on its own object's button to the ad manager's InstagramFollow, together with
 * the configured RewardCoins. Without a button no listener is attached, and without a manager a
 * click does nothing.
 */
#include "services/InstagramFollowHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void InstagramFollowHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &InstagramFollowHandler::Click);
}

void InstagramFollowHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->InstagramFollow(RewardCoins);
}

namespace {
const auto registration = engine::RegisterComponent<InstagramFollowHandler>("InstagramFollowHandler").Field("RewardCoins", &InstagramFollowHandler::RewardCoins);
}

}  // namespace Halvorn::Services
