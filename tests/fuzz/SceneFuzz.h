#pragma once
// Shared by the targets that turn a fuzzed description into a scene and load
// it: one game world for the whole run, with the game's scene list and assets.

#include "FuzzSupport.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/GameScenes.h"

#include <optional>
#include <string>

namespace fuzz {

inline engine::World& GameWorld() {
    static engine::World* world = [] {
        engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
        auto* w = new engine::World();
        w->scenes().SetAssetRoot(std::string(TRAMLINE_SOURCE_DIR) + "/assets");
        Halvorn::Track::SetUpScenes(w->scenes());
        return w;
    }();
    return *world;
}

// Parses the bytes as the JSON file `file`, builds a scene from it with
// `build(description, file, &error)` and loads that scene; refusals end the input.
template <class Build>
int BuildAndLoad(const std::uint8_t* data, std::size_t size, const std::string& file, Build build) {
    QuietLog();
    engine::World& world = GameWorld();
    std::string error;
    auto description = engine::ParseJsonText(Text(data, size), file, &error);
    if (!description) return 0;
    std::optional<engine::Json> scene = build(*description, file, &error);
    if (!scene) return 0;
    world.scenes().RegisterSource("FuzzScene", [&scene](std::string*) { return *scene; });
    world.scenes().LoadSceneNow("FuzzScene");
    return 0;
}

}  // namespace fuzz
