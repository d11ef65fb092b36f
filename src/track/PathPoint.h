#pragma once
// One sample of a track curve: its parameter, its arc length from the start and its local frame.

#include "track/SimpleTransform.h"

namespace Halvorn::Track {

struct PathPoint {
    float fraction = 0;
    float distance = 0;
    SimpleTransform pos;
};

}  // namespace Halvorn::Track
