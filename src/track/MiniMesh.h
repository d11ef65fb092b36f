#pragma once
// A part of a source mesh (the rail sides or the end caps of the rail profile),
// with its own compact vertex list.

#include "track/Vertex.h"

#include <cstdint>
#include <vector>

namespace Halvorn::Track {

struct MiniMesh {
    std::vector<Vertex> verts;
    std::vector<std::int32_t> tris;  // three per triangle, indices into verts
};

}  // namespace Halvorn::Track
