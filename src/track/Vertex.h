#pragma once
// One vertex of a source mesh part: position, normal and UV.

#include "engine/math.h"

namespace Halvorn::Track {

struct Vertex {
    engine::Vector3 pos{0, 0, 0};
    engine::Vector3 normal{0, 0, 0};
    engine::Vector2 uv{0, 0};
};

}  // namespace Halvorn::Track
