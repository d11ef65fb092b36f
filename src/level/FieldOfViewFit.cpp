/*
 * Each LateUpdate recomputes the camera's vertical field of view from the current screen aspect,
 * so a resized window is followed at once.
 */
#include "level/FieldOfViewFit.h"

#include "engine/camera.h"
#include "engine/screen.h"
#include "engine/serialize.h"
#include "engine/world.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

float FieldOfViewFit::VerticalFovFor(float aspect) const {
    // A window without a usable aspect would otherwise divide by zero below.
    if (aspect <= 0) return verticalFov;
    const float toRad = engine::Scalar::PI / 180, halfH = minHorizontalFov * toRad / 2;
    // With a 60 degree minimum, aspect 1 needs 60 degrees, 0.5 about 98, and 0.4 about 111, which
    // is cut to 100.
    const float needed = 2 * std::atan(std::tan(halfH) / aspect) / toRad;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    return std::clamp(needed, verticalFov, std::max(verticalFov, maxVerticalFov));
}

void FieldOfViewFit::LateUpdate() {
    auto* camera = GetComponent<engine::Camera>();
    auto* screen = world().FindService<engine::Screen>();
    if (camera && screen) camera->fieldOfView = VerticalFovFor(screen->aspect());
}

namespace {
const auto registration = engine::RegisterComponent<FieldOfViewFit>("FieldOfViewFit")
                              .Field("verticalFov", &FieldOfViewFit::verticalFov)
                              .Field("minHorizontalFov", &FieldOfViewFit::minHorizontalFov)
                              .Field("maxVerticalFov", &FieldOfViewFit::maxVerticalFov);
}

}  // namespace Halvorn::Track
