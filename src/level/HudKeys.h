#pragma once
// Keyboard and game controller alternatives to the HUD's fingers: Left/Right
// (a pad's shoulder buttons, its d-pad or its left stick past half way) push
// the driver stick as far as it goes and let it spring back when released;
// C (the pad's Y) changes the camera; P and Escape (the pad's Start) pause.
// A hidden HUD takes no keys.

#include "engine/object.h"

namespace Halvorn::Track {

class HudKeys : public engine::Behaviour {
public:
    // How far a pad's stick must lean before it pushes the driver stick.
    float stickDeadZone = 0.5f;

    void Update() override;
    void OnDisable() override { pushing_ = 0; }

private:
    int PushDirection() const;
    void PushStick(int direction);

    int pushing_ = 0;
};

}  // namespace Halvorn::Track
