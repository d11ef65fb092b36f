#pragma once
// The world behind the menu and the garage: a stretch of line with its rails,
// ballast, masts and wire, a stop with a shelter and a name sign, and the
// level scenery's houses and trees, all built by the same components the
// levels use. The garage's tram stands on the rails at the origin, facing +z.

#include "engine/math.h"
#include "engine/serialize.h"

namespace Halvorn::Track::MenuBackdrop {

// The line runs along +z on x = 0 between these distances.
inline constexpr float LineStart = -100.0f;
inline constexpr float LineEnd = 210.0f;
// Fog closes at the cameras' far plane, short of the ground's edge, so that
// the ground fades into the sky instead of ending at the horizon.
inline constexpr float FarClip = 200.0f;
inline constexpr float GroundSize = 560.0f;

struct View {
    engine::Vector3 position;
    engine::Vector3 target;  // what the camera looks at
    engine::Quaternion Rotation() const;
};
// The menu page's camera: standing low beside the line, looking down it.
View MenuView();
// The garage's camera: the tram from its front three-quarter, at eye height.
View GarageView();

// The "Backdrop" object with its scenery and rails.
engine::Json Build();

}  // namespace Halvorn::Track::MenuBackdrop
