/*
 * Keeps a rate button in step with the saved rating. Start reads the saved flag for ratings made
 * earlier, and a subscription to RatePage, held while the component is enabled, covers those made
 * later.
 */
#include "ads/RateBtnHandler.h"

#include "ads/AdManager.h"
#include "ads/RatePage.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/ui.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

namespace Keys = Track::PrefKeys;

void RateBtnHandler::OnEnable() {
    engine::Ref<RateBtnHandler> self(this);
    subscription_ = RatePage::AddRateSuccessCallBack([self] { if (self) self->SuccessCallBack(); });
}

void RateBtnHandler::OnDisable() {
    RatePage::RemoveRateSuccessCallBack(subscription_);
    // Handles start at 1, so 0 means no subscription and removing it again does nothing.
    subscription_ = 0;
}

void RateBtnHandler::Start() {
    auto* button = GetComponent<engine::ui::Button>();
    if (!button) return;
    if (engine::Preferences::GetString(Keys::IsRated, Keys::False) == Keys::True) {
        button->interactable = false;
        // Leaves before a listener is added, so an already rated game has no click handler here.
        return;
    }
    button->interactable = true;
    button->onClick.AddListener(this, &RateBtnHandler::RateClicked);
}

void RateBtnHandler::RateClicked() {
    if (auto* manager = AdManager::instance) manager->ShowRatePopUp();
}

void RateBtnHandler::SuccessCallBack() {
    if (auto* button = GetComponent<engine::ui::Button>()) button->interactable = false;
}

namespace {
const auto registration = engine::RegisterComponent<RateBtnHandler>("RateBtnHandler");
}

}  // namespace Halvorn::Ads
