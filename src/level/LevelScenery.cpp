#include "level/LevelScenery.h"

#include "engine/proceduralart.h"
#include "engine/render.h"
#include "engine/serialize.h"
#include "engine/staticbatch.h"
#include "engine/transform.h"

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
const auto registration = engine::RegisterComponent<LevelScenery>("LevelScenery")
                              .Field("path", &LevelScenery::path)
                              .Field("seed", &LevelScenery::seed)
                              .Field("groundSize", &LevelScenery::groundSize)
                              .Field("platformPositions", &LevelScenery::platformPositions)
                              .Field("platformYaws", &LevelScenery::platformYaws)
                              .Field("platformLengths", &LevelScenery::platformLengths);
}

}  // namespace Halvorn::Track
