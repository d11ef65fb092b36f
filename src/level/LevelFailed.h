#pragma once
// The level-failed page of the menu scene: shows the level number and
// reports the page to the ad scheduler.

#include "engine/object.h"
#include "engine/ui.h"

namespace Halvorn::Track {

class LevelFailed : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> levelDisplayTxt;

    void Awake() override;
    void ShowAd();
    void CheckAdType();
    void NormalVideo() {}
};

}  // namespace Halvorn::Track
