#pragma once
// Keyboard alternative to dragging the HUD's throttle: Up raises and Down
// lowers the "Verticle Slider" as a finger would (a disabled or
// non-interactable slider ignores the keys). Each press stops once at the
// middle of the range, so the exact middle value can be reached.

#include "engine/object.h"

namespace Halvorn::Track {

class ThrottleKeys : public engine::Behaviour {
public:
    float unitsPerSecond = 60.0f;
    void Update() override;

private:
    bool heldAtMiddle_ = false;
};

}  // namespace Halvorn::Track
