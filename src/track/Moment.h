#pragma once
// A point of a track curve with its direction of travel (a forward difference, not normalised).

#include "engine/math.h"

namespace Halvorn::Track {

struct Moment {
    engine::Vector3 pos{0, 0, 0};
    engine::Vector3 direction{0, 0, 1};
};

}  // namespace Halvorn::Track
