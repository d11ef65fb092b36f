#pragma once
// The reward pop-up: thanks the player, shows the amount, and offers one more
// rewarded video for extra coins. Builds its own panel when the scene gives
// none, under object names that input scripts reach.

#include "ads/AdTypes.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <optional>
#include <string>

namespace Halvorn::Ads {

class CoinsAddedPopUp : public engine::Behaviour {
public:
    static CoinsAddedPopUp* instance;

    engine::Ref<engine::GameObject> PopUp;
    engine::Ref<engine::GameObject> CloseBtn;
    engine::Ref<engine::ui::Text> Desc;
    engine::Ref<engine::ui::Text> RewardDesc;
    engine::Ref<engine::GameObject> WatchVideoBtn;

    void Awake() override;
    void OnDestroy() override;

    void Open(int Coins, RewardDescType rewardType);
    void Close();
    void WatchVideoClick();

    bool isOpen() const;
    // The thank-you line for a kind of reward; nullopt keeps the scene text.
    static std::optional<std::string> ThanksText(RewardDescType type);

private:
    void BuildPanel();
    void WireButtons();
};

}  // namespace Halvorn::Ads
