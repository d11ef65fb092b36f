#pragma once
// Builds a level's generated scenery when the scene opens: the ground, the
// station platform, and buildings and trees along the line, merged into a few
// static batches when the world has a renderer.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class LevelScenery : public engine::Behaviour {
public:
    // Limits a scene file is held to (scene-format.md).
    static constexpr std::size_t kMaxPathPoints = 16384;
    static constexpr float kMaxGroundSize = 100000.0f;
    static constexpr std::size_t kMaxPlatforms = 64;
    static constexpr float kMaxPlatformLength = 2000.0f;

    std::vector<engine::Vector3> path;  // points along the line, in order
    int seed = 1;
    float groundSize = 600.0f;
    std::vector<engine::Vector3> platformPositions;  // middle of each platform's top
    std::vector<float> platformYaws;                 // degrees
    std::vector<float> platformLengths;

    void Awake() override;
};

}  // namespace Halvorn::Track
