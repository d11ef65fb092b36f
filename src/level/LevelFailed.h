#pragma once
// The level-failed page of the menu scene: shows the level number and
// reports the page to the ad scheduler.

#include "engine/object.h"
#include "engine/ui.h"

#include <string>

namespace Halvorn::Track {

class LevelFailed : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> levelDisplayTxt;
    engine::Ref<engine::ui::Text> reasonTxt;  // why the level failed, from the level's outcome

    // The player's words for a failure reason of the level outcome; empty when there are none.
    static std::string ReasonText(const std::string& reason);

    void Awake() override;
    void ShowAd();
    void CheckAdType();
    void NormalVideo() {}
};

}  // namespace Halvorn::Track
