#pragma once
// The damped follow camera. Each frame it turns the followed pivot slowly
// towards a world yaw (`wantedRotation`), and each physics step it moves
// towards a point behind (or in front of) that pivot and turns to look at it,
// so the named presets choose the side the tram is seen from.

#include "engine/object.h"

#include <string_view>

namespace engine {
class Transform;
}

namespace Halvorn::Track {

class SmoothFollow : public engine::Behaviour {
public:
    static SmoothFollow* _instance;

    engine::Ref<engine::Transform> target;
    float distance = 3.0f;
    float height = 3.0f;
    float damping = 5.0f;
    bool smoothRotation = true;
    bool followBehind = true;
    float rotationDamping = 10.0f;
    float wantedRotation = 0.0f;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Applies a named viewing preset; names it does not know change nothing.
    void SwitchCamera(std::string_view cameraName);
    // A close, low and slow view for a crash.
    void CrashCam();
};

}  // namespace Halvorn::Track
