/*
 * Input and noise add up in rotationXtemp and rotationYtemp, and rotationX and rotationY chase
 * those sums. After limiting, the rotation is rebuilt from the one saved in Start, so rounding
 * errors do not build up in the object. Update keeps this order: gather, smooth, limit, apply.
 */
#include "camera/RotationController.h"

#include "engine/physics.h"
#include "engine/random.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

engine::GameObject* RotationController::Turned() { return ObjectToRotate ? ObjectToRotate.get() : gameObject(); }

void RotationController::Start() {
    // Adds to the constraints already set, and keeps physics from turning the body against this
    // script.
    if (auto* body = GetComponent<engine::Rigidbody>()) body->constraints = body->constraints | engine::RigidbodyConstraints::FreezeRotation;
    originalRotation = Turned()->transform()->localRotation();
}

void RotationController::UpdateNoise() {
    if (!Noise) {
        noisedeltaX = noisedeltaY = 0.0f;
        return;
    }
    const float t = engine::Time::time(), s = engine::Time::timeScale();
    auto& random = engine::Random::Current();
    const float r1 = static_cast<float>(random.Range(-10, 10));
    const float r2 = static_cast<float>(random.Range(-10, 10));
    // Moves a hundredth of the way to a random target, scaled by the time scale, so a paused game
    // holds the noise still. With noiseX 0.1, cosine 1 and r1 5 the target is 0.1, and the first
    // step from 0 is 0.001.
    noisedeltaX += s * (noiseX * std::cos(t) * r1 / 5 - noisedeltaX) / 100;
    noisedeltaY += s * (noiseY * std::sin(t) * r2 / 5 - noisedeltaY) / 100;
}

// The soft band [clam..Min, clam..Max] is what the player may reach; the
// vertical angle leaving it snaps to the hard limit on that side.
void RotationController::ClampAngles() {
    // The temp angle is reset along with the shown one; otherwise input pushed past a limit would
    // be stored and have to be undone before the view turned back. With both soft limits at their
    // default 0 the horizontal angle stays 0.
    if (rotationX >= 360.0f || rotationX <= -360.0f) rotationX = rotationXtemp = 0.0f;
    if (rotationX >= clamXMax) rotationX = rotationXtemp = clamXMax;
    if (rotationX <= clamXMin) rotationX = rotationXtemp = clamXMin;
    rotationX = std::clamp(std::min(std::max(rotationX, clamXMin), clamXMax), minimumX, maximumX);
    // With clamYMax 30 and maximumY 60, an angle of 31 becomes 360 and is then clamped to 60,
    // while 29 passes unchanged.
    auto band = [&](float v) {
        if (v < clamYMin) v = -360.0f;
        if (v > clamYMax) v = 360.0f;
        return std::clamp(v, minimumY, maximumY);
    };
    rotationY = band(rotationY);
    rotationYtemp = band(rotationYtemp);
}

void RotationController::Update() {
    const float s = engine::Time::timeScale();
    stunY -= stunY / 20.0f;
    UpdateNoise();
    // mouseDirection is not cleared after use, so the last Aim value is added again each frame
    // until another call replaces it.
    rotationXtemp += mouseDirection.x * sensitivityX * sensitivityXMult + noisedeltaX * breathHolderVal;
    rotationYtemp += mouseDirection.y * sensitivityY * sensitivityYMult + noisedeltaY * breathHolderVal;
    // Closes 1/delayMouse of the gap per frame, so delayMouse must not be zero. At the default 3,
    // a temp angle of 9 is approached as 3, 5, 6.33.
    rotationX += (rotationXtemp - rotationX) / delayMouse * s;
    rotationY += (rotationYtemp - rotationY) / delayMouse * s;
    ClampAngles();
    engine::Quaternion yaw = engine::Quat::AngleAxis(rotationX, engine::Vec3::up);
    // The kick is added after limiting, so it can pass the vertical limits without changing the
    // stored aim.
    engine::Quaternion pitch = engine::Quat::AngleAxis(rotationY + stunY, engine::Vec3::left);
    Turned()->transform()->SetLocalRotation(originalRotation * yaw * pitch);
    breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10.0f;
}

namespace {
const auto registration = engine::RegisterComponent<RotationController>("RotationController")
                              .Field("ObjectToRotate", &RotationController::ObjectToRotate)
                              .Field("sensitivityX", &RotationController::sensitivityX)
                              .Field("sensitivityY", &RotationController::sensitivityY)
                              .Field("sensitivityXMult", &RotationController::sensitivityXMult)
                              .Field("sensitivityYMult", &RotationController::sensitivityYMult)
                              .Field("minimumX", &RotationController::minimumX)
                              .Field("maximumX", &RotationController::maximumX)
                              .Field("minimumY", &RotationController::minimumY)
                              .Field("maximumY", &RotationController::maximumY)
                              .Field("clamXMin", &RotationController::clamXMin)
                              .Field("clamXMax", &RotationController::clamXMax)
                              .Field("clamYMin", &RotationController::clamYMin)
                              .Field("clamYMax", &RotationController::clamYMax)
                              .Field("delayMouse", &RotationController::delayMouse)
                              .Field("Noise", &RotationController::Noise)
                              .Field("noiseX", &RotationController::noiseX)
                              .Field("noiseY", &RotationController::noiseY)
                              .Field("breathHolderValtarget", &RotationController::breathHolderValtarget);
}

}  // namespace Halvorn::Track
