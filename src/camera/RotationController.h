#pragma once
// Turns an object about its vertical and horizontal axes from a per-frame
// input, smoothed, within soft and hard limits, with optional hand-shake
// noise and a decaying vertical kick.

#include "engine/object.h"

namespace Halvorn::Track {

class RotationController : public engine::Behaviour {
public:
    engine::Vector2 mouseDirection{0, 0};
    engine::Ref<engine::GameObject> ObjectToRotate;
    float sensitivityX = 15.0f, sensitivityY = 15.0f;
    float sensitivityXMult = 1.0f, sensitivityYMult = 1.0f;
    float minimumX = -360.0f, maximumX = 360.0f;
    float minimumY = -60.0f, maximumY = 60.0f;
    float clamXMin = 0.0f, clamXMax = 0.0f, clamYMin = 0.0f, clamYMax = 0.0f;
    float delayMouse = 3.0f;
    bool Noise = false;
    float noiseX = 0.1f, noiseY = 0.1f;
    float breathHolderVal = 1.0f, breathHolderValtarget = 1.0f;
    float stunY = 0.0f;
    float rotationX = 0.0f, rotationY = 0.0f;
    float rotationXtemp = 0.0f, rotationYtemp = 0.0f;
    float noisedeltaX = 0.0f, noisedeltaY = 0.0f;
    engine::Quaternion originalRotation{1, 0, 0, 0};

    void Start() override;
    void Update() override;

    void Aim(engine::Vector2 direction) { mouseDirection = direction; }
    // 0 removes the hand-shake noise, 1 is full noise.
    void Holdbreath(float val) { breathHolderValtarget = val; }
    // A vertical kick of `val` degrees that decays by a twentieth per frame.
    void Stun(float val) { stunY = val; }

private:
    engine::GameObject* Turned();
    void UpdateNoise();
    void ClampAngles();
};

}  // namespace Halvorn::Track
