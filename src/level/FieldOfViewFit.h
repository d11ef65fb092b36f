#pragma once
// Sits on a camera: keeps its view at least `minHorizontalFov` degrees wide,
// so that a tall (portrait) window still shows the tram and the platform
// across, by opening the vertical field of view as the window narrows. In a
// landscape window the camera keeps `verticalFov`.

#include "engine/object.h"

namespace Halvorn::Track {

class FieldOfViewFit : public engine::Behaviour {
public:
    float verticalFov = 60;
    float minHorizontalFov = 60;
    float maxVerticalFov = 100;

    void LateUpdate() override;
    // The vertical field of view for a window of that aspect (width / height).
    float VerticalFovFor(float aspect) const;
};

}  // namespace Halvorn::Track
