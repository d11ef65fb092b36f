#pragma once
// The framework's sample level: a complete and a fail button that accept taps
// 3 s after the level opens.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Ads {

class InGameSample : public engine::Behaviour {
public:
    static int CurrentLvl;
    static constexpr float kButtonsAfter = 3;

    engine::Ref<engine::ui::Text> LvlNo;
    engine::Ref<engine::ui::Button> LCBtn, LFBtn;

    void Awake() override;
    void Start() override;

    void EnableBtns();
    void LevelCompleteClick();
    void LevelFailClick();

private:
    void Build();
};

}  // namespace Halvorn::Ads
