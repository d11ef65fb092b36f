#pragma once
// The level's keyboard and window side of the pause page: Escape (the back
// key) or P pauses a running level and resumes a paused one, and a window
// that loses focus pauses the level as the pause button would.

#include "engine/object.h"

namespace Halvorn::Track {

class PauseKeys : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    int pauseSubscription_ = 0;
};

}  // namespace Halvorn::Track
