#pragma once
// Which rotation model a track curve uses. Stored as a 32-bit integer in level data.

#include <cstdint>

namespace Halvorn::Track {

enum class CurveType : std::int32_t {
    // Rolls linearly with the curve parameter towards the end frame's roll, up kept to world up.
    Hermite = 2,
    // Carries the up vector along the samples and spreads the end's twist by arc length.
    HermiteV2 = 3,
};

}  // namespace Halvorn::Track
