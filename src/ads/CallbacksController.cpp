/*
 * Pays coins into the stored wallet and decides whether the reward pop-up follows. A rewarded
 * video's result enters through VideoRewardCallback, which reads the kind and amount from the ad
 * manager and, for a coin reward, hands them to AddCoins. Other classes reach this object through
 * the static instance that Awake sets.
 */
#include "ads/CallbacksController.h"

#include "ads/AdManager.h"
#include "ads/CoinsAddedPopUp.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Ads {

using engine::Log;

CallbacksController* CallbacksController::instance = nullptr;

void CallbacksController::Awake() { instance = this; }

void CallbacksController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void CallbacksController::AddCoins(int coins, RewardDescType rewardDescType, RewardType rewardType) {
    const auto key = Track::PrefKeys::TotalMoney;
    // A wallet not stored yet counts as 0. The sum is written before the pop-up is considered, so
    // the payment doesn't depend on one: 500 stored plus 100 gives 600.
    engine::Preferences::SetInt(key, engine::Preferences::GetInt(key, 0) + coins);
    Log::Info("------ {} coins added, wallet {}", coins, engine::Preferences::GetInt(key, 0));
    engine::Trace::Note(world(), "coins added", std::to_string(coins));
    // A WatchVideoAgain payment comes from the pop-up's own button, and the pop-up closes right
    // after it, so it isn't opened again.
    if (rewardType == RewardType::WelcomeGift || rewardType == RewardType::WatchVideoAgain) return;
    if (CoinsAddedPopUp::instance)
        CoinsAddedPopUp::instance->Open(coins, rewardDescType);
    else
        Log::Info("---- no reward pop-up in this run: {} coins paid without it", coins);
}

void CallbacksController::VideoRewardCallback(bool isRewarded) {
    if (!isRewarded || !AdManager::instance) return;
    const AdManager& manager = *AdManager::instance;
    switch (manager.VideoRewardType) {
        case RewardType::Coins:
            Log::Info("------ Give coins as reward");
            AddCoins(manager.VideoRewardCoins, RewardDescType::WatchVideo, RewardType::Coins);
            return;
        case RewardType::DoubleCoins: Log::Info("----- Give Double coins as reward"); return;
        case RewardType::Resume: Log::Info("----- Resume Game play"); return;
        default: return;
    }
}

namespace {
const auto registration = engine::RegisterComponent<CallbacksController>("CallbacksController");
}

}  // namespace Halvorn::Ads
