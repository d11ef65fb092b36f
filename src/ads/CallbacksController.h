#pragma once
// Every coin the advertising and social layer pays goes through here: the
// coins go into the wallet ("totalmoney") and, for most rewards, the reward
// pop-up thanks the player.

#include "ads/AdTypes.h"
#include "engine/object.h"

namespace Halvorn::Ads {

class CallbacksController : public engine::Behaviour {
public:
    static CallbacksController* instance;

    void Awake() override;
    void OnDestroy() override;

    void AddCoins(int coins, RewardDescType rewardDescType, RewardType rewardType);
    // The end of a rewarded video that was asked for without its own callback.
    void VideoRewardCallback(bool isRewarded);
};

}  // namespace Halvorn::Ads
