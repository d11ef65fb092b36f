#pragma once
// The level-complete page of the menu scene. Created the first time the page
// opens after a completed level, it pays the level's reward into the coin
// balance and the score, shows the numbers and reports the page to the ad
// scheduler; its buttons ask for a rewarded video or a share.

#include "engine/object.h"
#include "engine/ui.h"

#include <vector>

namespace Halvorn::Track {

class LevelComplete : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> levelScoreTxt;
    engine::Ref<engine::ui::Text> totalScoreTxt;
    engine::Ref<engine::ui::Text> totalMoneyTxt;
    engine::Ref<engine::ui::Text> levelNumTxt;
    engine::Ref<engine::ui::Text> timeLeftTxt;  // countdown left at parking, from the level's outcome
    std::vector<int> levelScores;               // reward per level, index = level number - 1
    engine::Ref<engine::GameObject> replyBtn, nextBtn, watchVideoBtn, mgBtn, shareBtn, homeBtn;

    void Awake() override;
    void OnEnable() override;

    void ShowAd();
    void WatchVideoForReward();
    void ShareOnFb();
    void Share();
    void TweenObjects();
    void CheckAdType() {}
    void NormalVideo() {}
    void Check() {}

    // The reward of `level`, or 0 (with an error line) when the table has no entry for it.
    int RewardOf(int level) const;

private:
    void Pay();
    int paidScore_ = 0;
};

}  // namespace Halvorn::Track
