#pragma once
// What a cart does beyond an unconnected end of a piece. Stored as a 32-bit integer.

#include <cstdint>

namespace Halvorn::Track {

enum class EndOfLineBehavior : std::int32_t {
    FallOffTrack = 0,
    ContinueStraight = 1,
    EndStop = 2,
};

}  // namespace Halvorn::Track
