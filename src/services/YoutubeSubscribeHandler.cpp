/*
 * Forwards a click on its own object's button to the ad manager's YoutubeSubscribe, together with
 * the configured RewardCoins. Without a button no listener is attached, and without a manager a
 * click does nothing.
 */
#include "services/YoutubeSubscribeHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void YoutubeSubscribeHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &YoutubeSubscribeHandler::Click);
}

void YoutubeSubscribeHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->YoutubeSubscribe(RewardCoins);
}

namespace {
const auto registration = engine::RegisterComponent<YoutubeSubscribeHandler>("YoutubeSubscribeHandler").Field("RewardCoins", &YoutubeSubscribeHandler::RewardCoins);
}

}  // namespace Halvorn::Services
