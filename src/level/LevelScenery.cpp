#include "level/LevelScenery.h"

#include "engine/proceduralart.h"
#include "engine/render.h"
#include "engine/serialize.h"
#include "engine/staticbatch.h"
#include "engine/transform.h"

#include <string>

namespace Halvorn::Track {

void LevelScenery::Awake() {
    engine::World& w = world();
    engine::Vector3 centre(0);
    for (auto& p : path) centre += p;
    if (!path.empty()) centre /= static_cast<float>(path.size());
    centre.y = -0.05f;
    engine::CreateGround(w, centre, groundSize)->transform()->SetParent(transform());
    for (size_t i = 0; i < platformPositions.size(); ++i) {
        float yaw = i < platformYaws.size() ? platformYaws[i] : 0.0f;
        float length = i < platformLengths.size() ? platformLengths[i] : 20.0f;
        engine::CreatePlatform(w, platformPositions[i], engine::Quat::Euler(0, yaw, 0), length)
            ->transform()->SetParent(transform());
    }
    if (path.size() >= 2)
        engine::CreateScenery(w, path, static_cast<std::uint64_t>(seed))->transform()->SetParent(transform());
    // Buildings, trees and platforms never move: where they are drawn, they
    // are drawn as a few merged meshes. A run without a renderer skips that.
    if (w.FindService<engine::Renderer>())
        if (engine::GameObject* batches = engine::BatchStaticMeshes(w, *gameObject()))
            batches->transform()->SetParent(transform());
}

namespace {

// The scenery is generated on load: these keep a file from asking for more
// than a level's worth of it.
std::string CheckLimits(const LevelScenery& s) {
    if (s.path.size() > LevelScenery::kMaxPathPoints)
        return "field 'path': at most " + std::to_string(LevelScenery::kMaxPathPoints) + " points";
    if (!(s.groundSize >= 1.0f && s.groundSize <= LevelScenery::kMaxGroundSize))
        return "field 'groundSize': must be between 1 and 100000";
    if (s.platformPositions.size() > LevelScenery::kMaxPlatforms)
        return "field 'platformPositions': at most " + std::to_string(LevelScenery::kMaxPlatforms) + " platforms";
    for (float length : s.platformLengths)
        if (!(length >= 0.5f && length <= LevelScenery::kMaxPlatformLength))
            return "field 'platformLengths': each must be between 0.5 and 2000";
    return {};
}

const auto registration = engine::RegisterComponent<LevelScenery>("LevelScenery")
                              .Field("path", &LevelScenery::path)
                              .Field("seed", &LevelScenery::seed)
                              .Field("groundSize", &LevelScenery::groundSize)
                              .Field("platformPositions", &LevelScenery::platformPositions)
                              .Field("platformYaws", &LevelScenery::platformYaws)
                              .Field("platformLengths", &LevelScenery::platformLengths)
                              .Check(CheckLimits);
}

}  // namespace Halvorn::Track
