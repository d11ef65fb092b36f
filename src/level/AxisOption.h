#pragma once
// Which of the driver stick's directions move the knob and publish an axis.
// Stored as a 32-bit integer in level data.

#include <cstdint>

namespace Halvorn::Track {

enum class AxisOption : std::int32_t {
    Both = 0,
    OnlyHorizontal = 1,
    OnlyVertical = 2,
};

}  // namespace Halvorn::Track
