#pragma once
// Which end of a junction's piece swings. Stored as a 32-bit integer in level data.

#include <cstdint>

namespace Halvorn::Track {

enum class SwitchSide : std::int32_t {
    SwitchStart = 0,
    SwitchEnd = 1,
};

}  // namespace Halvorn::Track
