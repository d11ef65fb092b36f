#pragma once
// The direction of travel in which a piece's drive or brake may act. Stored as a 32-bit integer.

#include <cstdint>

namespace Halvorn::Track {

enum class ActDirection : std::int32_t {
    Both = 0,
    Forward = 1,
    Backward = 2,
};

}  // namespace Halvorn::Track
