#pragma once
// The sample level-complete page: the reward, the level-complete report, and a
// rewarded video that doubles the reward shown.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class LevelCompleteSample : public engine::Behaviour {
public:
    static LevelCompleteSample* instance;

    engine::Ref<engine::GameObject> PopUp;
    engine::Ref<engine::ui::Text> CoinsTxt;
    int LvlCompleteCoins = 1000;
    engine::Ref<engine::ui::Button> DoubleRewardBtn;
    int score = 100;

    void Awake() override;
    void OnDestroy() override;

    void Open();
    void CloseClick();
    void ReloadClick();
    void DoubleRewardClick();

    bool isOpen() const;

private:
    void Build();
};

}  // namespace Halvorn::Ads
