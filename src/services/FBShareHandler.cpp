/*
 * Hands a press of the object's own button to the ad manager's share call, along with RewardCoins.
 */
#include "services/FBShareHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void FBShareHandler::Start() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &FBShareHandler::Click);
}

void FBShareHandler::Click() {
    // The manager is looked up at each press, so it may appear after Start; with none, nothing
    // happens.
    if (auto* manager = Ads::AdManager::instance) manager->FacebookShare(RewardCoins);
}

namespace {
const auto registration = engine::RegisterComponent<FBShareHandler>("FBShareHandler").Field("RewardCoins", &FBShareHandler::RewardCoins);
}

}  // namespace Halvorn::Services
