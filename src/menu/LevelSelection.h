#pragma once
// The level selection's strip of level buttons: scrolled once, when the page
// first opens, by pages of three levels so that the newest open level is in
// view; its two arrow buttons step it between the same positions so that
// every level can be brought on screen.

#include "engine/object.h"

#include <optional>

namespace Halvorn::Track {

class LevelSelection : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> prevBtn;  // towards the first levels
    engine::Ref<engine::GameObject> nextBtn;  // towards the last levels

    void Awake() override;

    // Moves the strip one stop towards the last levels (step > 0) or the first.
    void Scroll(int step);

    // The strip's local x for "unlockedLevels" = u, or nullopt to keep the scene's.
    static std::optional<float> StripX(int u);
    // The stop an arrow moves the strip to from x, or nullopt at the end of the strip.
    static std::optional<float> StepX(float x, int step);

private:
    void RefreshArrows();
};

}  // namespace Halvorn::Track
