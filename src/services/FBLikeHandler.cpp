/*
 * Passes a press of the button on the same object to the shared ad manager, with the configured
 * coin amount.
 */
#include "services/FBLikeHandler.h"

#include "ads/AdManager.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Services {

void FBLikeHandler::Start() {
    // Without a Button on the object nothing is attached.
    if (auto* button = GetComponent<engine::ui::Button>()) button->onClick.AddListener(this, &FBLikeHandler::Click);
}

void FBLikeHandler::Click() {
    if (auto* manager = Ads::AdManager::instance) manager->FBLike(RewardCoins);
}

namespace {
const auto registration = engine::RegisterComponent<FBLikeHandler>("FBLikeHandler").Field("RewardCoins", &FBLikeHandler::RewardCoins);
}

}  // namespace Halvorn::Services
