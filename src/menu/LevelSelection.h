#pragma once
// The level selection's strip of level buttons: scrolled once, when the page
// first opens, by pages of three levels so that the newest open level is in view.

#include "engine/object.h"

#include <optional>

namespace Halvorn::Track {

class LevelSelection : public engine::Behaviour {
public:
    void Awake() override;

    // The strip's local x for "unlockedLevels" = u, or nullopt to keep the scene's.
    static std::optional<float> StripX(int u);
};

}  // namespace Halvorn::Track
