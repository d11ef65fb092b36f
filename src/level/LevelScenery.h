#pragma once
// Builds a level's generated scenery when the scene opens: the ground, the
// station platform, and buildings and trees along the line, merged into a few
// static batches when the world has a renderer.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class LevelScenery : public engine::Behaviour {
public:
    std::vector<engine::Vector3> path;  // points along the line, in order
    int seed = 1;
    float groundSize = 600.0f;
    std::vector<engine::Vector3> platformPositions;  // middle of each platform's top
    std::vector<float> platformYaws;                 // degrees
    std::vector<float> platformLengths;

    void Awake() override;
};

}  // namespace Halvorn::Track
